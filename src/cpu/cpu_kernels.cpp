// The three CPU kernels, the measured load. The DOS build compiles this
// source as a C compiler of 1987 compiled such code, every variable in
// memory (docs/dos.md), so it is written to mean the same without
// optimisation: the barriers are asm statements in place, which cost nothing
// there, and only what is always inlined is inlined.
#include "cpu/cpu_tests.h"

namespace {

constexpr uint8_t SPACE = 0x20;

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

// Every call stays a call: no inlining into itself, no cloning for a known
// argument, no memoising. The barriers, which emit no instructions, keep the
// two calls from being folded into one call and a loop: the compiler must
// assume that each result is read and changed where it lies in memory.
__attribute__((noinline, noipa)) int16_t fib(int16_t n) {
    if (n <= 2) return 1;
    int16_t first = fib(static_cast<int16_t>(n - 1));
    asm volatile("" : "+m"(first));
    int16_t second = fib(static_cast<int16_t>(n - 2));
    asm volatile("" : "+m"(second));
    // fib(24) is 46,368, beyond a 16-bit int: the sum is unsigned, which
    // wraps modulo 2^16 whatever the width of int.
    return static_cast<int16_t>(static_cast<uint16_t>(first) + static_cast<uint16_t>(second));
}

// The barrier makes the compiler assume that the result is read.
__attribute__((noinline, noipa)) void fib_kernel() {
    asm volatile("" : : "r"(fib(FIB_ARGUMENT)) : "memory");
}

// The volatile store keeps each byte a separate single-byte store: it cannot
// be dropped, widened, vectorised or made a memset. The buffer is left
// uninitialised, as the fill rewrites all of it.
__attribute__((noinline, noipa)) void fill_kernel() {
    uint8_t buffer[FILL_BYTES];
    fill_loop(buffer);
}

// Volatile flags make every set, test and clear a real memory access; the
// count is read by the barrier.
__attribute__((noinline, noipa)) void sieve_kernel() {
    volatile uint8_t flags[SIEVE_FLAGS];
    asm volatile("" : : "r"(sieve_loop(flags)) : "memory");
}

void fill_bytes(uint8_t buffer[FILL_BYTES]) {
    fill_loop(buffer);
}

int16_t sieve_flags(uint8_t flags[SIEVE_FLAGS]) {
    return sieve_loop(flags);
}
