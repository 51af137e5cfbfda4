#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "console/break_handling.h"
#include "cpu/cpu_benchmark.h"
#include "cpu/cpu_tests.h"
#include "fake_session.h"
#include "platform/key_codes.h"
#include "test_helpers.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Polls of one complete benchmark: one before each test, one per iteration,
// and the last one before the index.
constexpr long FIB_POLLS = 1 + 12;
constexpr long FILL_POLLS = 1 + 410;
constexpr long SIEVE_POLLS = 1 + 76;
constexpr long ALL_POLLS = FIB_POLLS + FILL_POLLS + SIEVE_POLLS + 1;

// Clock readings that make time_run measure the three times given: for each
// test a first reading, the step that starts it and the reading at its end.
std::vector<int32_t> readings_for(int32_t fib_ms, int32_t fill_ms, int32_t sieve_ms) {
    std::vector<int32_t> readings;
    int32_t at = 1000;
    for (int32_t ms : {fib_ms, fill_ms, sieve_ms}) {
        readings.push_back(at);
        readings.push_back(at + 10);
        readings.push_back(at + 10 + ms);
        at += 100000;
    }
    return readings;
}

// The three tests with kernels that count their runs instead of working:
// the same driver loop, iterations and ticks as the program's.
long counted_kernel_runs = 0;
void counting_kernel() {
    ++counted_kernel_runs;
}
void counted_fib_test() {
    run_cpu_test(FIB_ITERATIONS, counting_kernel);
}
void counted_fill_test() {
    run_cpu_test(FILL_ITERATIONS, counting_kernel);
}
void counted_sieve_test() {
    run_cpu_test(SIEVE_ITERATIONS, counting_kernel);
}
constexpr CpuTestRoutines COUNTED_TESTS{counted_fib_test, counted_fill_test, counted_sieve_test};

class CpuBenchmarkTest : public testing::Test {
  protected:
    void SetUp() override {
        install_break_handler();
        counted_kernel_runs = 0;
    }
    long kernel_runs() const { return counted_kernel_runs; }
    FakeSession s;
};

struct IndexCase {
    int32_t fib_ms, fill_ms, sieve_ms;
    double expected;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.fib_ms << " / " << c.fill_ms << " / " << c.sieve_ms << " ms";
}

class CpuIndexTest : public CpuBenchmarkTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(CpuIndexTest, IsTheMeanOfTheThreeSpeedRatios) {
    const IndexCase& c = GetParam();
    s.fake.clock_readings(readings_for(c.fib_ms, c.fill_ms, c.sieve_ms));
    run_cpu_benchmark();
    EXPECT_EQ(cpu_index, c.expected);
    EXPECT_EQ(s.fake.clock_reads(), 9);
    EXPECT_EQ(s.fake.count_char(FULL_BLOCK), 24);
    EXPECT_EQ(s.fake.polls(), ALL_POLLS);
}

TEST_F(CpuBenchmarkTest, RunsEveryKernelOfTheThreeTests) {
    s.fake.clock_readings(readings_for(31060, 30500, 30120));
    run_cpu_benchmark_of(COUNTED_TESTS);
    EXPECT_EQ(kernel_runs(), 12 + 410 + 76);
    EXPECT_EQ(cpu_index, 1.0);
    EXPECT_EQ(s.fake.polls(), ALL_POLLS);
}

INSTANTIATE_TEST_SUITE_P(Examples, CpuIndexTest,
                         testing::Values(IndexCase{31060, 30500, 30120, 1.0},
                                         IndexCase{15530, 15250, 15060, 2.0},
                                         IndexCase{0, 30500, 30120, INF},
                                         IndexCase{31060, 0, 30120, INF},
                                         IndexCase{31060, 30500, 0, INF}, IndexCase{0, 0, 0, INF}),
                         readable_name<IndexCase>);

TEST_F(CpuBenchmarkTest, RatiosAreSummedInOrderInDoublePrecision) {
    s.fake.clock_readings(readings_for(10000, 20000, 15000));
    run_cpu_benchmark();
    // (3.106 + 1.525 + 2.008) / 3, each step rounded to double in this order.
    volatile double q1 = 31060.0 / 10000.0;
    volatile double q2 = 30500.0 / 20000.0;
    volatile double sum = q1 + q2;
    volatile double q3 = 30120.0 / 15000.0;
    sum = sum + q3;
    volatile double expected = sum / 3.0;
    EXPECT_EQ(cpu_index, expected);
    EXPECT_DOUBLE_EQ(cpu_index, 2.213);
}

