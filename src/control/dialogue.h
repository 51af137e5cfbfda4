// The one routine for single-key answers and the one orderly way out, used
// by every question of the program.
#pragma once

// Discards type-ahead, waits for a key and returns it, "a" to "z" as "A" to
// "Z", not echoed. A special key returns 0; its scan code is discarded as
// type-ahead by the next call. Ctrl-C or a pending termination ends the
// program with code 2.
int ask_key();
// Blanks the text area, prints the hint to clear the screen and ends the
// program with the code.
[[noreturn]] void quit_program(int code);
