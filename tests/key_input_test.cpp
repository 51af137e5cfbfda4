#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/key_codes.h"
#include "platform/model_screen.h"
#include "posix/key_input.h"
#include "posix/terminal.h"

namespace {

// Keys arrive through a pipe, as from a terminal or a redirected stdin.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (pipe(fds) != 0) fds[0] = fds[1] = -1;
    }
    ~Pipe() {
        if (fds[0] >= 0) close(fds[0]);
        end();
    }
    void type(const std::string& bytes) const {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void end() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
};

struct PipeInput : ::testing::Test {
    Pipe pipe;
    KeyInput in;
    void SetUp() override {
        ASSERT_GE(pipe.fds[0], 0);
        key_input_init(in, pipe.fds[0]);
    }
    // Takes n keys, waiting for each as long as it takes.
    std::vector<int> take_keys(int n) {
        std::vector<int> keys;
        for (int i = 0; i < n; ++i) {
            uint8_t code = 0;
            while (!key_input_take(in, code)) {
                if (key_input_ended(in)) return keys;
                key_input_wait(in, -1);
            }
            keys.push_back(code);
        }
        return keys;
    }
    // Waits (a bounded number of rounds) until a key is reported.
    bool wait_for_key() {
        for (int i = 0; i < 200; ++i) {
            if (key_input_waiting(in)) return true;
            key_input_wait(in, 50);
        }
        return false;
    }
};

TEST_F(PipeInput, KeysComeOutDecodedAndInOrder) {
    pipe.type("ab\x1b[A\r\x7f");
    EXPECT_EQ(take_keys(6), (std::vector<int>{'a', 'b', 0, 0x48, 0x0D, 0x08}));
    EXPECT_FALSE(key_input_ended(in));
}

TEST_F(PipeInput, AskingWhetherAKeyWaitsLeavesItQueued) {
    pipe.type("x");
    ASSERT_TRUE(wait_for_key());
    uint8_t code = 0;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(key_input_waiting(in));
    ASSERT_TRUE(key_input_peek(in, code));
    EXPECT_EQ(code, 'x');
    EXPECT_EQ(take_keys(1), std::vector<int>{'x'});
    EXPECT_FALSE(key_input_waiting(in));
}

// The end of input counts only once the keys typed before it are taken.
TEST_F(PipeInput, InputEndsAfterTheQueuedKeys) {
    pipe.type("N\r");
    pipe.end();
    ASSERT_TRUE(wait_for_key());
    EXPECT_FALSE(key_input_ended(in));
    EXPECT_EQ(take_keys(2), (std::vector<int>{'N', 0x0D}));
    key_input_wait(in, 50);
    EXPECT_TRUE(key_input_ended(in));
    EXPECT_FALSE(key_input_waiting(in));
}

TEST_F(PipeInput, EscapeAtTheEndOfInputIsTheEscKey) {
    pipe.type("\x1b");
    pipe.end();
    EXPECT_EQ(take_keys(2), std::vector<int>{0x1B});
    EXPECT_TRUE(key_input_ended(in));
}

TEST_F(PipeInput, LoneEscapeBecomesTheEscKeyAfterItsPause) {
    pipe.type("\x1b");
    EXPECT_EQ(take_keys(1), std::vector<int>{0x1B}); // comes once no sequence follows
    pipe.type("z");
    EXPECT_EQ(take_keys(1), std::vector<int>{'z'});
}

// A wait returns when a signal comes, so that the caller can look at it.
TEST_F(PipeInput, AWaitEndsOnASignal) {
    struct sigaction sa {};
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
    ualarm(20'000, 0);
    key_input_wait(in, 10'000); // would take ten seconds without the signal
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_FALSE(key_input_waiting(in));
}

TEST(KeyInput, ClosedDescriptorIsTheEndOfInputNotAHang) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    KeyInput in;
    key_input_init(in, fds[0]);
    key_input_wait(in, -1);
    EXPECT_TRUE(key_input_ended(in));
}

TEST(KeyInput, NullDeviceIsTheEndOfInput) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    KeyInput in;
    key_input_init(in, fd);
    key_input_wait(in, -1);
    EXPECT_TRUE(key_input_ended(in));
    close(fd);
}

// The terminal's keyboard over a pipe: what a Ctrl-C and the end of input
// mean. Output goes to a pipe as well, so nothing is drawn.
int breaks = 0;
void count_break() {
    ++breaks;
}

struct TerminalKeys : ::testing::Test {
    Pipe input;
    Pipe output;
    ModelScreen screen{false};
    Terminal* terminal = nullptr;
    void SetUp() override {
        breaks = 0;
        terminal = new Terminal(
            screen, false, TerminalFds{input.fds[0], output.fds[1], output.fds[1]}, count_break);
    }
    void TearDown() override { delete terminal; }
    // Asks for the key status until it reports a key (a bounded number of
    // rounds, idling in between as the program does).
    bool key_reported() {
        for (int i = 0; i < 200; ++i) {
            if (terminal->key_waiting()) return true;
            terminal->idle();
        }
        return false;
    }
};

TEST_F(TerminalKeys, EndOfInputBreaksOnceAfterTheQueuedKeysThenReadsCtrlC) {
    input.type("N\r");
    input.end();
    EXPECT_EQ(terminal->read_key(), 'N');
    EXPECT_EQ(terminal->read_key(), KEY_ENTER);
    EXPECT_EQ(breaks, 0);
    ASSERT_TRUE(key_reported());
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(terminal->key_waiting());
        EXPECT_EQ(terminal->read_key(), KEY_CTRL_C);
        terminal->idle(); // returns at once
    }
    EXPECT_EQ(breaks, 1);
}

// A Ctrl-C that comes as a byte while the program works is a break at the
// key-status query, not a key left waiting; the keys after it stay queued.
TEST_F(TerminalKeys, CtrlCAtTheKeyStatusIsABreakAndIsTaken) {
    input.type("\x03y");
    ASSERT_TRUE(key_reported());
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(terminal->read_key(), 'y');
    input.type("\x03");
    for (int i = 0; i < 200 && breaks < 2; ++i) {
        if (terminal->key_waiting()) break;
        terminal->idle();
    }
    EXPECT_EQ(breaks, 2) << "each Ctrl-C is handed on; the break hook itself is one-shot";
    EXPECT_FALSE(terminal->key_waiting()) << "the Ctrl-C is not left waiting";
}

// A Ctrl-C read directly (the line input reads keys without asking the
// status) is the key 03h.
TEST_F(TerminalKeys, CtrlCReadDirectlyIsTheKey) {
    input.type("\x03");
    EXPECT_EQ(terminal->read_key(), KEY_CTRL_C);
    EXPECT_EQ(breaks, 0);
}

TEST_F(TerminalKeys, SpecialKeyComesAsZeroAndItsScanCode) {
    input.type("\x1b[24~");
    EXPECT_EQ(terminal->read_key(), KEY_SPECIAL);
    EXPECT_EQ(terminal->read_key(), 0x86);
}

} // namespace
