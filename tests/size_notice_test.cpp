#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "posix/size_notice.h"
#include "test_helpers.h"

namespace {

struct SizeCase {
    int rows, cols;
    bool too_small;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.cols << "x" << c.rows;
}

class TerminalSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TerminalSize, IsTooSmallBelowEightyByTwentyFive) {
    EXPECT_EQ(terminal_too_small(GetParam().rows, GetParam().cols), GetParam().too_small);
}

// A size of 0 is what a terminal gives that does not know its size.
INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSize,
                         ::testing::Values(SizeCase{25, 80, false}, SizeCase{24, 80, true},
                                           SizeCase{25, 79, true}, SizeCase{10, 40, true},
                                           SizeCase{50, 132, false}, SizeCase{0, 0, false},
                                           SizeCase{0, 79, true}, SizeCase{24, 0, true}),
                         readable_name<SizeCase>);

TEST(SizeNotice, NamesTheSizeNeededAndTheSizeThere) {
    std::string text = size_notice_text(24, 80);
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "Quorvalen needs a terminal of 80 columns and 25 rows; this one has 80 x 24.");
    EXPECT_NE(size_notice_text(30, 64).find("this one has 64 x 30."), std::string::npos);
}

TEST(SizeNotice, EndsEveryLineWithCarriageReturnAndLineFeed) {
    std::string text = size_notice_text(24, 80);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(count_of(text, "\n"), count_of(text, "\r\n"));
    EXPECT_NE(text.find("Q or Ctrl-C quits."), std::string::npos);
}

// The user's answer comes through one pipe and the notice goes out through
// another, as on a terminal.
struct AnswerCase {
    const char* what;
    std::string typed; // then the input ends
    bool goes_on;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.what;
}

class SizeNoticeAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(SizeNoticeAnswer, ShowsTheNoticeAndTakesOneKey) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const std::string& typed = GetParam().typed;
    ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(in[1]);

    EXPECT_EQ(size_notice_go_on(in[0], out[1], 24, 80), GetParam().goes_on);
    close(out[1]);
    std::string shown;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    EXPECT_EQ(shown, size_notice_text(24, 80));
    EXPECT_EQ(read(in[0], buffer, sizeof buffer), 0) << "part of the key left for the program";
    close(in[0]);
    close(out[0]);
}

INSTANTIATE_TEST_SUITE_P(Keys, SizeNoticeAnswer,
                         ::testing::Values(AnswerCase{"a letter goes on", "x", true},
                                           AnswerCase{"Enter goes on", "\r", true},
                                           AnswerCase{"a function key goes on", "\x1b[15~", true},
                                           AnswerCase{"q quits", "q", false},
                                           AnswerCase{"Q quits", "Q", false},
                                           AnswerCase{"Ctrl-C as a byte quits", "\x03", false},
                                           AnswerCase{"the end of input goes on", "", true}),
                         readable_name<AnswerCase>);

} // namespace
