// Random key streams through the whole program on the fake: whatever the
// operator types, however fast, and wherever a Ctrl-Break falls in the tests,
// the program ends with the exit code that the dialogue gives those keys,
// runs the passes they ask for and leaves no test file. The expected outcome comes from a small
// model of the dialogue written here from its rules, not from the program. A failing seed is named
// in the test's name and its stream is printed; --gtest_filter='*seed_17'
// replays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "control/program.h"
#include "fake_session.h"
#include "platform/key_codes.h"
#include "test_helpers.h"

namespace {

constexpr int SEEDS = 300;
constexpr int INTRO_PAGES = 5;
const std::string TEST_FILE = "C:$DEMO$$$.$$$";
const std::string RUNNING = "Benchmark now running. Please wait...";
const std::string DISK_SCALE =
    "0               25              50              75               100";
// Drive C has room for the test file, drive D has not; no other drive exists.
const DriveSpace ROOMY_DRIVE{64, 65535, 512}; // 2,147,450,880 bytes
const DriveSpace SMALL_DRIVE{4, 500, 512};    // 1,024,000 bytes
// Function, cursor and editing keys: the second of their two codes.
const std::vector<int> SCAN_CODES{0x3B, 0x3C, 0x44, 0x85, 0x86, 0x47, 0x48,
                                  0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x53};

// One thing the operator does. A key is typed while the program waits for
// one: a single code, or 0 and a scan code. A burst is typed while the
// program is busy; it waits for the program's next look at the keyboard. A
// break is Ctrl-Break while the program waits.
struct Typed {
    enum Kind { Key, Burst, Break } kind;
    std::vector<int> codes;
};

// Ctrl-Break while the tests of the nth pass run (counting the passes whose
// tests start), once its bar holds the given number of blocks: the CPU tests
// draw blocks 1 to 24, the disk tests 25 to 64.
struct TestBreak {
    int pass;
    int block;
};

struct Stream {
    std::vector<Typed> typed;
    std::vector<TestBreak> test_breaks;
};

constexpr int CPU_BLOCKS = 24;
constexpr int DISK_PASS_BLOCKS = 64;

// ---- The model of the dialogue -----------------------------------------------

struct Prediction {
    int code = -1;
    std::string way_out;
    int passes = 0;      // passes whose tests ran
    int disk_passes = 0; // of them, those with the disk tests
};

struct Ends {
    int code;
    std::string way_out;
};

class Dialogue {
  public:
    explicit Dialogue(const Stream& stream)
        : rest_(stream.typed.begin(), stream.typed.end()), test_breaks_(stream.test_breaks) {}

    Prediction predict() {
        try {
            introduction();
            name_line();
            for (;;) pass();
        } catch (const Ends& e) {
            prediction_.code = e.code;
            prediction_.way_out = e.way_out;
        }
        return prediction_;
    }

  private:
    [[noreturn]] static void end(int code, const std::string& way_out) {
        throw Ends{code, way_out};
    }

    static bool is_letter(int key) { return key >= 'A' && key <= 'Z'; }

    Typed take() {
        Typed typed = rest_.front();
        rest_.pop_front();
        return typed;
    }

    // A look at the keyboard: a key-status query, which the program makes at
    // every question, at every pass start and all through the tests. Bursts
    // typed since the last key arrive now; a Ctrl-C at the head of the
    // waiting keys is taken from them as a break.
    void look() {
        while (!rest_.empty() && rest_.front().kind == Typed::Burst) {
            Typed burst = take();
            waiting_.insert(waiting_.end(), burst.codes.begin(), burst.codes.end());
        }
        while (!waiting_.empty() && waiting_.front() == KEY_CTRL_C) {
            waiting_.pop_front();
            broke_ = true;
        }
    }

    // A key question. The keys waiting are thrown away first, and a Ctrl-C
    // among them ends the program; then the next key typed is the answer,
    // upper-cased. Ctrl-C as the answer, a break, or the end of the input
    // (which is a break) ends the program as well, all with 2, and so does a
    // break found in one more look once the answer is read. A special key
    // answers with its first code, 0; its second is thrown away next time.
    int ask(const std::string& question) {
        look();
        bool ctrl_c_waiting =
            std::find(waiting_.begin(), waiting_.end(), KEY_CTRL_C) != waiting_.end();
        if (broke_ || ctrl_c_waiting) end(2, "Ctrl-C typed ahead of the " + question);
        waiting_.clear();
        if (rest_.empty()) end(2, "the input ending at the " + question);
        Typed typed = take();
        if (typed.kind == Typed::Break) end(2, "a break at the " + question);
        waiting_.assign(typed.codes.begin(), typed.codes.end());
        look();
        if (broke_ || waiting_.front() == KEY_CTRL_C) end(2, "Ctrl-C at the " + question);
        int key = waiting_.front();
        waiting_.pop_front();
        look();
        if (broke_) end(2, "Ctrl-C just after the answer to the " + question);
        return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    }

