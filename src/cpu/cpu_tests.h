// The three fixed-point CPU tests: each driver runs its kernel a fixed
// number of times, polls for a termination before every kernel and draws
// eight blocks of the percent-complete bar.
#pragma once

#include <cstdint>

void run_fib_test();
void run_fill_test();
void run_sieve_test();

int16_t fib(int16_t n);
void fib_kernel();
void fill_kernel();
void sieve_kernel();

// Draws one full block of the percent-complete bar at the cursor.
void progress_tick();
