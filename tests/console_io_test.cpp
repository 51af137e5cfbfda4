#include <gtest/gtest.h>

#include "console/console_io.h"
#include "fake_session.h"

namespace {

TEST(ConsoleIo, LineFeedsGoOutAsCrLf) {
    FakeSession s;
    console_text("ab\ncd\n");
    EXPECT_EQ(s.fake.console, "ab\r\ncd\r\n");
    EXPECT_EQ(s.fake.row_text(0).substr(0, 2), "ab");
    EXPECT_EQ(s.fake.row_text(1).substr(0, 2), "cd");
    error_text("\n x\n");
    EXPECT_EQ(s.fake.errors, "\r\n x\r\n");
}

TEST(ConsoleIo, PrintfUsesTheCLocaleFormats) {
    FakeSession s;
    console_printf("%6.1f|%ld|%c", 2.25, 2128L, 'C');
    EXPECT_EQ(s.fake.console, "   2.2|2128|C");
}

TEST(ConsoleIo, SystemErrorReporterPrintsOnlyWhenAnErrorIsRecorded) {
    FakeSession s;
    report_system_error("\n\nKestobern (dw)");
    EXPECT_EQ(s.fake.errors, "");
    s.fake.open_file("C:NOFILE"); // records the failure
    report_system_error("\n\nKestobern (d_create)");
    EXPECT_EQ(s.fake.errors, "\r\n\r\n\r\nKestobern (d_create): No such file or directory\r\n");
}

} // namespace
