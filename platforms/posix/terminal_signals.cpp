#include "posix/terminal_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "platform/break_latch.h"
#include "posix/posix_files.h"

namespace {

constexpr int INPUT_FD = 0;
constexpr int OUTPUT_FD = 1;

struct termios saved_modes;
bool have_saved_modes = false;           // stdin is a terminal and its modes are saved
std::atomic<bool> raw_mode_on{false};    // the terminal is in our raw mode
std::atomic<bool> screen_touched{false}; // the terminal shows our screen and hidden cursor
std::atomic<bool> running{false};        // between start and exit
std::atomic<bool> redraw_wanted{false};
std::atomic<bool> size_changed{false};
BreakLatch break_latch;

// Two buffers: the main flow writes the spare one and then switches, so a
// handler never sees a half-written text.
char leave_text[2][LEAVE_ROOM];
size_t leave_length[2];
std::atomic<int> leave_current{0};

// A crash from running out of stack needs a stack of its own to clean up on.
constexpr size_t HANDLER_STACK_BYTES = 64 * 1024;
alignas(16) char handler_stack[HANDLER_STACK_BYTES];

void enter_raw_mode() {
    if (!have_saved_modes) return;
    struct termios raw = saved_modes;
    raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~OPOST;
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN); // ISIG stays: Ctrl-C raises SIGINT
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(INPUT_FD, TCSADRAIN, &raw) == 0) raw_mode_on.store(true);
}

// No restart: a blocking wait for a key returns to look at the news.
void set_signal(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// Ends the process by the signal's default action (a core dump where that is
// the default), so the parent sees how it died.
void die_by(int sig) {
    set_signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void on_ending_signal(int sig) {
    posix_delete_open_files();
    restore_terminal();
    die_by(sig);
}

static_assert(SIGINT == SIGNAL_INTERRUPT, "the break hook receives the signal's own number");

void on_interrupt(int sig) {
    if (!break_latch_has_hook(break_latch)) on_ending_signal(sig); // too early to wind down
    int saved_errno = errno;
    deliver_break();
    errno = saved_errno;
}

void on_continue(int) {
    int saved_errno = errno;
    if (running.load() && have_saved_modes && tcgetpgrp(INPUT_FD) == getpgrp()) {
        enter_raw_mode();
        redraw_wanted.store(true);
    }
    errno = saved_errno;
}

void on_stop(int sig) {
    int saved_errno = errno;
    restore_terminal();
    set_signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig); // stops here until continued
    set_signal(sig, on_stop);
    on_continue(SIGCONT);
    errno = saved_errno;
}

void on_resize(int) {
    size_changed.store(true);
}

void restore_at_exit() {
    restore_terminal();
}

void use_handler_stack() {
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = handler_stack;
    stack.ss_size = sizeof handler_stack;
    sigaltstack(&stack, nullptr);
}

void install_signal_handlers() {
    use_handler_stack();
    set_signal(SIGINT, on_interrupt);
    for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i)
        set_signal(ENDING_SIGNALS[i], on_ending_signal, SA_ONSTACK);
    set_signal(SIGTSTP, on_stop);
    set_signal(SIGCONT, on_continue);
    set_signal(SIGWINCH, on_resize);
    // A file-size limit gives a short write instead of a kill; a vanished
    // reader of the output is no reason to die either.
    set_signal(SIGXFSZ, SIG_IGN);
    set_signal(SIGPIPE, SIG_IGN);
}

} // namespace

// Every catchable signal whose default action ends the process, the crash
// signals among them (a real crash too: the handler's calls are all
// async-signal-safe). SIGINT is the break and SIGXFSZ and SIGPIPE are
// ignored, so they are not in the list.
const int ENDING_SIGNALS[] = {
    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,
    SIGSYS,  SIGTRAP, SIGIO,   SIGSTKFLT, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT,
};
const int ENDING_SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

void start_terminal_signals() {
    if (isatty(INPUT_FD) && tcgetattr(INPUT_FD, &saved_modes) == 0) have_saved_modes = true;
    running.store(true);
    install_signal_handlers();
    std::atexit(restore_at_exit);
    enter_raw_mode();
}

void stop_terminal_signals() {
    running.store(false);
}

void write_fully(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // the terminal is gone; nothing more can be shown
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// A CAN first ends any control sequence that the interrupted main flow left
// half-written.
void restore_terminal() {
    if (screen_touched.exchange(false)) {
        int i = leave_current.load();
        write_fully(OUTPUT_FD, "\x18", 1);
        write_fully(OUTPUT_FD, leave_text[i], leave_length[i]);
    }
    if (raw_mode_on.exchange(false)) tcsetattr(INPUT_FD, TCSADRAIN, &saved_modes);
}

void note_screen_shown() {
    screen_touched.store(true);
}

void set_leave_text(const char* text, size_t length) {
    if (length > LEAVE_ROOM) length = LEAVE_ROOM;
    int spare = 1 - leave_current.load();
    std::memcpy(leave_text[spare], text, length);
    leave_length[spare] = length;
    leave_current.store(spare);
}

void set_break_hook(BreakHandler hook) {
    break_latch_set_hook(break_latch, hook);
}

// Once the break is delivered SIGINT is ignored as well: the latch would
// ignore a later one anyway, and so it does not even cut a wait short.
void deliver_break() {
    if (break_latch_deliver(break_latch)) set_signal(SIGINT, SIG_IGN);
}

bool take_redraw_request() {
    return redraw_wanted.exchange(false);
}

bool take_size_change() {
    return size_changed.exchange(false);
}

bool terminal_news_pending() {
    return redraw_wanted.load() || size_changed.load();
}
