// Every signal that ends the program, sent while the test file is open, and
// a real crash: the process dies by that same signal and leaves no file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix/posix_files.h"
#include "posix/terminal_signals.h"

namespace {

std::string make_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                          "/quorvalen-signals-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

enum class Ending { Sent, Crash };

// Forks a child that opens the test file on drive T, sets up the terminal's
// signal handling as the program does and then either waits for the signal
// or crashes. Returns the child's wait status.
int status_of_child(int sig, Ending ending, const std::string& directory) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        struct rlimit no_core {
            0, 0
        };
        setrlimit(RLIMIT_CORE, &no_core);
        setenv("QUORVALEN_DRIVE_T", directory.c_str(), 1);
        if (posix_create_file("T:$DEMO$$$.$$$", false) == NO_FILE) _exit(90);
        start_terminal_signals();
        if (ending == Ending::Crash) {
            // An address in the unmapped first page (not null, which the
            // undefined-behaviour checks of a sanitizer build would stop at).
            volatile uintptr_t unmapped = 64;
            *reinterpret_cast<volatile int*>(unmapped) = 1;
        }
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(91);
        for (;;) pause();
    }
    close(ready[1]);
    char byte;
    if (ending == Ending::Sent && read(ready[0], &byte, 1) == 1) kill(child, sig);
    close(ready[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, DeletesTheTestFileAndDiesByTheSameSignal) {
    const std::string directory = make_directory();
    ASSERT_FALSE(directory.empty());
    const int status = status_of_child(GetParam(), Ending::Sent, directory);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam()) << strsignal(WTERMSIG(status));
    EXPECT_FALSE(exists(directory + "/$DEMO$$$.$$$"));
    rmdir(directory.c_str());
}

INSTANTIATE_TEST_SUITE_P(All, EndingSignal,
                         ::testing::ValuesIn(ENDING_SIGNALS, ENDING_SIGNALS + ENDING_SIGNAL_COUNT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// The signals that the old handling left out are in the list.
TEST(EndingSignals, IncludeEverySignalWhoseDefaultEndsTheProcess) {
    const int expected[] = {SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                            SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGSYS,  SIGTRAP,
                            SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};
    for (int sig : expected) {
        bool listed = false;
        for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i) listed = listed || ENDING_SIGNALS[i] == sig;
        EXPECT_TRUE(listed) << strsignal(sig);
    }
}

TEST(EndingSignals, ARealCrashDeletesTheTestFileToo) {
    const std::string directory = make_directory();
    ASSERT_FALSE(directory.empty());
    const int status = status_of_child(SIGSEGV, Ending::Crash, directory);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(exists(directory + "/$DEMO$$$.$$$"));
    rmdir(directory.c_str());
}

} // namespace
