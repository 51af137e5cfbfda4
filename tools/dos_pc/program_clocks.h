// The DOS build's own processor work, counted on the PC of our own: one pass
// of the program as an operator answers it (the CPU tests only, or with the
// disk tests on drive C), with the CPU tests' drivers and kernels and the
// disk phases watched (cpu_watch.h), so that their clocks on every PC model
// of clocks8086.h can be read. DOS and the BIOS are host code here and take
// no clocks: a disk phase's clocks are its own work between its DOS calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cpu/cpu_benchmark.h"
#include "cpu/cpu_tests.h"
#include "disk/disk_benchmark.h"
#include "x86/clocks8086.h"

inline constexpr int CPU_TESTS = 3;
inline constexpr int DISK_PHASES = 5;
inline constexpr const char* CPU_TEST_NAMES[CPU_TESTS] = {"Fibonacci", "Buffer fill", "Sieve"};
// How many times each driver runs its kernel, in the same order.
inline constexpr int16_t CPU_TEST_ITERATIONS[CPU_TESTS] = {FIB_ITERATIONS, FILL_ITERATIONS,
                                                           SIEVE_ITERATIONS};
// Their times on the reference machine.
inline constexpr double CPU_TEST_REFERENCE_MS[CPU_TESTS] = {FIB_REFERENCE_MS, FILL_REFERENCE_MS,
                                                            SIEVE_REFERENCE_MS};
inline constexpr const char* DISK_PHASE_NAMES[DISK_PHASES] = {
    "file write", "sector write", "file read", "sector read", "random read"};
// The disk tests' times on the reference machine, in the same order.
inline constexpr double PHASE_REFERENCE_MS[DISK_PHASES] = {
    FILE_WRITE_REFERENCE_MS, SECTOR_WRITE_REFERENCE_MS, FILE_READ_REFERENCE_MS,
    SECTOR_READ_REFERENCE_MS, RANDOM_READ_REFERENCE_MS};

enum class Pass { cpu_only, with_disk };

struct ProgramClocks {
    std::string missing; // why there are no figures, when there are none
    // Each CPU test as its driver runs it, the kernel calls included.
    uint64_t cpu_test[CPU_TESTS][PC_MODELS] = {};
    double kernel_call[CPU_TESTS][PC_MODELS] = {}; // the mean of one kernel call
    // Each disk phase (with_disk only).
    uint64_t disk_phase[DISK_PHASES][PC_MODELS] = {};
    // The mean clocks of an instruction over the whole pass.
    double clocks_per_instruction[PC_MODELS] = {};
};

// The pass of the .EXE image whose ELF symbols are given. Figures are
// missing when a routine to time has no symbol, the program fails on the PC, a driver does not run
// its kernel as often as it must, fib does not make both of its calls, or a phase does not run
// once.
ProgramClocks count_program(const std::vector<uint8_t>& image,
                            const std::map<std::string, uint32_t>& symbols, Pass pass);

// fib's calls in one run of fib_kernel: both recursive calls at every level.
uint64_t fib_calls_per_kernel();

// What own_ms of the program's work take at most when DRAM refresh holds the
// bus for refresh_share of the time and the timer's interrupt takes
// timer_share of the processor: each leaves the program 1 - share of it.
double at_most_ms(double own_ms, double refresh_share, double timer_share);
