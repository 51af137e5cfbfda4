#include "cpu/cpu_tests.h"

#include "console/break_handling.h"
#include "cpu/progress_tick.h"

namespace {

constexpr uint8_t SPACE = 0x20;

// Optimisation barriers. Nobody reads what the kernels compute, so without
// them the compiler could drop the work, fold the recursion or turn the
// byte stores into a block fill. They emit no instructions.
//
// The compiler must assume that value may have changed here, so it cannot
// reason about where it came from.
inline void opaque(int16_t& value) {
    asm volatile("" : "+r"(value));
}
// The compiler must assume that value is read here.
inline void use(int16_t value) {
    asm volatile("" : : "r"(value) : "memory");
}

// The fill and the sieve loops, shared by the kernels and by the functions
// that run them on a caller's array. Always inlined, so that each kernel is
// its own loop and calls nothing.
__attribute__((always_inline)) inline void fill_loop(volatile uint8_t* buffer) {
    volatile uint8_t* p = buffer;
    volatile uint8_t* end = buffer + FILL_BYTES;
    while (p < end) {
        *p = SPACE;
        ++p;
    }
}

// Flag i stands for the odd number 2i + 3. No counter exceeds 24573.
__attribute__((always_inline)) inline int16_t sieve_loop(volatile uint8_t* flags) {
    int16_t count = 0;
    for (int16_t i = 0; i <= SIEVE_SIZE; ++i) flags[i] = 1;
    for (int16_t i = 0; i <= SIEVE_SIZE; ++i) {
        if (flags[i] == 0) continue;
        int16_t prime = static_cast<int16_t>(i + i + 3);
        for (int16_t k = static_cast<int16_t>(i + prime); k <= SIEVE_SIZE;
             k = static_cast<int16_t>(k + prime))
            flags[k] = 0;
        ++count;
    }
    return count;
}

} // namespace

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

// Every call stays a call: no inlining into itself, no cloning for a known
// argument, no memoising; the barriers keep the two calls from being folded
// into one call and a loop.
__attribute__((noinline, noipa)) int16_t fib(int16_t n) {
    if (n <= 2) return 1;
    int16_t first = fib(static_cast<int16_t>(n - 1));
    opaque(first);
    int16_t second = fib(static_cast<int16_t>(n - 2));
    opaque(second);
    // fib(24) is 46,368, beyond a 16-bit int: the sum is unsigned, which
    // wraps modulo 2^16 whatever the width of int.
    return static_cast<int16_t>(static_cast<uint16_t>(first) + static_cast<uint16_t>(second));
}

__attribute__((noinline, noipa)) void fib_kernel() {
    use(fib(FIB_ARGUMENT));
}

// The volatile store keeps each byte a separate single-byte store: it cannot
// be dropped, widened, vectorised or made a memset. The buffer is left
// uninitialised, as the fill rewrites all of it.
__attribute__((noinline, noipa)) void fill_kernel() {
    uint8_t buffer[FILL_BYTES];
    fill_loop(buffer);
}

// Volatile flags make every set, test and clear a real memory access.
__attribute__((noinline, noipa)) void sieve_kernel() {
    volatile uint8_t flags[SIEVE_FLAGS];
    use(sieve_loop(flags));
}

void fill_bytes(uint8_t buffer[FILL_BYTES]) {
    fill_loop(buffer);
}

int16_t sieve_flags(uint8_t flags[SIEVE_FLAGS]) {
    return sieve_loop(flags);
}
