#include "cpu/cpu_benchmark.h"

#include "console/break_handling.h"
#include "cpu/cpu_tests.h"

double cpu_index = 0.0;

namespace {

constexpr double TEST_COUNT = 3.0;

} // namespace

// A termination at any point leaves the index at 0.0; a test after the one
// it came in is not started. The quotients are formed one by one in this
// order; a time of 0 gives infinity and a negative time (a run across
// midnight) a negative quotient, both used as they are.
void run_cpu_benchmark_of(const CpuTestRoutines& tests) {
    cpu_index = 0.0;
    int32_t fib_ms = 0;
    int32_t fill_ms = 0;
    int32_t sieve_ms = 0;
    if (!check_termination()) time_run(tests.fib, &fib_ms);
    if (!check_termination()) time_run(tests.fill, &fill_ms);
    if (!check_termination()) time_run(tests.sieve, &sieve_ms);
    if (check_termination()) return;
    double sum = FIB_REFERENCE_MS / static_cast<double>(fib_ms);
    sum = sum + FILL_REFERENCE_MS / static_cast<double>(fill_ms);
    sum = sum + SIEVE_REFERENCE_MS / static_cast<double>(sieve_ms);
    cpu_index = sum / TEST_COUNT;
}

void reset_cpu_benchmark() {
    cpu_index = 0.0;
}

void run_cpu_benchmark() {
    run_cpu_benchmark_of(CpuTestRoutines{run_fib_test, run_fill_test, run_sieve_test});
}
