// The interrupt vectors that the program points at routines of its own (the
// break and critical-error routines), with DOS's own vectors kept to be put
// back on the way out.
#pragma once

#include <cstdint>

// Points vector number at routine, in the program's code segment; the
// first time for a number, DOS's vector is kept.
void hook_vector(uint8_t number, void (*routine)());
// Puts back every vector that hook_vector changed.
void restore_vectors();