TEST_F(CpuBenchmarkTest, NegativeTimeAcrossMidnightIsUsedAsItIs) {
    // The fib test starts at 86,399,000 and ends at 2,000: -86,397,000 ms.
    std::vector<int32_t> readings = {86398990, 86399000, 2000};
    std::vector<int32_t> rest = readings_for(30500, 30120, 0);
    readings.insert(readings.end(), rest.begin(), rest.begin() + 6);
    s.fake.clock_readings(readings);
    run_cpu_benchmark();
    volatile double q1 = 31060.0 / -86397000.0;
    volatile double sum = q1 + 1.0;
    sum = sum + 1.0;
    volatile double expected = sum / 3.0;
    EXPECT_EQ(cpu_index, expected);
    EXPECT_LT(cpu_index, 2.0 / 3.0);
}

// A break that the program sees at a given termination poll: the polls
// count from 1 at the one before the fib test. A break during an iteration's
// kernel is seen at the next poll, so that kernel has run.
struct TerminationCase {
    const char* when;
    long poll;
    int blocks;
    long kernel_runs;
    long clock_reads; // three per test that was started
};

void PrintTo(const TerminationCase& c, std::ostream* os) {
    *os << c.when;
}

constexpr long FILL_START = FIB_POLLS + 1;               // the poll before the fill test
constexpr long SIEVE_START = FIB_POLLS + FILL_POLLS + 1; // the poll before the sieve test

class CpuTerminationTest : public CpuBenchmarkTest,
                           public testing::WithParamInterface<TerminationCase> {};

TEST_P(CpuTerminationTest, LeavesNoIndexAndStartsNoLaterTest) {
    const TerminationCase& c = GetParam();
    cpu_index = 1.5;
    // Times that would give an index of 1.0 without the break.
    s.fake.clock_readings(readings_for(31060, 30500, 30120));
    s.fake.break_at_poll(c.poll);
    run_cpu_benchmark_of(COUNTED_TESTS);
    EXPECT_EQ(cpu_index, 0.0);
    EXPECT_EQ(s.fake.count_char(FULL_BLOCK), c.blocks);
    EXPECT_EQ(kernel_runs(), c.kernel_runs);
    EXPECT_EQ(s.fake.clock_reads(), c.clock_reads);
    EXPECT_EQ(s.fake.errors, "\r\n Termination recognized. Please wait.\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Points, CpuTerminationTest,
    testing::Values(
        TerminationCase{"on entry", 1, 0, 0, 0},
        TerminationCase{"during fib iteration 5", 1 + 6 + 1, 8, 6, 3},
        TerminationCase{"between the fib and the fill test", FILL_START, 8, 12, 3},
        TerminationCase{"during fill iteration 100", FILL_START + 101 + 1, 16, 12 + 101, 6},
        TerminationCase{"between the fill and the sieve test", SIEVE_START, 16, 12 + 410, 6},
        TerminationCase{"during sieve iteration 40", SIEVE_START + 41 + 1, 24, 12 + 410 + 41, 9},
        TerminationCase{"during the last sieve iteration", ALL_POLLS, 24, 12 + 410 + 76, 9}),
    readable_name<TerminationCase>);

TEST_F(CpuBenchmarkTest, SecondCallResetsTheIndexBeforeItsTests) {
    s.fake.clock_readings(readings_for(15530, 15250, 15060));
    run_cpu_benchmark();
    ASSERT_EQ(cpu_index, 2.0);
    std::vector<double> index_at_poll;
    s.fake.on_poll = [&](long) { index_at_poll.push_back(cpu_index); };
    s.fake.break_at_poll(FIB_POLLS + 5);
    run_cpu_benchmark();
    ASSERT_FALSE(index_at_poll.empty());
    EXPECT_EQ(index_at_poll.front(), 0.0) << "reset before the first poll";
    EXPECT_EQ(cpu_index, 0.0);
}

} // namespace