    // The line input reads the waiting keys, then waits for more. Once the
    // input has ended a break comes, then Ctrl-C at every read.
    int next_code() {
        while (waiting_.empty()) {
            if (rest_.empty()) {
                broke_ = true;
                return KEY_CTRL_C;
            }
            Typed typed = take();
            if (typed.kind == Typed::Break)
                broke_ = true; // the line runs on; the pass start ends the program
            else
                waiting_.assign(typed.codes.begin(), typed.codes.end());
        }
        int code = waiting_.front();
        waiting_.pop_front();
        return code;
    }

    // Each page: Q quits, S skips the rest, any other key turns the page.
    void introduction() {
        for (int page = 0; page < INTRO_PAGES; ++page) {
            int key = ask("introduction");
            if (key == 'Q') end(1, "Q at the introduction");
            if (key == 'S') return;
        }
    }

    // The name ends at Enter or Ctrl-C; a special key's two codes are passed
    // over, every other code is part of the line or an edit of it.
    void name_line() {
        for (;;) {
            int code = next_code();
            if (code == 0)
                next_code();
            else if (code == KEY_ENTER || code == KEY_CTRL_C)
                return;
        }
    }

    // A break found at the start of a pass, or once the drive is chosen,
    // ends the program with 1 without running the tests; one during the
    // tests ends it with 1 once they have wound down. Keys left waiting
    // while the tests run stay there for the run-again question to throw
    // away.
    void pass() {
        look();
        if (broke_) end(1, "a break at the start of a pass");
        bool disk = drive_choice();
        look();
        if (broke_) end(1, "a break as the tests start");
        int pass = ++prediction_.passes;
        if (disk) ++prediction_.disk_passes;
        for (const TestBreak& b : test_breaks_) {
            if (b.pass != pass) continue;
            if (b.block <= CPU_BLOCKS) end(1, "a break during the CPU tests");
            if (disk && b.block <= DISK_PASS_BLOCKS) end(1, "a break during the disk tests");
        }
        run_again();
    }

    // A letter (drive C has room, any other has not), Enter for the CPU tests
    // only, Q to quit; anything else rings and waits. Returns true for the
    // disk tests on drive C.
    bool drive_choice() {
        for (;;) {
            int key = ask("drive question");
            while (key != 'Q' && key != KEY_ENTER && !is_letter(key)) key = ask("drive question");
            if (key == 'Q') end(1, "Q at the drive question");
            if (key != KEY_ENTER && key != 'C') {
                if (ask("free-space prompt") == 'Q') end(1, "Q at the free-space prompt");
                continue; // any other key: the drive question again
            }
            if (confirmed()) return key == 'C';
        }
    }

    // Y runs, N asks for the drive again, Q quits, anything else rings.
    bool confirmed() {
        for (;;) {
            int key = ask("confirmation");
            if (key == 'Y') return true;
            if (key == 'N') return false;
            if (key == 'Q') end(1, "Q at the confirmation");
        }
    }

    // Y runs another pass, N or Q ends with 0, anything else rings.
    void run_again() {
        for (;;) {
            int key = ask("run-again question");
            if (key == 'N' || key == 'Q') end(0, "N or Q at the run-again question");
            if (key == 'Y') return;
        }
    }

    std::deque<Typed> rest_;  // not yet typed, or typed and not yet arrived
    std::deque<int> waiting_; // arrived and not yet read
    std::vector<TestBreak> test_breaks_;
    bool broke_ = false;
    Prediction prediction_;
};

// ---- The streams ---------------------------------------------------------------
// A stream follows the dialogue loosely: each question gets a few stray keys
// and then, most of the time, a key that it takes, so that streams go deep
// into the program and run passes with and without the disk tests. Hazards
// come anywhere: Ctrl-C, breaks, bursts of type-ahead, the end of the input.
// Once a stray key has moved the program elsewhere than the stream expects,
// the rest of the stream is random keys to it.

class StreamMaker {
  public:
    explicit StreamMaker(unsigned seed) : rng_(seed) {}

