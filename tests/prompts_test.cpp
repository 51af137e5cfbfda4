#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "control/prompts.h"
#include "fake_session.h"
#include "golden_screens.h"
#include "test_helpers.h"

namespace {

const DriveSpace LARGE_DRIVE{64, 65535, 512};  // 2,147,450,880 bytes
const DriveSpace MILLION_BYTES{1, 1000, 1000}; // 1,000,000 bytes
const DriveSpace JUST_ENOUGH{8, 532, 512};     // 2,179,072 bytes, 2128 KB exactly
const DriveSpace JUST_SHORT{1, 6173, 353};     // 2,179,069 bytes: the closest below that
                                               // three 16-bit factors can give

const char* QUESTION_1 = DRIVE_QUESTION_1;
const char* QUESTION_2 = DRIVE_QUESTION_2;
const char* QUESTION_3 = DRIVE_QUESTION_3;
const char* HINT = "                      Use ``cls'' to clear the screen.";

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Prompts : public ::testing::Test {
  protected:
    void SetUp() override {
        init_screen();
        clear_screen();
        std::strcpy(system_name, "Previous");
    }

    // Runs the drive choice; the exit code, or -1 when it returned a choice.
    int run_choice() {
        return exit_code_of([this] { choice = choose_test_drive(); });
    }

    // The screen at the question the script left unanswered; the dead input
    // then ends the program through the key question with code 2.
    const VideoModel& unanswered() {
        EXPECT_EQ(run_choice(), 2);
        EXPECT_TRUE(s.fake.input_ended);
        return s.fake.screen_at_input_end;
    }

    void expect_cursor(const VideoModel& v, int row, int col) {
        EXPECT_EQ(v.cursor_row, row);
        EXPECT_EQ(v.cursor_col, col);
    }

    FakeSession s;
    int choice = -1;
};

TEST_F(Prompts, DriveQuestion) {
    s.fake.seam.screen->set_cursor(0, 20, 10); // leftovers on the text area
    s.fake.seam.screen->write_char_attr(0, '#', 0x17, 30);
    const VideoModel& v = unanswered();
    EXPECT_TRUE(matches_golden(v, drive_question()));
    expect_cursor(v, 14, 46);
}

TEST_F(Prompts, ShortageMessage) {
    s.fake.set_drive_space('C', MILLION_BYTES);
    s.fake.keys("C");
    const VideoModel& v = unanswered();
    EXPECT_TRUE(matches_golden(v, shortage_message('C', 977)));
    expect_cursor(v, 17, 58);
}

TEST_F(Prompts, AnyKeyAfterTheShortageAsksAgainOnABlankTextArea) {
    s.fake.set_drive_space('C', MILLION_BYTES);
    s.fake.keys("Cx");
    const VideoModel& v = unanswered();
    EXPECT_TRUE(matches_golden(v, drive_question()));
    expect_cursor(v, 14, 46);
    EXPECT_EQ(count_of(s.fake.console, QUESTION_1), 2);
}

TEST_F(Prompts, CpuOnlyConfirmation) {
    s.fake.keys("\r");
    const VideoModel& v = unanswered();
    EXPECT_TRUE(matches_golden(v, cpu_only_confirmation()));
    expect_cursor(v, 16, 45);
}

TEST_F(Prompts, DiskConfirmationEchoesTheLetter) {
    s.fake.set_drive_space('C', LARGE_DRIVE);
    s.fake.keys("c");
    const VideoModel& v = unanswered();
    EXPECT_TRUE(matches_golden(v, disk_confirmation('C')));
    expect_cursor(v, 16, 51);
}

TEST_F(Prompts, NAtTheConfirmationAsksAgainOnABlankTextArea) {
    s.fake.keys("\rN");
    const VideoModel& v = unanswered();
    EXPECT_TRUE(matches_golden(v, drive_question()));
    expect_cursor(v, 14, 46);
}

// Keys the drive question does not take: the bell, and the question is not
// printed again; the next key is answered as usual.
struct RejectedKey {
    const char* name;
    std::function<void(FakePlatform&)> script;
};

void PrintTo(const RejectedKey& c, std::ostream* os) {
    *os << c.name;
}

class DriveQuestionRejects : public Prompts, public ::testing::WithParamInterface<RejectedKey> {};

TEST_P(DriveQuestionRejects, RingsTheBellWithoutReprinting) {
    GetParam().script(s.fake);
    s.fake.keys("\rY");
    EXPECT_EQ(run_choice(), -1);
    EXPECT_EQ(choice, ' ');
    EXPECT_EQ(s.fake.bells(), 1u);
    EXPECT_EQ(s.fake.console, std::string(QUESTION_1) + "\r\n" + QUESTION_2 + "\r\n" + QUESTION_3 +
                                  "\x07" + " \r\n\r\n" +
                                  "Perform CPU benchmark tests only? (Y, N, Q): ");
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, DriveQuestionRejects,
    ::testing::Values(RejectedKey{"digit", [](FakePlatform& f) { f.keys("5"); }},
                      RejectedKey{"question_mark", [](FakePlatform& f) { f.keys("?"); }},
                      RejectedKey{"escape", [](FakePlatform& f) { f.key(0x1B); }},
                      RejectedKey{"function_key", [](FakePlatform& f) { f.function_key(0x3B); }}),
    readable_name<RejectedKey>);

struct ConfirmationCase {
    const char* name;
    const char* keys;
    int exit_code; // -1: a choice was returned
    int choice;
    int questions; // times the drive question was printed
    unsigned bells;
};

void PrintTo(const ConfirmationCase& c, std::ostream* os) {
    *os << c.name;
}

class DriveChoice : public Prompts, public ::testing::WithParamInterface<ConfirmationCase> {};

TEST_P(DriveChoice, EndsAsTheAnswersSay) {
    const ConfirmationCase& c = GetParam();
    s.fake.set_drive_space('C', LARGE_DRIVE);
    s.fake.set_drive_space('Q', LARGE_DRIVE);
    s.fake.keys(c.keys);
    EXPECT_EQ(run_choice(), c.exit_code);
    if (c.exit_code == -1) {
        EXPECT_EQ(choice, c.choice);
    } else {
        EXPECT_EQ(s.fake.screen_text(12, 12), HINT);
    }
    EXPECT_EQ(count_of(s.fake.console, QUESTION_1), c.questions);
    EXPECT_EQ(s.fake.bells(), c.bells);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, DriveChoice,
    ::testing::Values(ConfirmationCase{"enter_then_y", "\rY", -1, ' ', 1, 0},
                      ConfirmationCase{"letter_then_y", "CY", -1, 'C', 1, 0},
                      ConfirmationCase{"lower_case_letter_and_y", "cy", -1, 'C', 1, 0},
                      ConfirmationCase{"other_key_at_the_confirmation", "c7Y", -1, 'C', 1, 1},
                      ConfirmationCase{"n_then_another_choice", "\rNcY", -1, 'C', 2, 0},
                      ConfirmationCase{"q_at_the_question", "Q", 1, 0, 1, 0},
                      ConfirmationCase{"lower_q_at_the_question", "q", 1, 0, 1, 0},
                      ConfirmationCase{"q_at_the_cpu_confirmation", "\rQ", 1, 0, 1, 0},
                      ConfirmationCase{"q_at_the_disk_confirmation", "CQ", 1, 0, 1, 0},
                      ConfirmationCase{"ctrl_c_at_the_question", "\x03", 2, 0, 1, 0},
                      ConfirmationCase{"ctrl_c_at_the_confirmation", "C\x03", 2, 0, 1, 0}),
    readable_name<ConfirmationCase>);

struct ShortageCase {
    const char* name;
    char letter; // the drive that is set up, 0 for none
    DriveSpace space;
    const char* keys;    // typed at the drive question
    const char* message; // the shortage line on row 16
};

void PrintTo(const ShortageCase& c, std::ostream* os) {
    *os << c.name;
}

class Shortage : public Prompts, public ::testing::WithParamInterface<ShortageCase> {};

TEST_P(Shortage, GivesBothFiguresInKilobytes) {
    const ShortageCase& c = GetParam();
    if (c.letter) s.fake.set_drive_space(c.letter, c.space);
    s.fake.keys(c.keys);
    s.fake.keys("Q");
    EXPECT_EQ(run_choice(), 1);
    EXPECT_EQ(count_of(s.fake.console, std::string("\r\n\r\n") + c.message + "\r\n" +
                                           "Press Q to quit or any other key to select "
                                           "another drive: "),
              1)
        << s.fake.console;
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, Shortage,
    ::testing::Values(ShortageCase{"a_million_bytes", 'C', MILLION_BYTES, "C",
                                   "This program requires 2128 KB, and drive C has only 977 KB."},
                      ShortageCase{"lower_case_letter", 'C', MILLION_BYTES, "c",
                                   "This program requires 2128 KB, and drive C has only 977 KB."},
                      ShortageCase{"just_short", 'D', JUST_SHORT, "D",
                                   "This program requires 2128 KB, and drive D has only 2128 KB."},
                      ShortageCase{"no_such_drive",
                                   0,
                                   {},
                                   "E",
                                   "This program requires 2128 KB, and drive E has only 0 KB."},
                      ShortageCase{"drive_reported_missing",
                                   'F',
                                   {NO_SUCH_DRIVE, 65535, 512},
                                   "F",
                                   "This program requires 2128 KB, and drive F has only 0 KB."},
                      ShortageCase{"half_a_kilobyte_rounds_up",
                                   'G',
                                   {1, 3, 512},
                                   "G",
                                   "This program requires 2128 KB, and drive G has only 2 KB."},
                      ShortageCase{"below_half_rounds_down",
                                   'H',
                                   {1, 1535, 1},
                                   "H",
                                   "This program requires 2128 KB, and drive H has only 1 KB."}),
    readable_name<ShortageCase>);

TEST_F(Prompts, ExactlyTheRequiredSpacePasses) {
    s.fake.set_drive_space('C', JUST_ENOUGH);
    s.fake.keys("CY");
    EXPECT_EQ(run_choice(), -1);
    EXPECT_EQ(choice, 'C');
    EXPECT_EQ(count_of(s.fake.console, "This program requires"), 0);
}

TEST_F(Prompts, ADriveBeyondTheSignedRangeHasRoom) {
    s.fake.set_drive_space('D', {65534, 65535, 65535});
    s.fake.keys("DY");
    EXPECT_EQ(run_choice(), -1);
    EXPECT_EQ(choice, 'D');
    EXPECT_EQ(count_of(s.fake.console, "This program requires"), 0);
}

struct FreeSpaceCase {
    const char* name;
    char letter; // the drive that is set up, 0 for none
    DriveSpace space;
    const char* drive; // what disk_free_bytes is given
    int32_t expected;
};

void PrintTo(const FreeSpaceCase& c, std::ostream* os) {
    *os << c.name;
}

class DiskFreeBytes : public ::testing::TestWithParam<FreeSpaceCase> {};

TEST_P(DiskFreeBytes, MultipliesTheUnsignedFactors) {
    const FreeSpaceCase& c = GetParam();
    FakeSession s;
    if (c.letter) s.fake.set_drive_space(c.letter, c.space);
    EXPECT_EQ(disk_free_bytes(c.drive), c.expected);
}

// Factors above 32767 count as unsigned; a product that a 32-bit signed
// count cannot hold is held at its largest value, which still has room for
// the test file.
INSTANTIATE_TEST_SUITE_P(
    Prompts, DiskFreeBytes,
    ::testing::Values(
        FreeSpaceCase{"ordinary", 'C', JUST_ENOUGH, "C", 2179072},
        FreeSpaceCase{"lower_case_name", 'C', JUST_ENOUGH, "c:", 2179072},
        FreeSpaceCase{"drive_a_is_number_one", 'A', {2, 10, 512}, "A", 10240},
        FreeSpaceCase{"large_unsigned_factors", 'D', {1, 40000, 40000}, "D", 1600000000},
        FreeSpaceCase{"largest_that_fits", 'D', LARGE_DRIVE, "D", 2147450880},
        FreeSpaceCase{"one_past_the_signed_range", 'D', {64, 32768, 1024}, "D", INT32_MAX},
        FreeSpaceCase{"all_factors_at_their_largest", 'D', {65534, 65535, 65535}, "D", INT32_MAX},
        FreeSpaceCase{"reported_missing", 'D', {NO_SUCH_DRIVE, 65535, 512}, "D", 0},
        FreeSpaceCase{"not_set_up", 0, {}, "Z", 0},
        FreeSpaceCase{"another_drive_set_up", 'C', LARGE_DRIVE, "D", 0}),
    readable_name<FreeSpaceCase>);

TEST_F(Prompts, NamePrompt) {
    s.fake.keys("  Box  \r");
    EXPECT_EQ(exit_code_of([] { ask_system_name(); }), -1);
    EXPECT_STREQ(system_name, "Box");
    EXPECT_TRUE(matches_golden(s.fake.video(),
                               text_area({"Please enter the name of this system ",
                                          "            (26 characters maximum):   Box  "})));
    EXPECT_EQ(s.fake.video().cursor_row, 14);
    EXPECT_EQ(s.fake.video().cursor_col, 0);
    EXPECT_EQ(s.fake.console.substr(0, 39), "Please enter the name of this system \r\n");
}

struct NameCase {
    const char* name;
    std::string line; // as the line input hands it over
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class NameTrimming : public Prompts, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTrimming, KeepsTheNameWithoutOuterSpaces) {
    s.fake.lines.push_back(GetParam().line);
    ask_system_name();
    EXPECT_STREQ(system_name, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, NameTrimming,
    ::testing::Values(NameCase{"plain", "Box", "Box"},
                      NameCase{"outer_spaces", "   Box 7   ", "Box 7"},
                      NameCase{"inner_spaces_kept", "IBM  PC   AT", "IBM  PC   AT"},
                      NameCase{"empty", "", ""}, NameCase{"only_spaces", "      ", ""},
                      NameCase{"forty_characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn",
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                      NameCase{"leading_spaces_do_not_count", "   ABCDEFGHIJKLMNOPQRSTUVWXYZabc",
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                      NameCase{"cut_then_trimmed", "ABCDEFGHIJKLMNOPQRSTUVWXY  x",
                               "ABCDEFGHIJKLMNOPQRSTUVWXY"},
                      NameCase{"longest_line", std::string(254, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxx"},
                      NameCase{"tabs_are_not_spaces", "\tBox\t", "\tBox\t"},
                      NameCase{"tab_after_leading_spaces", "  \t Box ", "\t Box"}),
    readable_name<NameCase>);

} // namespace
