// Functions whose 16-bit code holds every form that the translator knows,
// built twice: for the host, and through the DOS toolchain for the 8086.
// The toolchain test calls both with the same arguments and compares. Each
// takes and returns fixed-width integers only, so that the two builds mean
// the same thing (unsigned where the arithmetic wraps).
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "dos/runtime/format.h"

extern "C" {

// Words.
uint16_t corpus_add(uint16_t a, uint16_t b) {
    return a + b;
}
uint16_t corpus_sub(uint16_t a, uint16_t b) {
    return a - b;
}
uint16_t corpus_logic(uint16_t a, uint16_t b) {
    return ((a & b) ^ (a | 0x1234)) & ~(b >> 3);
}
uint16_t corpus_not(uint16_t a) {
    return ~a;
}
int16_t corpus_shift_right(int16_t a) {
    return a >> 5;
}
uint16_t corpus_shift_right_unsigned(uint16_t a) {
    return a >> 3;
}
uint16_t corpus_shift_left(uint16_t a) {
    return a << 1;
}
uint16_t corpus_swap(uint16_t a) {
    return static_cast<uint16_t>(a << 8 | a >> 8);
}
int16_t corpus_sign_extend(uint16_t a) {
    return static_cast<int8_t>(a & 0xFF);
}

// Comparisons: signed, unsigned, with zero, in both orders.
uint16_t corpus_compare(int16_t a, int16_t b) {
    uint16_t r = 0;
    if (a < b) r |= 1;
    if (a >= b) r |= 2;
    if (static_cast<uint16_t>(a) < static_cast<uint16_t>(b)) r |= 4;
    if (static_cast<uint16_t>(a) >= static_cast<uint16_t>(b)) r |= 8;
    if (a == b) r |= 16;
    if (a != 0) r |= 32;
    if (a > 100) r |= 64;
    if (static_cast<uint16_t>(b) > 4000u) r |= 128;
    if (a < 0) r |= 256;
    if ((a & 0x40) != 0) r |= 512;
    return r;
}
uint16_t corpus_equal_flags(uint16_t a, uint16_t b) {
    return (a == 0) + (b == 0) * 2 + (a == b) * 4;
}

// Bytes.
uint16_t corpus_bytes(uint16_t a, uint16_t b) {
    const uint8_t x = static_cast<uint8_t>(a);
    const uint8_t y = static_cast<uint8_t>(b);
    uint8_t r = static_cast<uint8_t>(x + y);
    r = static_cast<uint8_t>(r - 7);
    if (x < y) r = static_cast<uint8_t>(r | 0x80);
    if (x == 0x41) r = static_cast<uint8_t>(r & 0x3F);
    return r;
}
uint16_t corpus_byte_compare(uint16_t a, uint16_t b) {
    const uint8_t x = static_cast<uint8_t>(a);
    const uint8_t y = static_cast<uint8_t>(b);
    return (x < y) | (x == y) << 1 | (x > 200) << 2 | (y == 13) << 3;
}

// 32 and 64 bits: carries through the status register.
uint32_t corpus_add32(uint32_t a, uint32_t b) {
    return a + b;
}
uint32_t corpus_sub32(uint32_t a, uint32_t b) {
    return a - b;
}
uint16_t corpus_compare32(int32_t a, int32_t b) {
    return (a < b) | (static_cast<uint32_t>(a) < static_cast<uint32_t>(b)) << 1 | (a == b) << 2;
}
uint32_t corpus_shift32(uint32_t a, uint16_t n) {
    return (a >> (n & 31)) ^ (a << 1);
}
int32_t corpus_shift32_signed(int32_t a) {
    return a >> 3;
}
uint64_t corpus_add64(uint64_t a, uint64_t b) {
    return a + b;
}
uint64_t corpus_sub64(uint64_t a, uint64_t b) {
    return a - b;
}
uint16_t corpus_compare64(int64_t a, int64_t b) {
    return (a < b) | (static_cast<uint64_t>(a) < static_cast<uint64_t>(b)) << 1 | (a == b) << 2;
}

// The compiler's helpers.
uint16_t corpus_multiply(uint16_t a, uint16_t b) {
    return a * b;
}
uint16_t corpus_divide(uint16_t a, uint16_t b) {
    return b == 0 ? 0 : a / b;
}
uint32_t corpus_multiply32(uint32_t a, uint32_t b) {
    return a * b;
}
uint32_t corpus_divide32(uint32_t a, uint32_t b) {
    return b == 0 ? 0 : a / b;
}
int32_t corpus_remainder32(int32_t a, int32_t b) {
    return b == 0 || (b == -1) ? 0 : a % b;
}
uint64_t corpus_multiply64(uint64_t a, uint64_t b) {
    return a * b;
}

// A loop over memory on the stack: indexed and autoincrement operands.
uint16_t corpus_sum_of_squares(uint16_t n) {
    uint8_t bytes[64];
    uint16_t words[32];
    const uint16_t count = n % 32 + 1;
    for (uint16_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 3 + n);
        words[i] = static_cast<uint16_t>(i * i + n);
    }
    uint16_t sum = 0;
    const uint16_t* w = words;
    const uint8_t* b = bytes;
    for (uint16_t i = 0; i < count; ++i) sum = static_cast<uint16_t>(sum + *w++ + *b++);
    return sum;
}

