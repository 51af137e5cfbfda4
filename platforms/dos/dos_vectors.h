// The interrupt vectors that the program points at routines of its own (the
// break and critical-error routines). They are never put back by the
// program: DOS restores int 22h to 24h from the PSP (offsets 0Ah to 15h)
// whenever a program ends, inside the termination, where no Ctrl-C can
// reach another handler; putting them back with function 25h on the way out
// would give a Ctrl-C typed then to the shell's handler, which ends the
// program with code 0.
#pragma once

#include <cstdint>

// Points vector number at routine, in the program's code segment.
void hook_vector(uint8_t number, void (*routine)());
