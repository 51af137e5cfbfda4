#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/posix/key_input.h"

namespace {

int breaks = 0;
void count_break() {
    ++breaks;
}

int waits = 0;
void count_wait(void*) {
    ++waits;
}

// Keys arrive through a pipe, as from a terminal or a redirected stdin.
struct PipeInput : ::testing::Test {
    int fds[2] = {-1, -1};
    KeyInput in;
    void SetUp() override {
        ASSERT_EQ(pipe(fds), 0);
        breaks = 0;
        waits = 0;
        key_input_init(in, fds[0], count_break, count_wait, nullptr);
    }
    void TearDown() override {
        if (fds[0] >= 0) close(fds[0]);
        end_input();
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void end_input() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    std::vector<int> read_keys(int n) {
        std::vector<int> keys;
        for (int i = 0; i < n; ++i) keys.push_back(key_input_read(in));
        return keys;
    }
    // Waits (without a time limit on the result) until a key is reported.
    bool wait_for_key() {
        for (int i = 0; i < 200; ++i) {
            if (key_input_waiting(in)) return true;
            key_input_idle(in, 50);
        }
        return false;
    }
};

TEST_F(PipeInput, KeysComeOutDecodedAndInOrder) {
    type("ab\x1b[A\r\x7f");
    EXPECT_EQ(read_keys(6), (std::vector<int>{'a', 'b', 0, 0x48, 0x0D, 0x08}));
    EXPECT_EQ(breaks, 0);
}

TEST_F(PipeInput, AskingWhetherAKeyWaitsLeavesItQueued) {
    type("x");
    ASSERT_TRUE(wait_for_key());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(key_input_waiting(in));
    EXPECT_EQ(key_input_read(in), 'x');
    EXPECT_FALSE(key_input_waiting(in));
    EXPECT_EQ(breaks, 0);
}

// End of input reads as Ctrl-C, but only after the keys typed before it.
TEST_F(PipeInput, EndOfInputBreaksOnceAfterTheQueuedKeys) {
    type("N\r");
    end_input();
    EXPECT_EQ(read_keys(2), (std::vector<int>{'N', 0x0D}));
    EXPECT_EQ(breaks, 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(key_input_waiting(in));
        EXPECT_EQ(key_input_read(in), 0x03);
        key_input_idle(in, 50); // returns at once
    }
    EXPECT_EQ(breaks, 1);
}

TEST_F(PipeInput, EscapeAtTheEndOfInputIsTheEscKey) {
    type("\x1b");
    end_input();
    EXPECT_EQ(read_keys(2), (std::vector<int>{0x1B, 0x03}));
}

TEST_F(PipeInput, LoneEscapeBecomesTheEscKeyAfterItsPause) {
    type("\x1b");
    EXPECT_EQ(key_input_read(in), 0x1B); // returns once no sequence follows
    type("z");
    EXPECT_EQ(key_input_read(in), 'z');
    EXPECT_EQ(breaks, 0);
}

TEST_F(PipeInput, TheScreenIsBroughtUpToDateBeforeAWait) {
    type("q");
    EXPECT_EQ(key_input_read(in), 'q');
    EXPECT_GE(waits, 1);
}

TEST(KeyInput, ClosedDescriptorIsDeadInputNotAHang) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    breaks = 0;
    KeyInput in;
    key_input_init(in, fds[0], count_break);
    EXPECT_EQ(key_input_read(in), 0x03);
    EXPECT_TRUE(key_input_waiting(in));
    EXPECT_EQ(breaks, 1);
}

TEST(KeyInput, NullDeviceIsEndOfInput) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    breaks = 0;
    KeyInput in;
    key_input_init(in, fd, count_break);
    EXPECT_EQ(key_input_read(in), 0x03);
    EXPECT_EQ(key_input_read(in), 0x03);
    EXPECT_EQ(breaks, 1);
    close(fd);
}

} // namespace
