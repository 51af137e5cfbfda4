#include <cstdlib>
#include <emscripten.h>

#include "platform/key_codes.h"
#include "platform/line_input.h"
#include "web/web_imports.h"
#include "web/web_parts.h"

namespace {

// The worker takes the page's messages (the keys among them) only when the
// program lets it. While the tests run, the program asks for the key status
// before every unit of work; those queries let the messages in at most once
// a step of the 10 ms clock, so that a Ctrl-C arrives within a step and the
// kernels lose next to nothing to the browser.
constexpr double MESSAGE_STEP_MS = 10;
// The screen goes to the page at those queries at most once a display
// frame; every wait for a key sends it at once.
constexpr double FRAME_MS = 16;
// The longest wait of idle(): it returns earlier when the page sends a key.
constexpr int IDLE_WAIT_MS = 50;
constexpr int WAIT_FOR_EVER = -1;
// idle() and the wait of read_key() are the program's waits for a key.
constexpr bool WAITING_FOR_KEY = true;

} // namespace

// A screen already sent is sent again, unchanged, when it becomes the one
// at which the program waits for a key.
void WebConsole::present(bool waiting) {
    const bool changed = !presented_once_ || video_.changes != presented_changes_ ||
                         video_.bells != presented_bells_;
    if (!changed && (!waiting || presented_waiting_)) return;
    web_show_screen(&video_.cells[0][0], video_.cursor_row, video_.cursor_col, video_.mode,
                    static_cast<int>(video_.bells), waiting ? 1 : 0);
    presented_once_ = true;
    presented_waiting_ = waiting;
    presented_changes_ = video_.changes;
    presented_bells_ = video_.bells;
    last_present_ms_ = emscripten_get_now();
}

void WebConsole::present_when_due() {
    if (emscripten_get_now() - last_present_ms_ >= FRAME_MS) present(false);
}

void WebConsole::take_messages_when_due() {
    const double now = emscripten_get_now();
    if (now - last_messages_ms_ < MESSAGE_STEP_MS) return;
    web_yield();
    last_messages_ms_ = emscripten_get_now();
}

void WebConsole::deliver_break() {
    break_latch_deliver(break_latch_);
}

// A Ctrl-C (or Ctrl-Break) found waiting is a break, as the PC's key-status
// call hands it to the break interrupt; any other key stays queued.
bool WebConsole::key_waiting() {
    take_messages_when_due();
    present_when_due();
    while (web_key_count() > 0) {
        if (web_peek_key() != KEY_CTRL_C) return true;
        web_take_key();
        deliver_break();
    }
    return false;
}

void WebConsole::idle() {
    if (web_key_count() > 0) return;
    present(WAITING_FOR_KEY);
    web_wait_input(IDLE_WAIT_MS);
    last_messages_ms_ = emscripten_get_now();
}

// A break during the wait runs the break hook and the wait goes on, as the
// PC's key read does.
int WebConsole::read_key() {
    for (;;) {
        while (web_key_count() > 0) {
            const int code = web_take_key();
            if (code != KEY_CTRL_C) return code;
            deliver_break();
        }
        present(WAITING_FOR_KEY);
        web_wait_input(WAIT_FOR_EVER);
        last_messages_ms_ = emscripten_get_now();
    }
}

int WebConsole::read_line(char* line, int room) {
    return edit_line(*this, screen_, line, room);
}

// The page has one screen: the error stream shows on it, at the cursor, as
// the PC's console shows it. The caller sends CR LF.
void WebConsole::write_error(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) screen_.put_char(static_cast<uint8_t>(bytes[i]));
    present_when_due();
}

ClockReading WebConsole::read_clock() {
    const uint32_t t = static_cast<uint32_t>(web_clock());
    return ClockReading{static_cast<uint8_t>(t >> 24), static_cast<uint8_t>(t >> 16),
                        static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
}

void WebConsole::exit(int code) {
    present(false);
    web_close_all_files();
    web_end(code);
    std::abort(); // web_end never returns
}
