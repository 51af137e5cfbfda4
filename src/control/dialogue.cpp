#include "control/dialogue.h"

#include "console/break_handling.h"
#include "console/console_io.h"
#include "console/screen.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

// The termination is looked for again after the read, so that a break that
// lands between the wait and the read cannot let a key through.
int ask_key() {
    Platform& p = platform();
    while (!check_termination() && p.keyboard->key_waiting()) {
        if (p.keyboard->read_key() == KEY_CTRL_C) quit_program(2);
    }
    while (!check_termination() && !p.keyboard->key_waiting()) p.keyboard->idle();
    int key = 0;
    if (!check_termination()) {
        key = p.keyboard->read_key();
        if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
        if (key == KEY_CTRL_C) quit_program(2);
    }
    if (check_termination()) quit_program(2);
    return key;
}

void quit_program(int code) {
    clear_screen();
    console_printf("%*sUse ``cls'' to clear the screen.\n", 22, "");
    platform().exit(code);
}
