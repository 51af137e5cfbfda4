#include "posix/size_notice.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

#include "platform/key_codes.h"
#include "platform/video_model.h"
#include "posix/terminal_signals.h"

bool terminal_too_small(int rows, int cols) {
    return (rows > 0 && rows < SCREEN_ROWS) || (cols > 0 && cols < SCREEN_COLS);
}

std::string size_notice_text(int rows, int cols) {
    return "Quorvalen needs a terminal of " + std::to_string(SCREEN_COLS) + " columns and " +
           std::to_string(SCREEN_ROWS) + " rows; this one has " + std::to_string(cols) + " x " +
           std::to_string(rows) +
           ".\r\n"
           "Enlarge the window and press a key to go on, or go on at this size with\r\n"
           "the screen cut off. Q or Ctrl-C quits.\r\n";
}

// A function key sends several bytes at once; one read takes them all, so
// that none of them is left over as a key for the program.
bool size_notice_go_on(int in, int out, int rows, int cols) {
    std::string text = size_notice_text(rows, cols);
    write_fully(out, text.data(), text.size());
    uint8_t bytes[64];
    for (;;) {
        ssize_t n = ::read(in, bytes, sizeof bytes);
        if (n > 0) return bytes[0] != 'q' && bytes[0] != 'Q' && bytes[0] != KEY_CTRL_C;
        if (n < 0 && errno == EINTR) continue; // a size change, say: the key is still to come
        return true;                           // no more input: the program finds that out itself
    }
}
