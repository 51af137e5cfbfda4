#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/break_handling.h"
#include "cpu/cpu_tests.h"
#include "fake_session.h"
#include "platform/key_codes.h"

namespace {

const char* const NOTICE = "\r\n Termination recognized. Please wait.\r\n";

struct DriverCase {
    const char* name;
    void (*driver)();
    int iterations;
    std::vector<int> tick_iterations;
};

void PrintTo(const DriverCase& c, std::ostream* os) {
    *os << c.name;
}

const DriverCase DRIVERS[] = {
    {"fib", run_fib_test, 12, {0, 1, 3, 4, 6, 7, 9, 10}},
    {"fill", run_fill_test, 410, {0, 51, 102, 153, 205, 256, 307, 358}},
    {"sieve", run_sieve_test, 76, {0, 9, 19, 28, 38, 47, 57, 66}},
};

// The iterations at whose poll more blocks stood than at the one before, once
// per new block.
std::vector<int> tick_iterations(const std::vector<int>& blocks_at_poll) {
    std::vector<int> ticks;
    int before = 0;
    for (size_t i = 0; i < blocks_at_poll.size(); ++i) {
        for (int b = before; b < blocks_at_poll[i]; ++b) ticks.push_back(static_cast<int>(i));
        before = blocks_at_poll[i];
    }
    return ticks;
}

// The kernel runs of the driver, seen through a kernel that counts them.
long counted_kernel_runs = 0;
void counting_kernel() {
    ++counted_kernel_runs;
}

// Runs a driver and records the blocks on the screen at each termination
// poll; the driver polls once per iteration, so entry i is iteration i. The
// same driver loop with a counting kernel gives the kernel runs: it is the
// loop each test runs with its own kernel.
class DriverTest : public testing::TestWithParam<DriverCase> {
  protected:
    void SetUp() override {
        install_break_handler();
        s.fake.on_poll = [this](long) { blocks_at_poll.push_back(s.fake.count_char(FULL_BLOCK)); };
    }
    void run() { GetParam().driver(); }
    long kernel_runs_of_the_loop() {
        counted_kernel_runs = 0;
        run_cpu_test(static_cast<int16_t>(GetParam().iterations), counting_kernel);
        return counted_kernel_runs;
    }
    std::vector<int> iterations_with_a_tick() const { return tick_iterations(blocks_at_poll); }

    FakeSession s;
    std::vector<int> blocks_at_poll;
};

TEST_P(DriverTest, TicksInTheListedIterationsBeforeTheirPoll) {
    run();
    EXPECT_EQ(static_cast<int>(blocks_at_poll.size()), GetParam().iterations);
    EXPECT_EQ(iterations_with_a_tick(), GetParam().tick_iterations);
    EXPECT_EQ(s.fake.count_char(FULL_BLOCK), 8);
    EXPECT_EQ(s.fake.errors, "");
    EXPECT_EQ(kernel_runs_of_the_loop(), GetParam().iterations);
}

TEST_P(DriverTest, PendingTerminationLeavesOnlyTheBlocks) {
    s.fake.deliver_break();
    run();
    EXPECT_EQ(static_cast<int>(blocks_at_poll.size()), GetParam().iterations);
    EXPECT_EQ(iterations_with_a_tick(), GetParam().tick_iterations);
    EXPECT_EQ(s.fake.count_char(FULL_BLOCK), 8);
    EXPECT_EQ(s.fake.errors, NOTICE);
    EXPECT_EQ(kernel_runs_of_the_loop(), 0);
}

// A break during iteration r's kernel reaches the program at the poll of
// iteration r + 1 (poll number r + 2): r's kernel has run, no later one does.
class DriverTerminationTest : public testing::TestWithParam<DriverCase> {};

TEST_P(DriverTerminationTest, TerminationDuringAnIterationStopsTheKernelsAfterIt) {
    const int iterations = GetParam().iterations;
    for (int r : {0, iterations / 2, iterations - 2}) {
        SCOPED_TRACE("iteration " + std::to_string(r));
        FakeSession s;
        install_break_handler();
        std::vector<int> blocks;
        s.fake.on_poll = [&](long) { blocks.push_back(s.fake.count_char(FULL_BLOCK)); };
        s.fake.break_at_poll(r + 2);
        counted_kernel_runs = 0;
        run_cpu_test(static_cast<int16_t>(iterations), counting_kernel);
        EXPECT_EQ(counted_kernel_runs, r + 1);
        EXPECT_EQ(static_cast<int>(blocks.size()), iterations);
        EXPECT_EQ(tick_iterations(blocks), GetParam().tick_iterations);
        EXPECT_EQ(s.fake.count_char(FULL_BLOCK), 8);
        EXPECT_EQ(s.fake.errors, NOTICE);
    }
}

TEST(Drivers, ThreeDriversDrawTwentyFourBlocks) {
    FakeSession s;
    run_fib_test();
    run_fill_test();
    run_sieve_test();
    EXPECT_EQ(s.fake.count_char(FULL_BLOCK), 24);
    EXPECT_EQ(s.fake.polls(), 12 + 410 + 76);
}

TEST(Drivers, KeyTypedDuringATestStaysQueued) {
    FakeSession s;
    s.fake.type_ahead({'x'});
    run_fib_test();
    EXPECT_TRUE(platform().keyboard->key_waiting());
    EXPECT_EQ(platform().keyboard->read_key(), 'x');
}

std::string driver_name(const testing::TestParamInfo<DriverCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(All, DriverTest, testing::ValuesIn(DRIVERS), driver_name);
INSTANTIATE_TEST_SUITE_P(All, DriverTerminationTest, testing::ValuesIn(DRIVERS), driver_name);

} // namespace
