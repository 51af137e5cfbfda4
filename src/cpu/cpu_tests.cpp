#include "cpu/cpu_tests.h"

#include "console/break_handling.h"
#include "cpu/progress_tick.h"

// After a termination the driver still counts every iteration and draws
// every tick, but runs no kernel.
void run_cpu_test(int16_t iterations, Kernel kernel) {
    int16_t i = 0;
    int16_t next = 0;
    int16_t k = 1;
    while (i < iterations) {
        if (i >= next) {
            progress_tick();
            next = static_cast<int16_t>(k * iterations / 8);
            k = static_cast<int16_t>(k + 1);
        }
        if (!check_termination()) kernel();
        i = static_cast<int16_t>(i + 1);
    }
}

void run_fib_test() {
    run_cpu_test(FIB_ITERATIONS, fib_kernel);
}
void run_fill_test() {
    run_cpu_test(FILL_ITERATIONS, fill_kernel);
}
void run_sieve_test() {
    run_cpu_test(SIEVE_ITERATIONS, sieve_kernel);
}
