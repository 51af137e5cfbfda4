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

// The driver that all three share, with its kernel: iterations runs, eight
// ticks at the iterations j * iterations / 8 (j = 0 to 7), a termination
// poll before every kernel.
using Kernel = void (*)();
void run_cpu_test(int16_t iterations, Kernel kernel);

// The kernels (cpu_kernels.cpp) are the measured load and stay real,
// separate functions: every call of fib, every byte store and every flag
// store and test is carried out.
int16_t fib(int16_t n);
void fib_kernel();
void fill_kernel();
void sieve_kernel();

// The fill and the sieve on an array of the caller's: the very loops that
// the kernels run on their own local arrays, so that what they compute can
// be looked at. The sieve returns its count of primes.
void fill_bytes(uint8_t buffer[FILL_BYTES]);
int16_t sieve_flags(uint8_t flags[SIEVE_FLAGS]);
