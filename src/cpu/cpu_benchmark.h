#pragma once

#include "cpu/timing.h"

extern double cpu_index;

// Milliseconds that each test takes on the reference machine, whose index
// is 1.0.
inline constexpr double FIB_REFERENCE_MS = 31060.0;
inline constexpr double FILL_REFERENCE_MS = 30500.0;
inline constexpr double SIEVE_REFERENCE_MS = 30120.0;

// Times the three CPU tests and leaves their index in cpu_index (0.0 when a
// termination came).
void run_cpu_benchmark();
// The index as a fresh run starts with it, for a process that runs the
// program more than once (the tests).
void reset_cpu_benchmark();

// The same with the three tests given, in the order fib, fill, sieve: the
// benchmark's logic apart from the work it times.
struct CpuTestRoutines {
    TestRoutine fib;
    TestRoutine fill;
    TestRoutine sieve;
};
void run_cpu_benchmark_of(const CpuTestRoutines& tests);
