#include <gtest/gtest.h>

#include <string>

#include "fake_session.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace {

struct LineCase {
    const char* what;
    std::string typed;
    int room;
    std::string line; // what the caller receives
    std::string echo; // what went to the screen
    uint32_t bells;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.what;
}

class LineInput : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineInput, EchoesEditsAndEndsTheLine) {
    const LineCase& c = GetParam();
    FakeSession s;
    s.fake.keys(c.typed);
    char line[300];
    int length = platform().keyboard->read_line(line, c.room);
    EXPECT_EQ(std::string(line), c.line);
    EXPECT_EQ(length, static_cast<int>(c.line.size()));
    EXPECT_EQ(s.fake.console, c.echo);
    EXPECT_EQ(s.fake.bells(), c.bells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineInput,
    ::testing::Values(
        LineCase{"plain", "Box 1\r", 255, "Box 1", "Box 1\r\n", 0},
        LineCase{"backspace takes back the last one", "abc\bd\r", 255, "abd", "abc\b \bd\r\n", 0},
        LineCase{"backspace on an empty line does nothing", "\b\bx\r", 255, "x", "x\r\n", 0},
        LineCase{"a full line rings for each further key", "abcde\r", 4, "abc", "abc\a\a\r\n", 2},
        LineCase{"room for 254 characters", std::string(255, 'x') + "\r", 255,
                 std::string(254, 'x'), std::string(254, 'x') + "\a\r\n", 1},
        LineCase{"backspace after a full line makes room", "abcd\bz\r", 4, "abz", "abc\a\b \bz\r\n",
                 1},
        LineCase{"Ctrl-C ends the line as Enter does", "ab\x03", 255, "ab", "ab\r\n", 0},
        LineCase{"other control keys are ignored",
                 "\x01"
                 "a\x1b\r",
                 255, "a", "a\r\n", 0}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return case_name(info.param.what); });

TEST(LineInputKeys, SpecialKeyIsIgnoredWithItsScanCode) {
    FakeSession s;
    s.fake.function_key(0x3B); // F1: 0, then 3Bh (";")
    s.fake.keys("a\r");
    char line[16];
    EXPECT_EQ(platform().keyboard->read_line(line, sizeof line), 1);
    EXPECT_EQ(std::string(line), "a");
    EXPECT_EQ(s.fake.console, "a\r\n");
}

TEST(LineInputKeys, EchoGoesToTheCursorAndTheLineEndsAtTheNextRow) {
    FakeSession s;
    platform().screen->set_cursor(0, 13, 37);
    s.fake.keys("Box\r");
    char line[16];
    platform().keyboard->read_line(line, sizeof line);
    EXPECT_EQ(s.fake.row_text(13).substr(37, 4), "Box ");
    uint8_t row = 0, col = 0;
    platform().screen->get_cursor(0, row, col);
    EXPECT_EQ(row, 14);
    EXPECT_EQ(col, 0);
}

} // namespace