// Many arguments: the rest on the stack.
uint16_t corpus_many(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f,
                     uint16_t g) {
    return static_cast<uint16_t>(a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g);
}

// A switch: a jump table.
uint16_t corpus_switch(uint16_t a) {
    switch (a) {
    case 0: return 17;
    case 1: return 4;
    case 2: return 99;
    case 3: return 1000;
    case 4: return 3;
    case 5: return 12;
    case 6: return 7;
    default: return 0;
    }
}

// Globals: absolute operands, byte and word.
uint16_t corpus_counter;
uint8_t corpus_flag;
uint16_t corpus_globals(uint16_t a) {
    corpus_counter = static_cast<uint16_t>(corpus_counter + a);
    if (corpus_flag == 0)
        corpus_flag = 1;
    else
        corpus_flag = 0;
    return static_cast<uint16_t>(corpus_counter ^ corpus_flag);
}

// A call through a pointer, and recursion.
static uint16_t twice(uint16_t a) {
    return static_cast<uint16_t>(a * 2);
}
static uint16_t thrice(uint16_t a) {
    return static_cast<uint16_t>(a * 3);
}
uint16_t corpus_indirect(uint16_t a) {
    uint16_t (*volatile f)(uint16_t) = (a & 1) ? twice : thrice;
    return f(a);
}
int16_t corpus_fib(int16_t n) {
    return n < 3 ? 1
                 : static_cast<int16_t>(corpus_fib(static_cast<int16_t>(n - 1)) +
                                        corpus_fib(static_cast<int16_t>(n - 2)));
}

// Memory through pointers that the compiler cannot see through, and
// globals: indexed, indirect and absolute operands of every kind.
uint16_t corpus_cells[8];
uint8_t corpus_bytes_of[8];
uint16_t corpus_word;
uint8_t corpus_byte;
uint16_t* volatile corpus_cells_at = corpus_cells;
uint8_t* volatile corpus_bytes_at = corpus_bytes_of;

static uint16_t cells_digest() {
    uint16_t d = corpus_word ^ static_cast<uint16_t>(corpus_byte << 3);
    for (uint16_t i = 0; i < 8; ++i)
        d = static_cast<uint16_t>(d * 31 + corpus_cells[i] + corpus_bytes_of[i]);
    return d;
}

uint16_t corpus_memory(uint16_t a, uint16_t b) {
    for (uint16_t i = 0; i < 8; ++i) {
        corpus_cells[i] = static_cast<uint16_t>(a + i);
        corpus_bytes_of[i] = static_cast<uint8_t>(b - i);
    }
    uint16_t* p = corpus_cells_at + (a & 3);
    uint16_t* q = corpus_cells_at + 3 + (b & 3);
    uint8_t* r = corpus_bytes_at + (a & 7);
    *p += b;
    ++*q;
    p[1] |= 4;
    if (*q == b) *p = 0;
    if (*r == static_cast<uint8_t>(a)) *r = 9;
    q[1] = *p;
    uint16_t result = *q > a ? 1 : 2;
    if (*r < static_cast<uint8_t>(b)) result |= 4;
    return static_cast<uint16_t>(result ^ cells_digest());
}

uint16_t corpus_global_words(uint16_t a, uint16_t b) {
    corpus_word = 7;
    corpus_byte = 0;
    corpus_cells[2] = a;
    if (corpus_word == 7) ++corpus_word;
    corpus_cells[3] = corpus_cells[2];
    if (a < corpus_word) corpus_word = 0;
    corpus_word ^= b;
    if (corpus_word != 0) corpus_byte = 5;
    if (corpus_byte == 5) corpus_byte = static_cast<uint8_t>(b);
    uint16_t r = corpus_byte;
    corpus_byte = 0;
    return static_cast<uint16_t>(r + corpus_word + (corpus_word ^ a) + cells_digest());
}

