#include <gtest/gtest.h>

#include "platform/break_latch.h"

namespace {

int hook_runs = 0;
int hook_signal = 0;

int count_break(int signal_number) {
    ++hook_runs;
    hook_signal = signal_number;
    return 0;
}

class BreakLatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hook_runs = 0;
        hook_signal = 0;
    }
    BreakLatch latch;
};

TEST_F(BreakLatchTest, BreakBeforeTheHookIsIgnoredAndLeavesTheLatchForIt) {
    EXPECT_FALSE(break_latch_has_hook(latch));
    EXPECT_FALSE(break_latch_deliver(latch));
    break_latch_set_hook(latch, count_break);
    EXPECT_TRUE(break_latch_has_hook(latch));
    EXPECT_TRUE(break_latch_deliver(latch));
    EXPECT_EQ(hook_runs, 1);
}

TEST_F(BreakLatchTest, OnlyTheFirstBreakRunsTheHookWithTheInterruptSignal) {
    break_latch_set_hook(latch, count_break);
    EXPECT_TRUE(break_latch_deliver(latch));
    EXPECT_FALSE(break_latch_deliver(latch));
    EXPECT_FALSE(break_latch_deliver(latch));
    EXPECT_EQ(hook_runs, 1);
    EXPECT_EQ(hook_signal, SIGNAL_INTERRUPT);
    EXPECT_TRUE(break_latch_has_hook(latch)); // a used latch still has its hook
}

} // namespace
