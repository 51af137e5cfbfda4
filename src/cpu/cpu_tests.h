// The three fixed-point CPU tests: each driver runs its kernel a fixed
// number of times, polls for a termination before every kernel and draws
// eight blocks of the percent-complete bar.
#pragma once

#include <cstdint>

inline constexpr int16_t FIB_ITERATIONS = 12;
inline constexpr int16_t FILL_ITERATIONS = 410;
inline constexpr int16_t SIEVE_ITERATIONS = 76;

inline constexpr int16_t FIB_ARGUMENT = 24;
// The fill buffer's size; the sieve's flag array has one entry more.
inline constexpr int16_t SIEVE_SIZE = 8190;
inline constexpr int FILL_BYTES = SIEVE_SIZE;
inline constexpr int SIEVE_FLAGS = SIEVE_SIZE + 1;

void run_fib_test();
void run_fill_test();
void run_sieve_test();

// The kernels are the measured load and stay real, separate functions: every
// call of fib, every byte store and every flag store and test is carried out.
int16_t fib(int16_t n);
void fib_kernel();
void fill_kernel();
void sieve_kernel();

// Draws one full block of the percent-complete bar at the cursor.
void progress_tick();

// --- Observation for the tests -------------------------------------------
// Kernel calls made by the drivers since program start; each driver counts
// a call once it has returned.
extern long cpu_kernel_runs;

// When set, a kernel copies what it built here after its work is complete,
// so the copy lies outside the measured work. Both stay null in the program.
struct SieveResult {
    uint8_t flags[SIEVE_FLAGS];
    int16_t count;
};
extern uint8_t* fill_result;
extern SieveResult* sieve_result;