// Locals in the frame with their address taken, tested bit by bit.
static void touch(volatile uint16_t* w, volatile uint8_t* c) {
    *w = static_cast<uint16_t>(*w + 1);
    *c = static_cast<uint8_t>(*c + 1);
}
uint16_t corpus_frame_bits(uint16_t a, uint16_t b) {
    volatile uint16_t w = a;
    volatile uint8_t c = static_cast<uint8_t>(b);
    touch(&w, &c);
    uint16_t r = 0;
    if (w & 0x10) r |= 1;
    if (c & 0x02) r |= 2;
    r = static_cast<uint16_t>(r + (w & b));
    uint8_t d = c;
    if (d == static_cast<uint8_t>(a)) r |= 0x100;
    return static_cast<uint16_t>(r + static_cast<uint8_t>(d - static_cast<uint8_t>(a)));
}

// Volatile globals and locals: each access is an instruction of its own.
volatile uint16_t corpus_volatile_word;
volatile uint16_t corpus_volatile_copy;
volatile uint8_t corpus_volatile_byte;
uint16_t corpus_volatile(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e) {
    corpus_volatile_word = 7;
    corpus_volatile_byte = 5;
    if (corpus_volatile_word == 7) corpus_volatile_word = corpus_volatile_word + 1;
    if (corpus_volatile_byte == 5) corpus_volatile_byte = static_cast<uint8_t>(a);
    corpus_volatile_copy = corpus_volatile_word;
    uint16_t r = 0;
    if (a < corpus_volatile_copy) r |= 1;
    if (corpus_volatile_word) r |= 2;
    corpus_volatile_word = 0;
    if (corpus_volatile_word) r |= 4;
    corpus_volatile_copy = e;
    volatile uint16_t w = b;
    volatile uint8_t f = static_cast<uint8_t>(c);
    if (w & 0x20) r |= 8;
    if (f & 0x04) r |= 16;
    f = 0;
    return static_cast<uint16_t>(r + corpus_volatile_copy + corpus_volatile_byte + f + d);
}

// Words read one after another through a pointer.
uint16_t corpus_word_sum(uint16_t n) {
    uint16_t words[16];
    for (uint16_t i = 0; i < 16; ++i) words[i] = static_cast<uint16_t>(n * i + 1);
    uint16_t* volatile at = words;
    const uint16_t* p = at;
    uint16_t sum = 0;
    for (uint16_t i = 0; i < n % 16; ++i) sum = static_cast<uint16_t>(sum ^ *p++);
    return sum;
}

// A record returned on the stack, tested bit by bit as the DOS calls'
// flags are.
struct Record {
    uint16_t ax, bx, cx, dx, si, di, ds, es, flags;
};
[[gnu::noinline]] static Record make_record(uint16_t a, uint16_t b) {
    Record r{};
    r.ax = a;
    r.bx = b;
    r.flags = static_cast<uint16_t>(a ^ b);
    return r;
}
uint16_t corpus_record(uint16_t a, uint16_t b) {
    const Record r = make_record(a, b);
    if (r.flags & 0x01) return r.ax;
    if (r.flags & 0x0400) return r.bx;
    return static_cast<uint16_t>(r.ax + r.bx);
}

// A global compared in a loop that calls out, a 64-bit value from the
// stack into a global, and a table of functions called one by one.
uint16_t corpus_loop_count;
uint64_t corpus_wide;
[[gnu::noinline]] static void count_once() {
    corpus_loop_count = static_cast<uint16_t>(corpus_loop_count + 3);
}
uint16_t corpus_global_loop(uint16_t a) {
    corpus_loop_count = a;
    uint16_t calls = 0;
    while (corpus_loop_count != 4000 && calls < 2000) {
        count_once();
        ++calls;
    }
    return calls;
}
// A counted loop that calls out, whose bound is beyond a byte: the callee
// writes R13 and R14 besides its argument's R12, so the bound may not wait
// in a register that a call writes.
[[gnu::noinline]] static void put_cell(uint16_t i) {
    const uint16_t slot = i & 7;
    const uint16_t mixed = static_cast<uint16_t>(corpus_cells[slot] + (i >> 2));
    corpus_cells[slot] = static_cast<uint16_t>(mixed + corpus_cells[(i >> 3) & 7]);
}
uint16_t corpus_call_loop(uint16_t a) {
    for (uint16_t i = 0; i < 8; ++i) corpus_cells[i] = static_cast<uint16_t>(a + i);
    for (uint16_t i = 0; i < 2000; ++i) put_cell(i);
    return static_cast<uint16_t>(corpus_cells[0] + corpus_cells[3] * 3 + corpus_cells[7]);
}
uint16_t corpus_wide_store(uint64_t a, uint64_t b) {
    corpus_wide = b;
    return static_cast<uint16_t>(corpus_wide ^ (corpus_wide >> 48) ^ a);
}
static uint16_t table_total;
static void add_one() {
    table_total = static_cast<uint16_t>(table_total + 1);
}
static void add_ten() {
    table_total = static_cast<uint16_t>(table_total + 10);
}
using Step = void (*)();
Step corpus_steps[] = {add_one, add_ten, add_ten, add_one, add_ten};
Step* volatile corpus_steps_end = corpus_steps + 5;
uint16_t corpus_table() {
    table_total = 0;
    for (Step* s = corpus_steps; s != corpus_steps_end; ++s) (*s)();
    return table_total;
}

