#include "platform/line_input.h"

#include "platform/key_codes.h"

int edit_line(KeyboardPart& keys, ScreenPart& screen, char* line, int room) {
    int length = 0;
    for (;;) {
        int key = keys.read_key();
        if (key == KEY_SPECIAL) {
            keys.read_key(); // the scan code of a special key
            continue;
        }
        if (key == KEY_ENTER || key == KEY_CTRL_C) break;
        if (key == KEY_BACKSPACE) {
            if (length > 0) {
                --length;
                screen.put_char(BACKSPACE);
                screen.put_char(' ');
                screen.put_char(BACKSPACE);
            }
            continue;
        }
        if (key < 0x20) continue;
        if (length >= room - 1) {
            screen.put_char(BELL);
            continue;
        }
        line[length++] = static_cast<char>(key);
        screen.put_char(static_cast<uint8_t>(key));
    }
    line[length] = '\0';
    screen.put_char(CARRIAGE_RETURN);
    screen.put_char(LINE_FEED);
    return length;
}
