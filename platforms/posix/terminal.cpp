#include "posix/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/line_input.h"
#include "posix/terminal_signals.h"

namespace {

// The longest wait of idle(): it returns earlier on input or a signal.
constexpr int IDLE_WAIT_MS = 50;
// While the program works, it asks for the key status thousands of times a
// second and moves the bar in between. Changes are sent at those queries at
// most once a display frame: faster updates cannot be seen, and a write to
// the terminal for each tick would cost the CPU tests a measurable share of
// their time. Every wait for a key, error text and exit sends at once.
constexpr int64_t FRAME_NS = 16'000'000;

bool same_terminal(int a, int b) {
    if (!isatty(a) || !isatty(b)) return false;
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

} // namespace

Terminal::Terminal(ModelScreen& screen, bool utf8, TerminalFds fds, void (*deliver_break)())
    : screen_(screen), video_(screen.video), fds_(fds), deliver_break_(deliver_break),
      present_(isatty(fds.output)), errors_on_screen_(same_terminal(fds.output, fds.error)) {
    int rows = SCREEN_ROWS, cols = SCREEN_COLS;
    struct winsize ws;
    if (present_ && ioctl(fds.output, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    presenter_init(presenter_, rows, cols, utf8);
    presented_changes_ = video_.changes - 1; // the first flush clears the terminal
    key_input_init(keys_, fds.input);
    const char* normal = "\x1b[0m\x1b[?25h\x1b[?7h";
    set_leave_text(normal, std::strlen(normal));
}

void Terminal::prepare_leave_text() {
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

void Terminal::flush() {
    if (!present_) {
        presented_changes_ = video_.changes; // shown once, as text, at the end
        return;
    }
    if (take_size_change()) {
        struct winsize ws;
        if (ioctl(fds_.output, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            presenter_resize(presenter_, ws.ws_row, ws.ws_col);
        else
            presenter_invalidate(presenter_);
    }
    if (take_redraw_request()) presenter_invalidate(presenter_);
    presenter_frame(presenter_, video_);
    presented_changes_ = video_.changes;
    last_flush_ns_ = coarse_now_ns();
    if (presenter_.out.empty()) return;
    note_screen_shown();
    write_fully(fds_.output, presenter_.out.data(), presenter_.out.size());
    prepare_leave_text();
}

// Cheap enough for every key-status query: two loads and a compare when
// nothing changed.
void Terminal::flush_if_changed() {
    if (video_.changes != presented_changes_ || terminal_news_pending()) flush();
}

void Terminal::flush_if_frame_due() {
    if (coarse_now_ns() - last_flush_ns_ >= FRAME_NS) flush_if_changed();
}

// A Ctrl-C that comes as a byte (input from a pipe, or a terminal whose
// interrupt key is another) is a break when the key status is asked, as the
// PC's key-status call hands it to the break interrupt: the tests wind down
// instead of running on with a Ctrl-C queued. The end of input is a break
// too, once the keys before it are used up; the read then gives Ctrl-C.
bool Terminal::key_waiting() {
    flush_if_frame_due();
    uint8_t code;
    while (key_input_waiting(keys_)) {
        if (key_input_peek(keys_, code) && code != KEY_CTRL_C) return true;
        key_input_take(keys_, code);
        deliver_break_();
    }
    if (!key_input_ended(keys_)) return false;
    deliver_end_of_input();
    return true;
}

// The end of input stands for one Ctrl-C, handed on once.
void Terminal::deliver_end_of_input() {
    if (end_delivered_) return;
    end_delivered_ = true;
    deliver_break_();
}

void Terminal::idle() {
    if (key_input_waiting(keys_) || key_input_ended(keys_)) return;
    flush_if_changed();
    key_input_wait(keys_, IDLE_WAIT_MS);
}

// A break during the wait runs the break hook and the wait goes on, as the
// PC's key read does.
int Terminal::read_key() {
    for (;;) {
        uint8_t code;
        if (key_input_take(keys_, code)) return code;
        if (key_input_ended(keys_)) {
            deliver_end_of_input();
            return KEY_CTRL_C;
        }
        flush_if_changed();
        key_input_wait(keys_, -1);
    }
}

int Terminal::read_line(char* line, int room) {
    return edit_line(*this, screen_, line, room);
}

void Terminal::write_error(const char* bytes, size_t count) {
    if (errors_on_screen_) {
        for (size_t i = 0; i < count; ++i) screen_.put_char(static_cast<uint8_t>(bytes[i]));
        flush_if_changed();
        return;
    }
    flush_if_changed();
    // The caller sends CR LF already; a bare LF gets its CR here.
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n' && (i > 0 ? bytes[i - 1] : last_error_byte_) != '\r') {
            write_fully(fds_.error, bytes + start, i - start);
            write_fully(fds_.error, "\r", 1);
            start = i;
        }
    }
    write_fully(fds_.error, bytes + start, count - start);
    if (count > 0) last_error_byte_ = bytes[count - 1];
}

ClockReading Terminal::read_clock() {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    struct tm local;
    localtime_r(&t.tv_sec, &local);
    return ClockReading{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                        static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                        static_cast<uint8_t>(t.tv_nsec / 10'000'000)};
}

void Terminal::set_break_handler(BreakHandler handler) {
    set_break_hook(handler);
}

// Without a terminal to show it on, the final screen goes out as plain text,
// trailing blanks and blank rows cut, so that a log of the run stays readable.
void Terminal::dump_screen_text() {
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
    write_fully(fds_.output, text.data(), text.size());
}

void Terminal::exit(int code) {
    if (present_)
        flush();
    else
        dump_screen_text();
    stop_terminal_signals();
    restore_terminal();
    std::exit(code);
}
