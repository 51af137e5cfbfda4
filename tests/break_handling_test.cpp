#include <gtest/gtest.h>

#include "console/break_handling.h"
#include "fake_session.h"

namespace {

const std::string NOTICE = "\r\n Termination recognized. Please wait.\r\n";

TEST(BreakHandling, InstallSwitchesSettingsAndRegistersTheHook) {
    FakeSession s;
    install_break_handler();
    EXPECT_TRUE(s.fake.verify_on);
    EXPECT_TRUE(s.fake.break_checking_on);
    s.fake.deliver_break();
    EXPECT_EQ(termination_pending.load(), 1);
}

TEST(BreakHandling, NoBreakMeansNoTerminationAndNoOutput) {
    FakeSession s;
    install_break_handler();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(check_termination(), 0);
    EXPECT_EQ(s.fake.errors, "");
    EXPECT_EQ(s.fake.polls(), 100); // each poll is one key-status query
}

TEST(BreakHandling, NoticeOnceThenEveryPollReportsTheTermination) {
    FakeSession s;
    install_break_handler();
    s.fake.deliver_break();
    s.fake.deliver_break(); // a second break is ignored by the one-shot hook
    EXPECT_EQ(s.fake.errors, "");
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(check_termination(), 1);
    EXPECT_EQ(s.fake.errors, NOTICE);
}

TEST(BreakHandling, BreakDuringComputationIsDeliveredByThePollItself) {
    FakeSession s;
    install_break_handler();
    s.fake.break_at_poll(1);
    EXPECT_EQ(check_termination(), 1); // the key-status query delivers it before the test
    EXPECT_EQ(s.fake.errors, NOTICE);
}

TEST(BreakHandling, PollDoesNotConsumeAWaitingKey) {
    FakeSession s;
    install_break_handler();
    s.fake.type_ahead({'x'});
    EXPECT_EQ(check_termination(), 0);
    EXPECT_EQ(check_termination(), 0);
    EXPECT_TRUE(s.fake.key_waiting());
    EXPECT_EQ(s.fake.read_key(), 'x');
}

TEST(BreakHandling, OnBreakOnlySetsTheFlag) {
    FakeSession s;
    EXPECT_EQ(on_break(2), 0);
    EXPECT_EQ(termination_pending.load(), 1);
    EXPECT_EQ(termination_notice_shown, 0);
    EXPECT_EQ(s.fake.errors, "");
}

} // namespace
