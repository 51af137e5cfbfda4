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

// The kernels' arrays are automatic and left as the stack held them, so a
// kernel that skipped part of its work could still pass on a stack that an
// earlier, complete call left behind. Called just before a kernel from the
// same function, this fills the stack space the kernel's frame will occupy
// with a byte of the test's choosing.
__attribute__((noinline)) void dirty_stack(uint8_t value) {
    volatile uint8_t area[3 * SIEVE_FLAGS];
    for (volatile uint8_t& byte : area) byte = value;
}

// Stack contents the kernels must overwrite: a cleared flag, a set flag, a
// byte that is neither, a byte next to the space.
const uint8_t STALE_BYTES[] = {0x00, 0x01, 0xAA, 0x21};

class SieveKernelTest : public testing::TestWithParam<uint8_t> {
  protected:
    void SetUp() override {
        std::memset(&result, 0x55, sizeof result);
        sieve_result = &result;
        dirty_stack(GetParam());
        sieve_kernel();
    }
    void TearDown() override { sieve_result = nullptr; }
    SieveResult result;
};

TEST_P(SieveKernelTest, MarksTheFirstOddNumbersAndTheLastTwo) {
    const uint8_t first[] = {1, 1, 1, 0, 1, 1}; // 3, 5, 7, 9, 11, 13
    for (int i = 0; i < 6; ++i) EXPECT_EQ(result.flags[i], first[i]) << "index " << i;
    EXPECT_EQ(result.flags[8189], 1); // 16381 is prime
    EXPECT_EQ(result.flags[8190], 0); // 16383 = 3 x 43 x 127
    EXPECT_EQ(result.count, 1899);
}

TEST_P(SieveKernelTest, LeavesExactlyTheOddPrimesFlagged) {
    int primes = 0;
    for (int i = 0; i < SIEVE_FLAGS; ++i) {
        ASSERT_EQ(result.flags[i], is_prime(2 * i + 3) ? 1 : 0) << "number " << 2 * i + 3;
        primes += result.flags[i];
    }
    EXPECT_EQ(result.count, primes);
}

INSTANTIATE_TEST_SUITE_P(StaleStack, SieveKernelTest, testing::ValuesIn(STALE_BYTES));

class FillKernelTest : public testing::TestWithParam<uint8_t> {};

TEST_P(FillKernelTest, LeavesTheWholeBufferBlank) {
    std::vector<uint8_t> copy(FILL_BYTES + 1, 0);
    fill_result = copy.data();
    dirty_stack(GetParam());
    fill_kernel();
    fill_result = nullptr;
    for (int i = 0; i < FILL_BYTES; ++i) ASSERT_EQ(copy[i], 0x20) << "byte " << i;
    EXPECT_EQ(copy[FILL_BYTES], 0) << "the copy is exactly the buffer's size";
}

INSTANTIATE_TEST_SUITE_P(StaleStack, FillKernelTest, testing::ValuesIn(STALE_BYTES));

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