    Stream make() {
        introduction();
        name();
        int passes = pick(1, 3);
        for (int p = 1; p <= passes; ++p) pass(p < passes);
        if (chance(20)) typed().resize(static_cast<size_t>(pick(0, size_of_stream())));
        for (int p = 1; p <= passes; ++p) {
            if (!chance(30)) continue;
            int block = chance(70) ? pick(CPU_BLOCKS + 1, DISK_PASS_BLOCKS) : pick(1, CPU_BLOCKS);
            stream_.test_breaks.push_back({p, block});
        }
        return stream_;
    }

  private:
    bool chance(int percent) { return pick(0, 99) < percent; }
    // The engine's numbers are the same with every standard library, and so
    // is each seed's stream; a distribution's would not be.
    int pick(int low, int high) {
        return low + static_cast<int>(rng_() % static_cast<uint32_t>(high - low + 1));
    }
    std::vector<Typed>& typed() { return stream_.typed; }
    int size_of_stream() { return static_cast<int>(typed().size()); }

    // Any code but Ctrl-C, which comes in on purpose only.
    int any_code() {
        int roll = pick(0, 99);
        if (roll < 50) return pick(0x20, 0x7E);
        if (roll < 60) return KEY_ENTER;
        if (roll < 68) return KEY_ESC;
        if (roll < 73) return KEY_BACKSPACE;
        if (roll < 92) return pick(0x80, 0xFF);
        int control = pick(0x01, 0x1F);
        return control == KEY_CTRL_C ? 0x04 : control;
    }
    int scan_code() {
        return SCAN_CODES[static_cast<size_t>(pick(0, static_cast<int>(SCAN_CODES.size()) - 1))];
    }

    void push(Typed::Kind kind, std::vector<int> codes) {
        typed().push_back(Typed{kind, std::move(codes)});
    }

    // Keys typed while the program is busy: any codes and special keys, at
    // times with Ctrl-C among them, at times with Ctrl-C first.
    void burst(int longest, int ctrl_c_first = 6) {
        std::vector<int> codes;
        int length = pick(1, longest);
        while (static_cast<int>(codes.size()) < length) {
            if (chance(10)) {
                codes.push_back(0);
                codes.push_back(scan_code());
            } else {
                codes.push_back(any_code());
            }
        }
        if (chance(12)) codes.insert(codes.begin() + pick(0, length), KEY_CTRL_C);
        if (chance(ctrl_c_first)) codes.insert(codes.begin(), KEY_CTRL_C);
        push(Typed::Burst, codes);
    }

    // A key typed at a wait, and perhaps a hazard before it or a burst after.
    void key(int code) {
        if (chance(1)) push(Typed::Break, {});
        if (chance(1)) push(Typed::Key, {KEY_CTRL_C});
        push(Typed::Key, {code});
        if (chance(4)) burst(20);
    }
    void special_key() { push(Typed::Key, {0, scan_code()}); }

    // None to two keys that the question at hand most likely does not take.
    void stray_keys() {
        for (int n = pick(0, 2); n > 0; --n) {
            if (chance(20))
                special_key();
            else
                key(any_code());
        }
    }

    void introduction() {
        for (int n = pick(0, 6); n > 0; --n) {
            int roll = pick(0, 99);
            if (roll < 35)
                key(chance(50) ? 'S' : 's');
            else if (roll < 39)
                key('q');
            else if (roll < 47)
                special_key();
            else
                key(any_code());
            if (chance(10)) burst(10); // pages turned faster than they are drawn
        }
    }

    int name_code() {
        int roll = pick(0, 99);
        if (roll < 70) return pick(0x20, 0x7E);
        if (roll < 82) return pick(0x80, 0xFF);
        if (roll < 90) return KEY_BACKSPACE;
        return KEY_ESC;
    }

    // Typed key by key, or all at once ahead of the prompt.
    void name() {
        std::vector<int> codes;
        for (int n = pick(0, 30); n > 0; --n) codes.push_back(name_code());
        codes.push_back(chance(95) ? KEY_ENTER : KEY_CTRL_C);
        if (chance(30)) {
            push(Typed::Burst, codes);
            return;
        }
        for (int code : codes) {
            if (chance(5)) special_key();
            key(code);
        }
    }

