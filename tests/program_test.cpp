#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/break_handling.h"
#include "console/screen.h"
#include "control/dialogue.h"
#include "control/program.h"
#include "control/prompts.h"
#include "fake_session.h"
#include "test_helpers.h"

namespace {

const char* RUN_AGAIN = "Would you like to run the benchmark again? (Y,N,Q):";
const char* RUNNING = "Benchmark now running. Please wait...";
const char* HINT = "Use ``cls'' to clear the screen.";
const DriveSpace LARGE_DRIVE{64, 65535, 512}; // 2,147,450,880 bytes

// Progress blocks: those written from the first running notice on, since the
// banner above is drawn with the same glyph.
int progress_blocks(const std::string& text) {
    return blocks_in(text, RUNNING);
}

int run(FakePlatform&) {
    char name[] = "quorvalen";
    char option[] = "--disk=Z";
    char* argv[] = {name, option, nullptr};
    return exit_code_of([&] { run_program(2, argv); });
}

// Skip the introduction, name the machine and confirm CPU tests only.
void script_cpu_pass(FakePlatform& f) {
    f.keys("S");
    f.keys("Box\r");
    f.keys("\rY");
}

void script_disk_pass(FakePlatform& f) {
    f.set_drive_space('C', LARGE_DRIVE);
    f.keys("S");
    f.keys("Box\r");
    f.keys("cY");
}

// Delivers a break at the first key-status query at which the console holds
// at least the given number of progress blocks.
void break_after_blocks(FakePlatform& f, int blocks) {
    f.on_poll = [&f, blocks](long) {
        if (progress_blocks(f.console) >= blocks) f.deliver_break();
    };
}

struct ExitCase {
    const char* where;
    std::function<void(FakePlatform&)> script;
    int code;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.where;
}

class ExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodes, EndsWithTheCodeOfItsWayOut) {
    FakeSession s;
    GetParam().script(s.fake);
    EXPECT_EQ(run(s.fake), GetParam().code);
    // Every way out blanks the text area and leaves the hint on row 12.
    EXPECT_EQ(s.fake.screen_text(12, 12), std::string(22, ' ') + HINT);
    EXPECT_EQ(s.fake.screen_text(13, 24), std::string(11, '\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Program, ExitCodes,
    ::testing::Values(
        ExitCase{"N at the run-again question",
                 [](FakePlatform& f) { script_cpu_pass(f), f.keys("N"); }, 0},
        ExitCase{"q at the run-again question",
                 [](FakePlatform& f) { script_cpu_pass(f), f.keys("q"); }, 0},
        ExitCase{"Ctrl-C at the run-again question",
                 [](FakePlatform& f) { script_cpu_pass(f), f.key(0x03); }, 2},
        ExitCase{"a break at the run-again question",
                 [](FakePlatform& f) { script_cpu_pass(f), f.break_key(); }, 2},
        ExitCase{"input ending at the run-again question", script_cpu_pass, 2},
        ExitCase{"Q at the introduction", [](FakePlatform& f) { f.keys("Q"); }, 1},
        ExitCase{"a break at the introduction", [](FakePlatform& f) { f.break_key(); }, 2},
        ExitCase{"Q at the drive question", [](FakePlatform& f) { f.keys("S\rQ"); }, 1},
        ExitCase{"a break at the drive question",
                 [](FakePlatform& f) { f.keys("S\r"), f.break_key(); }, 2},
        ExitCase{"Ctrl-C at the drive question",
                 [](FakePlatform& f) { f.keys("S\r"), f.key(0x03); }, 2},
        ExitCase{"Q at the free-space prompt", [](FakePlatform& f) { f.keys("S\rCQ"); }, 1},
        ExitCase{"Q at the confirmation", [](FakePlatform& f) { f.keys("S\r\rQ"); }, 1},
        ExitCase{"a break during the name entry",
                 [](FakePlatform& f) { f.keys("S"), f.keys("Bo"), f.break_key(), f.keys("x\r"); },
                 1},
        ExitCase{"a break after the drive choice",
                 [](FakePlatform& f) { script_cpu_pass(f), f.break_ahead(2); }, 1},
        ExitCase{"a break during the CPU benchmark",
                 [](FakePlatform& f) { script_cpu_pass(f), break_after_blocks(f, 10); }, 1},
        ExitCase{"a break during the disk benchmark",
                 [](FakePlatform& f) { script_disk_pass(f), break_after_blocks(f, 30); }, 1}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return case_name(info.param.where); });

TEST(Program, NameEntryRunsOnAfterABreakAndThePassStartEndsTheProgram) {
    FakeSession s;
    s.fake.keys("S");
    s.fake.keys("Bo");
    s.fake.break_key();
    s.fake.keys("x\r");
    EXPECT_EQ(run(s.fake), 1);
    EXPECT_NE(s.fake.console.find("Box\r\n"), std::string::npos);
    EXPECT_EQ(s.fake.console.find("hard disk drive letter"), std::string::npos);
    EXPECT_EQ(count_of(s.fake.errors, "Termination recognized"), 1);
}

// The confirming key's own ask_key looks for a break once more after reading
// it; the break comes at the pass loop's look just after that.
TEST(Program, BreakAfterTheDriveChoiceSkipsTheRunningScreen) {
    FakeSession s;
    script_cpu_pass(s.fake);
    s.fake.break_ahead(2);
    EXPECT_EQ(run(s.fake), 1);
    EXPECT_EQ(s.fake.console.find(RUNNING), std::string::npos);
    EXPECT_EQ(progress_blocks(s.fake.console), 0);
}

TEST(Program, BreakDuringTheCpuBenchmarkSkipsTheRestAndTheReport) {
    FakeSession s;
    script_disk_pass(s.fake);
    break_after_blocks(s.fake, 10); // during the fill test
    EXPECT_EQ(run(s.fake), 1);
    EXPECT_EQ(progress_blocks(s.fake.console), 16);         // the fill test still draws its blocks
    EXPECT_EQ(s.fake.console.find('!'), std::string::npos); // no disk benchmark
    EXPECT_EQ(s.fake.console.find(RUN_AGAIN), std::string::npos);
    EXPECT_EQ(count_of(s.fake.errors, "Termination recognized"), 1);
}

TEST(Program, BreakDuringTheDiskBenchmarkStillPrintsTheMarkAndRemovesTheFile) {
    FakeSession s;
    script_disk_pass(s.fake);
    break_after_blocks(s.fake, 30); // during the second disk phase
    EXPECT_EQ(run(s.fake), 1);
    EXPECT_EQ(progress_blocks(s.fake.console), 32); // the phase under way draws all its blocks
    EXPECT_NE(s.fake.console.find("\xDB!"), std::string::npos);
    EXPECT_EQ(s.fake.console.find(RUN_AGAIN), std::string::npos);
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
}

// The screen as the first benchmark poll sees it: notice, frame, cursor.
struct FrameSnapshot {
    std::vector<std::string> rows; // rows 12 to 16
    int cursor_row = -1;
    int cursor_col = -1;
};

void snapshot_frame(FakePlatform& f, FrameSnapshot& shot) {
    f.on_poll = [&f, &shot](long) {
        if (!shot.rows.empty() || f.row_text(16).find('[') == std::string::npos) return;
        for (int r = 12; r <= 16; ++r) shot.rows.push_back(f.row_text(r));
        shot.cursor_row = f.video().cursor_row;
        shot.cursor_col = f.video().cursor_col;
    };
}

std::string padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

TEST(Program, CpuOnlyPassDrawsTheShortFrameAndFillsTwentyFourCells) {
    FakeSession s;
    FrameSnapshot shot;
    snapshot_frame(s.fake, shot);
    script_cpu_pass(s.fake);
    s.fake.keys("N");
    EXPECT_EQ(run(s.fake), 0);

    ASSERT_EQ(shot.rows.size(), 5u);
    EXPECT_EQ(shot.rows[0], padded(std::string(22, ' ') + RUNNING));
    EXPECT_EQ(shot.rows[1], padded(""));
    EXPECT_EQ(shot.rows[2], padded(std::string(33, ' ') + "Percent Complete"));
    EXPECT_EQ(shot.rows[3], padded(std::string(27, ' ') + "0           50           100"));
    EXPECT_EQ(shot.rows[4], padded(std::string(27, ' ') + "[" + std::string(25, '_') + "]"));
    EXPECT_EQ(shot.cursor_row, 16);
    EXPECT_EQ(shot.cursor_col, 28);

    std::string after_frame = std::string(26, '\b') + std::string(24, '\xDB');
    EXPECT_NE(s.fake.console.find(after_frame), std::string::npos);
    EXPECT_EQ(progress_blocks(s.fake.console), 24);
    EXPECT_EQ(s.fake.console.find('!'), std::string::npos);
    EXPECT_EQ(s.fake.console.find("Sequential"), std::string::npos);
    EXPECT_NE(s.fake.console.find("System   CPU  0....1....2....3....4....5"), std::string::npos);
}

TEST(Program, DiskPassDrawsTheLongFrameAndMarksTheLastCell) {
    FakeSession s;
    FrameSnapshot shot;
    snapshot_frame(s.fake, shot);
    script_disk_pass(s.fake);
    s.fake.keys("N");
    EXPECT_EQ(run(s.fake), 0);

    ASSERT_EQ(shot.rows.size(), 5u);
    EXPECT_EQ(shot.rows[2], padded(std::string(33, ' ') + "Percent Complete"));
    EXPECT_EQ(shot.rows[3],
              padded(std::string(7, ' ') +
                     "0               25              50              75               100"));
    EXPECT_EQ(shot.rows[4], padded(std::string(7, ' ') + "[" + std::string(65, '_') + "]"));
    EXPECT_EQ(shot.cursor_row, 16);
    EXPECT_EQ(shot.cursor_col, 8);

    std::string after_frame = std::string(66, '\b') + std::string(64, '\xDB') + "!";
    EXPECT_NE(s.fake.console.find(after_frame), std::string::npos);
    EXPECT_NE(s.fake.console.find("Sequential Random"), std::string::npos);
    EXPECT_TRUE(s.fake.files.empty());
}

TEST(Program, FrameLinesHaveTheirTrailingSpaces) {
    FakeSession s;
    script_cpu_pass(s.fake);
    s.fake.keys("N");
    run(s.fake);
    EXPECT_NE(s.fake.console.find(std::string(33, ' ') + "Percent Complete" + std::string(6, ' ') +
                                  "\r\n"),
              std::string::npos);
}

TEST(Program, RunAgainRepeatsWithTheSameNameAndEitherMode) {
    FakeSession s;
    s.fake.set_drive_space('D', LARGE_DRIVE);
    script_cpu_pass(s.fake);
    s.fake.keys("y");
    s.fake.keys("DY");
    s.fake.keys("N");
    EXPECT_EQ(run(s.fake), 0);
    EXPECT_EQ(count_of(s.fake.console, RUNNING), 2);
    EXPECT_EQ(count_of(s.fake.console, "Please enter the name"), 1);
    EXPECT_EQ(count_of(s.fake.console, "Sequential Random"), 1);
    EXPECT_EQ(count_of(s.fake.console, RUN_AGAIN), 2);
    EXPECT_EQ(progress_blocks(s.fake.console), 24 + 64);
}

TEST(Program, OtherKeysAtRunAgainRingWithoutRepeatingTheQuestion) {
    FakeSession s;
    script_cpu_pass(s.fake);
    s.fake.keys("x");
    s.fake.function_key(0x3B);
    uint32_t bells_before_question = 0;
    s.fake.on_poll = [&](long) {
        if (s.fake.console.find(RUN_AGAIN) != std::string::npos && bells_before_question == 0)
            bells_before_question = s.fake.bells() + 1;
    };
    s.fake.keys("n");
    EXPECT_EQ(run(s.fake), 0);
    EXPECT_EQ(count_of(s.fake.console, RUN_AGAIN), 1);
    EXPECT_EQ(s.fake.bells() - (bells_before_question - 1), 2u);
}

TEST(Program, TypeAheadDuringTheTestsIsDiscarded) {
    FakeSession s;
    script_cpu_pass(s.fake);
    s.fake.type_ahead({'Y'}); // typed while the benchmark runs
    s.fake.keys("N");
    EXPECT_EQ(run(s.fake), 0);
    EXPECT_EQ(count_of(s.fake.console, RUNNING), 1);
}

TEST(Program, CtrlCTypedAheadEndsWithTwo) {
    FakeSession s;
    script_cpu_pass(s.fake);
    s.fake.type_ahead({'a', 0x03});
    s.fake.keys("N");
    EXPECT_EQ(run(s.fake), 2);
}

// Verify, break checking and the hook, in this order, before anything is
// written; a break during the introduction then reaches the hook.
TEST(Program, InstallsTheBreakHookFirst) {
    FakeSession s;
    s.fake.keys("Q");
    run(s.fake);
    EXPECT_TRUE(s.fake.verify_on);
    EXPECT_TRUE(s.fake.break_checking_on);
    std::string order;
    for (const auto& call : s.fake.setup_calls) {
        order += call.what;
        EXPECT_EQ(call.console_bytes, 0u) << call.what << " came after output";
    }
    EXPECT_EQ(order, "VBH");
}

// ask_key on its own.
TEST(AskKey, DiscardsTypeAheadAndUpperCases) {
    FakeSession s;
    s.fake.type_ahead({'a', 'b'});
    s.fake.keys("c");
    EXPECT_EQ(ask_key(), 'C');
}

TEST(AskKey, CtrlCAmongTypeAheadEndsWithTwo) {
    FakeSession s;
    install_break_handler();
    s.fake.type_ahead({'a', 0x03, 'b'});
    s.fake.keys("c");
    EXPECT_EQ(exit_code_of([] { ask_key(); }), 2);
    EXPECT_NE(s.fake.console.find(HINT), std::string::npos);
}

TEST(AskKey, FunctionKeyGivesZeroAndItsSecondCodeIsDiscardedNext) {
    FakeSession s;
    s.fake.function_key(0x3B);
    s.fake.keys("y");
    EXPECT_EQ(ask_key(), 0);
    EXPECT_EQ(ask_key(), 'Y');
}

TEST(AskKey, KeepsNonLettersAsTheyAre) {
    FakeSession s;
    s.fake.keys("5");
    s.fake.key(0x0D);
    s.fake.key(0x1B);
    EXPECT_EQ(ask_key(), '5');
    EXPECT_EQ(ask_key(), 0x0D);
    EXPECT_EQ(ask_key(), 0x1B);
}

TEST(AskKey, PendingTerminationEndsWithTwoWithoutReadingAKey) {
    FakeSession s;
    s.fake.type_ahead({'z'});
    termination_pending.store(1);
    EXPECT_EQ(exit_code_of([] { ask_key(); }), 2);
    EXPECT_TRUE(s.fake.key_waiting());
    EXPECT_EQ(s.fake.read_key(), 'z');
}

TEST(QuitProgram, BlanksTheTextAreaAndLeavesTheBanner) {
    FakeSession s;
    init_screen(); // the windows exist from the introduction on
    s.fake.seam.screen->set_cursor(0, 3, 8);
    s.fake.seam.screen->write_char_attr(0, '*', 0x74, 5);
    s.fake.seam.screen->set_cursor(0, 20, 0);
    s.fake.seam.screen->write_char_attr(0, 'x', 0x17, 80);
    EXPECT_EQ(exit_code_of([] { quit_program(1); }), 1);
    EXPECT_EQ(s.fake.screen_text(3, 3), std::string(8, ' ') + "*****");
    EXPECT_EQ(s.fake.screen_text(20, 20), "");
    EXPECT_EQ(s.fake.video().cursor_row, 13);
    EXPECT_EQ(s.fake.video().cursor_col, 0);
}

} // namespace

namespace {

// A special key that turns the last introduction page leaves nothing for
// the name entry: the name is what the operator typed, whichever key it was.
class LastPageKey : public ::testing::TestWithParam<uint8_t> {};

TEST_P(LastPageKey, LeavesTheNameEntryEmpty) {
    FakeSession s;
    s.fake.keys("nnnn"); // pages 1 to 4
    s.fake.function_key(GetParam());
    s.fake.keys("Box\r");
    s.fake.keys("\rY");
    s.fake.keys("N");
    EXPECT_EQ(run(s.fake), 0);
    EXPECT_STREQ(system_name, "Box");
    EXPECT_NE(s.fake.console.find("(26 characters maximum): Box\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Keys, LastPageKey,
                         ::testing::Values(0x4B /* Left */, 0x3F /* F5 */, 0x85 /* F11 */,
                                           0x53 /* Del */),
                         byte_name);

// A Ctrl-C that arrives as a byte while the tests run (input from a pipe)
// is a break like Ctrl-Break: the tests wind down, the notice shows once and
// the program ends with 1, not at the next question with 2.
TEST(Program, CtrlCByteDuringTheTestsIsABreak) {
    FakeSession s;
    script_cpu_pass(s.fake);
    bool typed = false;
    s.fake.on_poll = [&](long) {
        if (typed || progress_blocks(s.fake.console) < 5) return;
        s.fake.type_ahead({0x03});
        typed = true;
    };
    EXPECT_EQ(run(s.fake), 1);
    EXPECT_EQ(count_of(s.fake.errors, "Termination recognized"), 1);
    EXPECT_EQ(s.fake.console.find(RUN_AGAIN), std::string::npos) << "no report, no question";
}

// A break that lands after the key has been read cannot let the key
// through: ask_key looks again after the read.
TEST(AskKey, BreakJustAfterTheReadEndsWithTwo) {
    FakeSession s;
    install_break_handler();
    s.fake.keys("y");
    s.fake.break_ahead(1);
    EXPECT_EQ(exit_code_of([] { ask_key(); }), 2);
    EXPECT_NE(s.fake.console.find(HINT), std::string::npos);
}

} // namespace
