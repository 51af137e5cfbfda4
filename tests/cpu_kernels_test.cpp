#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpu/cpu_tests.h"
#include "cpu/progress_tick.h"
#include "fake_session.h"
#include "test_helpers.h"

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
                                         FibCase{23, 28657}, FibCase{24, -19168}),
                         readable_name<FibCase>);

bool is_prime(int n) {
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return n >= 2;
}

// The loops must overwrite whatever the array held before: a cleared flag, a
// set flag, a byte that is neither, a byte next to the space. (The kernels'
// own arrays are automatic and left as the stack held them.)
const uint8_t STALE_BYTES[] = {0x00, 0x01, 0xAA, 0x21};

class SieveKernelTest : public testing::TestWithParam<uint8_t> {
  protected:
    void SetUp() override {
        std::memset(flags, GetParam(), sizeof flags);
        count = sieve_flags(flags);
    }
    uint8_t flags[SIEVE_FLAGS];
    int16_t count = -1;
};

TEST_P(SieveKernelTest, MarksTheFirstOddNumbersAndTheLastTwo) {
    const uint8_t first[] = {1, 1, 1, 0, 1, 1}; // 3, 5, 7, 9, 11, 13
    for (int i = 0; i < 6; ++i) EXPECT_EQ(flags[i], first[i]) << "index " << i;
    EXPECT_EQ(flags[8189], 1); // 16381 is prime
    EXPECT_EQ(flags[8190], 0); // 16383 = 3 x 43 x 127
    EXPECT_EQ(count, 1899);
}

TEST_P(SieveKernelTest, LeavesExactlyTheOddPrimesFlagged) {
    int primes = 0;
    for (int i = 0; i < SIEVE_FLAGS; ++i) {
        ASSERT_EQ(flags[i], is_prime(2 * i + 3) ? 1 : 0) << "number " << 2 * i + 3;
        primes += flags[i];
    }
    EXPECT_EQ(count, primes);
}

INSTANTIATE_TEST_SUITE_P(StaleBytes, SieveKernelTest, testing::ValuesIn(STALE_BYTES), byte_name);

class FillKernelTest : public testing::TestWithParam<uint8_t> {};

TEST_P(FillKernelTest, LeavesTheWholeBufferBlankAndNothingBeyond) {
    std::vector<uint8_t> buffer(FILL_BYTES + 1, GetParam());
    fill_bytes(buffer.data());
    for (int i = 0; i < FILL_BYTES; ++i) ASSERT_EQ(buffer[i], 0x20) << "byte " << i;
    EXPECT_EQ(buffer[FILL_BYTES], GetParam()) << "the fill stops at the buffer's end";
}

INSTANTIATE_TEST_SUITE_P(StaleBytes, FillKernelTest, testing::ValuesIn(STALE_BYTES), byte_name);

TEST(ProgressTick, DrawsOneFullBlockAndMovesOn) {
    FakeSession s;
    platform().screen->set_cursor(0, 14, 7);
    progress_tick();
    progress_tick();
    EXPECT_EQ(s.fake.char_at(14, 7), 0xDB);
    EXPECT_EQ(s.fake.char_at(14, 8), 0xDB);
    EXPECT_EQ(s.fake.count_char(0xDB), 2);
    uint8_t row, col;
    platform().screen->get_cursor(0, row, col);
    EXPECT_EQ(row, 14);
    EXPECT_EQ(col, 9);
}

} // namespace