    void drive_answer() {
        stray_keys();
        int roll = pick(0, 99);
        if (roll < 55) {
            key(chance(50) ? 'C' : 'c');
        } else if (roll < 85) {
            key(KEY_ENTER);
        } else {
            key(chance(50) ? 'D' : "ABEFGXZ"[pick(0, 6)]); // too little room or no drive
            if (chance(15)) burst(10, 25);
            key(chance(10) ? 'Q' : any_code()); // every key answers the free-space prompt
            if (chance(15)) burst(10, 25);
            drive_answer();
        }
    }

    void confirmation() {
        stray_keys();
        int roll = pick(0, 99);
        if (roll < 80) {
            key(chance(50) ? 'Y' : 'y');
        } else if (roll < 92) {
            key('n');
            drive_answer();
            confirmation();
        } else if (roll < 96) {
            key('Q');
        }
    }

    // Sometimes keys are typed while the tests run, now and then a great many.
    void pass(bool again) {
        drive_answer();
        confirmation();
        if (chance(35)) burst(chance(30) ? 300 : 30, 20);
        stray_keys();
        if (again)
            key(chance(50) ? 'Y' : 'y');
        else
            key("NnQq"[pick(0, 3)]);
    }

    std::mt19937 rng_;
    Stream stream_;
};

Stream stream_for(int seed) {
    return StreamMaker(static_cast<unsigned>(seed)).make();
}

// ---- Showing a stream ------------------------------------------------------------

std::string code_name(int code) {
    switch (code) {
    case KEY_CTRL_C: return "^C";
    case KEY_BACKSPACE: return "BS";
    case KEY_ENTER: return "Enter";
    case KEY_ESC: return "Esc";
    }
    char text[8];
    if (code > 0x20 && code < 0x7F)
        std::snprintf(text, sizeof text, "%c", code);
    else
        std::snprintf(text, sizeof text, "%02Xh", code);
    return text;
}

std::string codes_text(const std::vector<int>& codes) {
    std::string text;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) text += ' ';
        if (codes[i] == 0 && i + 1 < codes.size())
            text += "0+" + code_name(codes[++i]);
        else
            text += code_name(codes[i]);
    }
    return text;
}

std::string describe(const Stream& stream) {
    std::string text;
    for (const Typed& typed : stream.typed) {
        if (!text.empty()) text += "  ";
        switch (typed.kind) {
        case Typed::Key: text += codes_text(typed.codes); break;
        case Typed::Burst: text += "[ahead: " + codes_text(typed.codes) + "]"; break;
        case Typed::Break: text += "Break"; break;
        }
    }
    if (text.empty()) text = "(nothing)";
    for (const TestBreak& b : stream.test_breaks)
        text += "\n  Ctrl-Break in the tests of pass " + std::to_string(b.pass) + " at block " +
                std::to_string(b.block);
    return text;
}

// ---- Running a stream ---------------------------------------------------------------

struct Outcome {
    int code = -1;
    std::string fault; // how the run went wrong, when it did not end
    int passes = 0;
    int disk_passes = 0;
    bool file_left = false;
};

// The clock steps 10 ms at every read, so every wait for a step ends.
std::vector<int32_t> stepping_clock() {
    std::vector<int32_t> readings;
    for (int32_t ms = 10; ms <= 100000; ms += 10) readings.push_back(ms);
    return readings;
}

void script(FakePlatform& f, const Stream& stream) {
    for (const Typed& typed : stream.typed) {
        switch (typed.kind) {
        case Typed::Key:
            if (typed.codes.size() == 2)
                f.function_key(static_cast<uint8_t>(typed.codes[1]));
            else
                f.key(typed.codes[0]);
            break;
        case Typed::Burst: f.type_ahead(typed.codes); break;
        case Typed::Break: f.break_key(); break;
        }
    }
}

// Delivers the stream's breaks in the tests, each at the first key-status
// query at which the running screen of its pass shows its block in the bar.
class TestBreakWatch {
  public:
    TestBreakWatch(FakePlatform& f, const std::vector<TestBreak>& breaks)
        : f_(f), breaks_(breaks) {}

