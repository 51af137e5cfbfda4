// Functions in the shapes of the CPU kernels, built for the 8086 as the DOS
// build builds the kernels (compile8086.py --variables-in-memory: every
// variable in its slot of the frame, each instruction translated as it
// stands) and for the host; the toolchain test calls both with the same
// arguments and compares. Their code holds the forms that only code with
// its variables in memory has: a compare and an add of two slots, a slot
// compared with a constant, a local array's address from the frame pointer.
// The CPU kernels' own source is built the same way beside it, and
// memory_kernels runs it.
#include <cstdint>

#include "cpu/cpu_tests.h"

extern "C" {

// A recursion whose every call has a frame of its own.
int16_t memory_fib(int16_t n) {
    if (n <= 2) return 1;
    int16_t first = memory_fib(static_cast<int16_t>(n - 1));
    asm volatile("" : "+m"(first));
    int16_t second = memory_fib(static_cast<int16_t>(n - 2));
    asm volatile("" : "+m"(second));
    return static_cast<int16_t>(static_cast<uint16_t>(first) + static_cast<uint16_t>(second));
}

// The fill's loop on the first n & 255 bytes of a local buffer that holds
// value's low byte, then a digest of the whole buffer.
uint16_t memory_fill(uint16_t n, uint16_t value) {
    uint8_t buffer[256];
    for (int16_t i = 0; i < 256; ++i) buffer[i] = static_cast<uint8_t>(value);
    volatile uint8_t* p = buffer;
    volatile uint8_t* end = buffer + (n & 255);
    while (p < end) {
        *p = 32;
        ++p;
    }
    uint16_t digest = 0;
    for (int16_t i = 0; i < 256; ++i) digest = static_cast<uint16_t>(digest * 31 + buffer[i]);
    return digest;
}

// The sieve's loops on a local array of size & 511 flags: the count of
// primes, with a digest of the flags.
uint16_t memory_sieve(uint16_t size) {
    volatile uint8_t flags[512];
    int16_t last = static_cast<int16_t>((size & 511) - 1);
    int16_t count = 0;
    for (int16_t i = 0; i <= last; ++i) flags[i] = 1;
    for (int16_t i = 0; i <= last; ++i) {
        if (flags[i] == 0) continue;
        int16_t prime = static_cast<int16_t>(i + i + 3);
        for (int16_t k = static_cast<int16_t>(i + prime); k <= last;
             k = static_cast<int16_t>(k + prime))
            flags[k] = 0;
        ++count;
    }
    uint16_t digest = static_cast<uint16_t>(count);
    for (int16_t i = 0; i <= last; ++i) digest = static_cast<uint16_t>(digest * 3 + flags[i]);
    return digest;
}

// Steps of b (made odd) from a until the sum passes the bound 40000, counted:
// two slots compared and added, signed and unsigned.
uint16_t memory_steps(uint16_t a, uint16_t b) {
    uint16_t sum = static_cast<uint16_t>(a & 0x3FFF);
    uint16_t step = static_cast<uint16_t>((b & 0x0FFF) | 1);
    uint16_t bound = 40000;
    uint16_t count = 0;
    while (sum < bound) {
        sum = static_cast<uint16_t>(sum + step);
        ++count;
    }
    int16_t low = static_cast<int16_t>(a);
    int16_t high = static_cast<int16_t>(b);
    if (low < high) count = static_cast<uint16_t>(count + 0x4000);
    return count;
}

// The kernels' fib, fill and sieve on arrays of their own sizes, the byte
// past each array set to tell a store beyond it: fib(n & 15), the sieve's
// count and a digest of everything.
uint16_t memory_kernels(uint16_t n) {
    static uint8_t buffer[FILL_BYTES + 1];
    static uint8_t flags[SIEVE_FLAGS + 1];
    buffer[FILL_BYTES] = static_cast<uint8_t>(n);
    flags[SIEVE_FLAGS] = static_cast<uint8_t>(n);
    fill_bytes(buffer);
    uint16_t digest = static_cast<uint16_t>(sieve_flags(flags) + fib(static_cast<int16_t>(n & 15)));
    for (int i = 0; i <= FILL_BYTES; ++i) digest = static_cast<uint16_t>(digest * 31 + buffer[i]);
    for (int i = 0; i <= SIEVE_FLAGS; ++i) digest = static_cast<uint16_t>(digest * 3 + flags[i]);
    return digest;
}
}
