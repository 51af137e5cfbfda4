#include "console/screen_platform.h"

namespace {
constexpr int KEY_CTRL_C = 0x03;
constexpr int KEY_BACKSPACE = 0x08;
constexpr int KEY_ENTER = 0x0D;
constexpr int KEY_BELL = 0x07;
} // namespace

// DOS buffered input: typed characters echo at the cursor, backspace takes
// back the last one, Enter ends the line. A full line rings the bell for each
// further character. Ctrl-C (which a dead input also reads as) ends the line
// as Enter does; special keys and other control keys are ignored.
int ScreenPlatform::read_line(char* line, int room) {
    int length = 0;
    for (;;) {
        int key = read_key();
        if (key == 0) {
            read_key(); // the scan code of a special key
            continue;
        }
        if (key == KEY_ENTER || key == KEY_CTRL_C) break;
        if (key == KEY_BACKSPACE) {
            if (length > 0) {
                --length;
                put_char(KEY_BACKSPACE);
                put_char(' ');
                put_char(KEY_BACKSPACE);
            }
            continue;
        }
        if (key < 0x20) continue;
        if (length >= room - 1) {
            put_char(KEY_BELL);
            continue;
        }
        line[length++] = static_cast<char>(key);
        put_char(static_cast<uint8_t>(key));
    }
    line[length] = '\0';
    put_char('\r');
    put_char('\n');
    return length;
}
