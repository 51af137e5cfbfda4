// The program's spine: the introduction, the name, and the pass loop.
#pragma once

extern const char version_text[];

[[noreturn]] void run_program(int argc, char** argv);
