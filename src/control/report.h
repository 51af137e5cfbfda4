// The ranked results table.
#pragma once

#include <cstdint>

struct ResultRow {
    int16_t rank;
    const char* name;
    double cpu;
    double sequential;
    double random;
};

inline constexpr int BAR_CELLS = 27;

extern ResultRow reference_table[7];

void print_report();
// The table as a fresh run starts with it, for a process that runs the
// program more than once (the tests).
void reset_report();
// Writes the 27-cell bar for a CPU index and its NUL into bar. Any index
// gives a bar: a huge or infinite one a full field of blocks, a negative one
// no full blocks, and one that is not a number no blocks at all.
void build_bar(double cpu, bool this_system, char bar[BAR_CELLS + 1]);
