#include "console/posix/posix_platform.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "console/posix/cp437.h"
#include "console/posix/key_input.h"
#include "console/posix/posix_file_platform.h"
#include "console/posix/presenter.h"

namespace {

constexpr int INPUT_FD = 0;
constexpr int OUTPUT_FD = 1;
constexpr int ERROR_FD = 2;
// The longest wait of idle(): it returns earlier on input or a signal.
constexpr int IDLE_WAIT_MS = 50;
// While the program works, it asks for the key status thousands of times a
// second and moves the bar in between. Changes are sent at those queries at
// most once a display frame: faster updates cannot be seen, and a write to
// the terminal for each tick would cost the CPU tests a measurable share of
// their time. Every wait for a key, error text and exit sends at once.
constexpr int64_t FRAME_NS = 16'000'000;

// ---- State shared with the signal handlers ---------------------------------
// Handlers touch only these, and only through async-signal-safe calls.

struct termios saved_modes;
bool have_saved_modes = false;           // stdin is a terminal and its modes are saved
std::atomic<bool> raw_mode_on{false};    // the terminal is in our raw mode
std::atomic<bool> screen_touched{false}; // the terminal shows our screen and hidden cursor
std::atomic<bool> running{false};        // between start and exit
std::atomic<bool> redraw_wanted{false};
std::atomic<bool> size_changed{false};
std::atomic<bool> break_used{false};
std::atomic<BreakHandler> break_hook{nullptr};

// What puts the terminal back to normal video with the cursor on the line
// after the program's output. The main flow prepares it in the spare buffer
// and then switches, so a handler always finds a whole one.
constexpr int LEAVE_ROOM = 64;
char leave_text[2][LEAVE_ROOM];
size_t leave_length[2];
std::atomic<int> leave_current{0};

void write_all(int fd, const char* data, size_t length) {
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

void set_leave_text(const char* text, size_t length) {
    int spare = 1 - leave_current.load();
    std::memcpy(leave_text[spare], text, length);
    leave_length[spare] = length;
    leave_current.store(spare);
}

// Safe in a signal handler. A CAN first ends any control sequence that the
// interrupted main flow left half-written.
void restore_terminal() {
    if (screen_touched.exchange(false)) {
        int i = leave_current.load();
        write_all(OUTPUT_FD, "\x18", 1);
        write_all(OUTPUT_FD, leave_text[i], leave_length[i]);
    }
    if (raw_mode_on.exchange(false)) tcsetattr(INPUT_FD, TCSADRAIN, &saved_modes);
}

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

void set_signal(int sig, void (*handler)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: a blocking wait for a key returns to look at the news
    sigaction(sig, &sa, nullptr);
}

// Ends the process by the signal's default action, so the parent sees how
// it died.
void die_by(int sig) {
    set_signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void on_terminate(int sig) {
    posix_delete_open_files();
    restore_terminal();
    die_by(sig);
}

void on_crash(int sig) {
    restore_terminal();
    die_by(sig);
}

// The break hook runs once; every later break is ignored.
void deliver_break() {
    if (break_used.exchange(true)) return;
    set_signal(SIGINT, SIG_IGN);
    BreakHandler hook = break_hook.load();
    if (hook != nullptr) hook(SIGINT);
}

void on_interrupt(int sig) {
    if (break_hook.load() == nullptr) on_terminate(sig); // too early for the program to wind down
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

void install_signal_handlers() {
    set_signal(SIGINT, on_interrupt);
    for (int sig : {SIGTERM, SIGHUP}) set_signal(sig, on_terminate);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) set_signal(sig, on_crash);
    set_signal(SIGTSTP, on_stop);
    set_signal(SIGCONT, on_continue);
    set_signal(SIGWINCH, on_resize);
    // A file-size limit gives a short write instead of a kill; a vanished
    // reader of the output is no reason to die either.
    set_signal(SIGXFSZ, SIG_IGN);
    set_signal(SIGPIPE, SIG_IGN);
}

bool locale_is_utf8() {
    const char* previous = std::setlocale(LC_CTYPE, "");
    bool utf8 = previous != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, "C"); // the program itself formats in the C locale
    return utf8;
}

bool same_terminal(int a, int b) {
    if (!isatty(a) || !isatty(b)) return false;
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

class PosixPlatform : public PosixFilePlatform {
  public:
    PosixPlatform(bool monochrome, bool utf8);

    void flush();

    void write_error(const char* bytes, size_t count) override;
    int read_key() override;
    bool key_waiting() override;
    void idle() override;
    ClockReading read_clock() override;

    void set_break_checking(bool) override {} // a signal arrives at any point anyway
    void set_break_handler(BreakHandler handler) override { break_hook.store(handler); }
    [[noreturn]] void exit(int code) override;

  private:
    void flush_if_changed();
    void flush_if_frame_due();
    void prepare_leave_text();
    void dump_screen_text();
    static void flush_before_wait(void* self) {
        static_cast<PosixPlatform*>(self)->flush_if_changed();
    }

    bool present_;          // stdout is a terminal that shows the screen
    bool errors_on_screen_; // the error stream is that same terminal
    Presenter presenter_;
    uint32_t presented_changes_;
    int64_t last_flush_ns_ = 0;
    KeyInput keys_;
    char last_error_byte_ = 0;
};

PosixPlatform::PosixPlatform(bool monochrome, bool utf8)
    : PosixFilePlatform(monochrome), present_(isatty(OUTPUT_FD)),
      errors_on_screen_(same_terminal(OUTPUT_FD, ERROR_FD)) {
    int rows = SCREEN_ROWS, cols = SCREEN_COLS;
    struct winsize ws;
    if (present_ && ioctl(OUTPUT_FD, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    presenter_init(presenter_, rows, cols, utf8);
    presented_changes_ = video_.changes - 1; // the first flush clears the terminal
    key_input_init(keys_, INPUT_FD, deliver_break, flush_before_wait, this);
    const char* normal = "\x1b[0m\x1b[?25h\x1b[?7h";
    set_leave_text(normal, std::strlen(normal));
}

void PosixPlatform::prepare_leave_text() {
    int row = presenter_exit_row(presenter_, video_);
    char text[LEAVE_ROOM];
    int n;
    if (row >= presenter_.term_rows)
        n = std::snprintf(text, sizeof text, "\x1b[0m\x1b[?25h\x1b[?7h\x1b[%d;1H\r\n",
                          presenter_.term_rows);
    else
        n = std::snprintf(text, sizeof text, "\x1b[0m\x1b[?25h\x1b[?7h\x1b[%d;1H", row + 1);
    set_leave_text(text, static_cast<size_t>(n));
}

void PosixPlatform::flush() {
    if (!present_) {
        presented_changes_ = video_.changes; // shown once, as text, at the end
        return;
    }
    if (size_changed.exchange(false)) {
        struct winsize ws;
        if (ioctl(OUTPUT_FD, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            presenter_resize(presenter_, ws.ws_row, ws.ws_col);
        else
            presenter_invalidate(presenter_);
    }
    if (redraw_wanted.exchange(false)) presenter_invalidate(presenter_);
    presenter_frame(presenter_, video_);
    presented_changes_ = video_.changes;
    last_flush_ns_ = coarse_now_ns();
    if (presenter_.out.empty()) return;
    screen_touched.store(true);
    write_all(OUTPUT_FD, presenter_.out.data(), presenter_.out.size());
    prepare_leave_text();
}

// Cheap enough for every key-status query: two loads and a compare when
// nothing changed.
void PosixPlatform::flush_if_changed() {
    if (video_.changes != presented_changes_ || size_changed.load() || redraw_wanted.load())
        flush();
}

void PosixPlatform::flush_if_frame_due() {
    if (coarse_now_ns() - last_flush_ns_ >= FRAME_NS) flush_if_changed();
}

bool PosixPlatform::key_waiting() {
    flush_if_frame_due();
    return key_input_waiting(keys_);
}

void PosixPlatform::idle() {
    key_input_idle(keys_, IDLE_WAIT_MS);
}

int PosixPlatform::read_key() {
    return key_input_read(keys_);
}

void PosixPlatform::write_error(const char* bytes, size_t count) {
    if (errors_on_screen_) {
        for (size_t i = 0; i < count; ++i) put_char(static_cast<uint8_t>(bytes[i]));
        flush_if_changed();
        return;
    }
    flush_if_changed();
    // The caller sends CR LF already; a bare LF gets its CR here.
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n' && (i > 0 ? bytes[i - 1] : last_error_byte_) != '\r') {
            write_all(ERROR_FD, bytes + start, i - start);
            write_all(ERROR_FD, "\r", 1);
            start = i;
        }
    }
    write_all(ERROR_FD, bytes + start, count - start);
    if (count > 0) last_error_byte_ = bytes[count - 1];
}

ClockReading PosixPlatform::read_clock() {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    struct tm local;
    localtime_r(&t.tv_sec, &local);
    return ClockReading{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                        static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                        static_cast<uint8_t>(t.tv_nsec / 10'000'000)};
}

// Without a terminal to show it on, the final screen goes out as plain text,
// trailing blanks and blank rows cut, so that a log of the run stays readable.
void PosixPlatform::dump_screen_text() {
    int last = -1;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c)
            if (video_.cells[r][c].ch != ' ') last = r;
    std::string text;
    for (int r = 0; r <= last; ++r) {
        int end = SCREEN_COLS;
        while (end > 0 && video_.cells[r][end - 1].ch == ' ') --end;
        for (int c = 0; c < end; ++c) {
            uint8_t ch = video_.cells[r][c].ch;
            if (presenter_.utf8) {
                char bytes[4];
                text.append(bytes, cp437_utf8(ch, bytes));
            } else {
                text += cp437_ascii(ch);
            }
        }
        text += '\n';
    }
    write_all(OUTPUT_FD, text.data(), text.size());
}

void PosixPlatform::exit(int code) {
    if (present_)
        flush();
    else
        dump_screen_text();
    running.store(false);
    restore_terminal();
    std::exit(code);
}

} // namespace

bool terminal_is_colourless(const char* no_color, const char* term) {
    if (no_color != nullptr && no_color[0] != '\0') return true;
    if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0) return true;
    if (std::strncmp(term, "vt", 2) == 0) return true;
    size_t n = std::strlen(term);
    auto ends_with = [&](const char* tail) {
        size_t t = std::strlen(tail);
        return n >= t && std::strcmp(term + n - t, tail) == 0;
    };
    return ends_with("-mono") || ends_with("-m");
}

Platform& start_posix_platform() {
    static PosixPlatform the_platform(
        terminal_is_colourless(std::getenv("NO_COLOR"), std::getenv("TERM")), locale_is_utf8());
    if (isatty(INPUT_FD) && tcgetattr(INPUT_FD, &saved_modes) == 0) have_saved_modes = true;
    running.store(true);
    install_signal_handlers();
    std::atexit(restore_at_exit);
    enter_raw_mode();
    the_platform.flush();
    return the_platform;
}
