// DOS-style buffered line input over a keyboard and a screen, for the
// platforms whose keyboard has no line editing of its own.
#pragma once

#include "platform/platform.h"

// Typed characters echo at the cursor, backspace takes back the last one,
// Enter ends the line. A full line rings the bell for each further
// character. Ctrl-C (which a dead input also reads as) ends the line as
// Enter does; special keys and other control keys are ignored. Reads at most
// room - 1 characters into line (NUL-terminated), then moves the cursor to
// the start of the next line; returns the length.
int edit_line(KeyboardPart& keys, ScreenPart& screen, char* line, int room);
