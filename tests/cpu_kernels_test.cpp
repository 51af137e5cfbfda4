#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpu/cpu_tests.h"
#include "fake_platform.h"

namespace {

struct FibCase {
    int16_t n;
    int16_t expected;
};

void PrintTo(const FibCase& c, std::ostream* os) {
    *os << "fib(" << c.n << ")";
}

class FibTest : public testing::TestWithParam<FibCase> {};

TEST_P(FibTest, ReturnsTheSixteenBitValue) {
    EXPECT_EQ(fib(GetParam().n), GetParam().expected);
}

// fib(24) is 46368, which wraps to -19168 in 16 bits.
INSTANTIATE_TEST_SUITE_P(Values, FibTest,
                         testing::Values(FibCase{0, 1}, FibCase{1, 1}, FibCase{2, 1}, FibCase{3, 2},
                                         FibCase{23, 28657}, FibCase{24, -19168}));

bool is_prime(int n) {
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return n >= 2;
}

class SieveKernelTest : public testing::Test {
  protected:
    void SetUp() override {
        std::memset(&result, 0xAA, sizeof result);
        sieve_result = &result;
    }
    void TearDown() override { sieve_result = nullptr; }
    SieveResult result;
};

TEST_F(SieveKernelTest, MarksTheFirstOddNumbersAndTheLastTwo) {
    sieve_kernel();
    const uint8_t first[] = {1, 1, 1, 0, 1, 1}; // 3, 5, 7, 9, 11, 13
    for (int i = 0; i < 6; ++i) EXPECT_EQ(result.flags[i], first[i]) << "index " << i;
    EXPECT_EQ(result.flags[8189], 1); // 16381 is prime
    EXPECT_EQ(result.flags[8190], 0); // 16383 = 3 x 43 x 127
    EXPECT_EQ(result.count, 1899);
}

TEST_F(SieveKernelTest, LeavesExactlyTheOddPrimesFlagged) {
    sieve_kernel();
    int primes = 0;
    for (int i = 0; i < SIEVE_FLAGS; ++i) {
        ASSERT_EQ(result.flags[i], is_prime(2 * i + 3) ? 1 : 0) << "number " << 2 * i + 3;
        primes += result.flags[i];
    }
    EXPECT_EQ(result.count, primes);
}

TEST_F(SieveKernelTest, SetsAllItsFlagsAgainOnEveryCall) {
    sieve_kernel();
    SieveResult first = result;
    std::memset(&result, 0, sizeof result);
    sieve_kernel();
    EXPECT_EQ(std::memcmp(first.flags, result.flags, SIEVE_FLAGS), 0);
    EXPECT_EQ(result.count, first.count);
}

TEST(FillKernel, LeavesTheWholeBufferBlank) {
    std::vector<uint8_t> copy(FILL_BYTES + 1, 0);
    fill_result = copy.data();
    fill_kernel();
    fill_result = nullptr;
    for (int i = 0; i < FILL_BYTES; ++i) ASSERT_EQ(copy[i], 0x20) << "byte " << i;
    EXPECT_EQ(copy[FILL_BYTES], 0) << "the copy is exactly the buffer's size";
}

TEST(ProgressTick, DrawsOneFullBlockAndMovesOn) {
    FakeSession s;
    platform().set_cursor(0, 14, 7);
    progress_tick();
    progress_tick();
    EXPECT_EQ(s.fake.char_at(14, 7), 0xDB);
    EXPECT_EQ(s.fake.char_at(14, 8), 0xDB);
    EXPECT_EQ(s.fake.count_char(0xDB), 2);
    uint8_t row, col;
    platform().get_cursor(0, row, col);
    EXPECT_EQ(row, 14);
    EXPECT_EQ(col, 9);
}

} // namespace
