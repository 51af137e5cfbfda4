// The program's spine: the pass loop, the one routine for single-key answers
// and the one orderly way out.
#pragma once

#include <cstdint>

// "?:$DEMO$$$.$$$": its first character is the mode byte, the chosen drive
// letter or a space for CPU tests only.
extern char test_file_path[15];
extern const char version_text[];

[[noreturn]] void run_program(int argc, char** argv);
int ask_key();
[[noreturn]] void quit_program(int code);