    // Called at every query, thousands of times a pass: it reads cells and
    // builds no strings.
    void poll() {
        bool running = running_screen();
        if (running && !running_) ++pass_;
        running_ = running;
        if (!running) return;
        int blocks = 0;
        for (int col = 0; col < SCREEN_COLS; ++col)
            blocks += f_.char_at(BAR_ROW, col) == FULL_BLOCK;
        for (const TestBreak& b : breaks_)
            if (b.pass == pass_ && blocks >= b.block) f_.deliver_break();
    }

  private:
    static constexpr int RUNNING_ROW = 12;
    static constexpr int RUNNING_COL = 22;
    static constexpr int BAR_ROW = 16;

    bool running_screen() const {
        for (size_t i = 0; i < RUNNING.size(); ++i)
            if (f_.char_at(RUNNING_ROW, RUNNING_COL + static_cast<int>(i)) != RUNNING[i])
                return false;
        return true;
    }

    FakePlatform& f_;
    std::vector<TestBreak> breaks_;
    int pass_ = 0;
    bool running_ = false;
};

Outcome run_stream(const Stream& stream) {
    FakeSession s;
    s.fake.set_drive_space('C', ROOMY_DRIVE);
    s.fake.set_drive_space('D', SMALL_DRIVE);
    s.fake.clock_readings(stepping_clock());
    script(s.fake, stream);
    TestBreakWatch watch(s.fake, stream.test_breaks);
    if (!stream.test_breaks.empty()) s.fake.on_poll = [&watch](long) { watch.poll(); };
    Outcome outcome;
    try {
        outcome.code = exit_code_of([] {
            char name[] = "quorvalen";
            char* argv[] = {name, nullptr};
            run_program(1, argv);
        });
    } catch (const std::exception& e) {
        outcome.fault = e.what();
    }
    outcome.passes = count_of(s.fake.console, RUNNING);
    outcome.disk_passes = count_of(s.fake.console, DISK_SCALE);
    outcome.file_left = s.fake.files.count(TEST_FILE) > 0;
    return outcome;
}

class KeyStreams : public ::testing::TestWithParam<int> {};

TEST_P(KeyStreams, EndAsTheDialogueSaysAndLeaveNoTestFile) {
    Stream stream = stream_for(GetParam());
    Prediction want = Dialogue(stream).predict();
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", expected: " + want.way_out +
                 "\n  keys: " + describe(stream));
    Outcome got = run_stream(stream);
    EXPECT_EQ(got.fault, "") << "the program did not end";
    EXPECT_EQ(got.code, want.code);
    EXPECT_EQ(got.passes, want.passes) << "passes whose tests ran";
    EXPECT_EQ(got.disk_passes, want.disk_passes) << "passes with the disk tests";
    EXPECT_FALSE(got.file_left) << "the test file outlived the program";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyStreams, ::testing::Range(1, SEEDS + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "seed_" + std::to_string(info.param);
                         });

// The seeds between them take every way out of the dialogue and run disk
// passes and repeated passes; without this, a change to the streams could
// leave the test above passing while it reaches little of the program. (A
// break found just as the tests start is the one way out these streams
// cannot reach: keys typed after the confirmation arrive at the look that
// follows its answer.)
TEST(KeyStreamSeeds, TakeEveryWayOutAndRunDiskPasses) {
    std::map<std::string, int> seeds_by_way;
    int with_disk = 0;
    int with_two_passes = 0;
    for (int seed = 1; seed <= SEEDS; ++seed) {
        Prediction p = Dialogue(stream_for(seed)).predict();
        ++seeds_by_way[p.way_out];
        if (p.disk_passes > 0) ++with_disk;
        if (p.passes > 1) ++with_two_passes;
    }
    std::vector<std::string> ways{"Q at the introduction",
                                  "Q at the drive question",
                                  "Q at the free-space prompt",
                                  "Q at the confirmation",
                                  "N or Q at the run-again question",
                                  "a break at the start of a pass",
                                  "a break during the CPU tests",
                                  "a break during the disk tests"};
    for (const char* how :
         {"Ctrl-C at the ", "Ctrl-C typed ahead of the ", "Ctrl-C just after the answer to the ",
          "a break at the ", "the input ending at the "})
        for (const char* question : {"introduction", "drive question", "free-space prompt",
                                     "confirmation", "run-again question"})
            ways.push_back(std::string(how) + question);
    for (const std::string& way : ways) EXPECT_GT(seeds_by_way[way], 0) << way;
    EXPECT_GE(with_disk, SEEDS / 5);
    EXPECT_GE(with_two_passes, SEEDS / 20);
}

} // namespace