// Loops over a frame array indexed by a counter, as the benchmark's
// kernels are: their addresses are base plus index on the 8086.
uint16_t corpus_sieve(uint16_t size) {
    uint8_t flags[600];
    const uint16_t n = size & 511;
    for (uint16_t i = 0; i < n; ++i) flags[i] = 1;
    uint16_t count = 0;
    for (uint16_t i = 0; i < n; ++i) {
        if (flags[i] == 0) continue;
        const uint16_t prime = static_cast<uint16_t>(i + i + 3);
        for (uint16_t k = static_cast<uint16_t>(i + prime); k < n;
             k = static_cast<uint16_t>(k + prime))
            flags[k] = 0;
        ++count;
    }
    return count;
}

// The fill's shape: a frame buffer written through a volatile pointer.
uint16_t corpus_fill(uint16_t value) {
    uint8_t buffer[300];
    volatile uint8_t* p = buffer;
    volatile uint8_t* end = buffer + 300;
    while (p < end) {
        *p = 32;
        ++p;
    }
    uint16_t sum = value;
    for (uint16_t i = 0; i < 300; i += 7) sum = static_cast<uint16_t>(sum + buffer[i]);
    return sum;
}

// The runtime's formatter, with the soft float behind %f: the text it
// writes, as a digest (the text itself stays in corpus_text).
char corpus_text[80];
static uint16_t digest_of_format(const char* form, ...) {
    va_list args;
    va_start(args, form);
    const int length = dosrt::format(corpus_text, sizeof corpus_text, form, args);
    va_end(args);
    uint16_t digest = static_cast<uint16_t>(length);
    for (const char* p = corpus_text; *p != 0; ++p)
        digest = static_cast<uint16_t>(digest * 31 + static_cast<uint8_t>(*p));
    return digest;
}
uint16_t corpus_format_long(uint32_t value, uint16_t width) {
    return digest_of_format("%*ld|%-5d|%c", static_cast<int>(width % 16),
                            static_cast<long>(static_cast<int32_t>(value)),
                            static_cast<int>(static_cast<int16_t>(width)), 'A' + width % 26);
}
uint16_t corpus_format_double(uint64_t bits, uint16_t precision) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return digest_of_format("%.*f|%6.1f", static_cast<int>(precision % 12), value, value);
}

// Flags kept as bytes, made from single bits: byte shifts and inversions.
struct Flags {
    bool a, b, c;
};
Flags corpus_flags_out;
uint16_t corpus_byte_shifts(uint16_t a, uint16_t b) {
    corpus_flags_out.a = (a & 0x80) == 0;
    corpus_flags_out.b = (b & 0x81) == 0x81;
    corpus_flags_out.c = static_cast<int8_t>(b) >> 2 == -3;
    return static_cast<uint16_t>(corpus_flags_out.a + 2 * corpus_flags_out.b +
                                 4 * corpus_flags_out.c);
}

[[gnu::noinline]] static uint16_t either_flag() {
    return corpus_flags_out.a || corpus_flags_out.c ? 7 : 9;
}
uint16_t corpus_either_flag(uint16_t a) {
    corpus_flags_out.a = (a & 1) != 0;
    corpus_flags_out.c = (a & 4) != 0;
    return either_flag();
}

// Bits cleared in a word through a pointer (BIC into memory, which clang
// 19 writes for the formatter).
uint16_t corpus_cleared[2];
uint16_t* volatile corpus_cleared_at = corpus_cleared;
uint16_t corpus_clear_bits(uint16_t a, uint16_t b) {
    uint16_t* p = corpus_cleared_at;
    p[0] = a;
    p[1] = static_cast<uint16_t>(a ^ b);
    p[(b >> 4) & 1] &= static_cast<uint16_t>(~b);
    return static_cast<uint16_t>(p[0] + 3 * p[1]);
}

// A recursion in the shape of the CPU kernels' fib, with its barriers,
// whose early return skips the saving of registers: the code that the
// early return serves (the kernel itself is translated as written).
[[gnu::noinline]] int16_t corpus_fib_kept(int16_t n) {
    if (n <= 2) return 1;
    int16_t first = corpus_fib_kept(static_cast<int16_t>(n - 1));
    asm volatile("" : "+r"(first));
    int16_t second = corpus_fib_kept(static_cast<int16_t>(n - 2));
    asm volatile("" : "+r"(second));
    return static_cast<int16_t>(static_cast<uint16_t>(first) + static_cast<uint16_t>(second));
}

} // extern "C"
