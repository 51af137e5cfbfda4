// The calls that clang makes for double arithmetic when it may not use the
// x87 (-msoft-float -mno-x87), bound to the software floating point. Only the
// DOS build has them; the host has its own.
//
// How clang calls them under -m16 -mregparm=3, read from the disassembly of
// small test functions: every double travels as its 64-bit pattern, as if it
// were an integer, and the libcall's integer arguments go in registers in
// order while the three allowed by regparm last, a 64-bit one taking two; the
// first that does not fit and all after it go on the stack. So a double
// operand pair passes a in edx:eax and b on the stack; a lone double or
// 64-bit integer goes in edx:eax, a 32-bit integer in eax; results come back
// in edx:eax (64 bits) or eax (32 bits). This is what our own definitions
// with uint64_t parameters get under the same -mregparm=3, so they match.
// Declared with double parameters they would not: clang passes a double
// argument of an ordinary function on the stack.
//
// Which the link needs depends on the program (today the four operations, the
// comparisons, and int to double and back); the others are here for any code
// that starts to use them and cost nothing otherwise (--gc-sections). clang
// 14 stops with an internal error on a double to 64-bit integer conversion
// under -mno-x87, so nothing calls __fixdfdi or __fixunsdfdi until a newer
// compiler does.
//
// The comparisons answer as the libcalls are defined: __eqdf2 and __nedf2
// give 0 for equal operands, __ltdf2 and __ledf2 a negative number, 0 or a
// positive one for below, equal or above, and so do __gtdf2 and __gedf2;
// a NaN makes the first four positive and the last two negative, so that
// every ordered test fails. __unorddf2 is nonzero when there is a NaN.
#include <cstdint>

#include "soft_float.h"

namespace {

int order_nan_above(uint64_t a, uint64_t b) {
    const int order = dosrt::soft::compare(a, b);
    return order == dosrt::soft::UNORDERED ? 1 : order;
}

int order_nan_below(uint64_t a, uint64_t b) {
    const int order = dosrt::soft::compare(a, b);
    return order == dosrt::soft::UNORDERED ? -1 : order;
}

} // namespace

extern "C" {

uint64_t __adddf3(uint64_t a, uint64_t b) {
    return dosrt::soft::add(a, b);
}

uint64_t __subdf3(uint64_t a, uint64_t b) {
    return dosrt::soft::subtract(a, b);
}

uint64_t __muldf3(uint64_t a, uint64_t b) {
    return dosrt::soft::multiply(a, b);
}

uint64_t __divdf3(uint64_t a, uint64_t b) {
    return dosrt::soft::divide(a, b);
}

uint64_t __negdf2(uint64_t a) {
    return a ^ (uint64_t{1} << 63);
}

int __eqdf2(uint64_t a, uint64_t b) {
    return order_nan_above(a, b);
}

int __nedf2(uint64_t a, uint64_t b) {
    return order_nan_above(a, b);
}

int __ltdf2(uint64_t a, uint64_t b) {
    return order_nan_above(a, b);
}

int __ledf2(uint64_t a, uint64_t b) {
    return order_nan_above(a, b);
}

int __gtdf2(uint64_t a, uint64_t b) {
    return order_nan_below(a, b);
}

int __gedf2(uint64_t a, uint64_t b) {
    return order_nan_below(a, b);
}

int __unorddf2(uint64_t a, uint64_t b) {
    return dosrt::soft::compare(a, b) == dosrt::soft::UNORDERED;
}

uint64_t __floatsidf(int32_t value) {
    return dosrt::soft::from_int64(value);
}

uint64_t __floatunsidf(uint32_t value) {
    return dosrt::soft::from_uint64(value);
}

uint64_t __floatdidf(int64_t value) {
    return dosrt::soft::from_int64(value);
}

uint64_t __floatundidf(uint64_t value) {
    return dosrt::soft::from_uint64(value);
}

int32_t __fixdfsi(uint64_t x) {
    return dosrt::soft::to_int32(x);
}

uint32_t __fixunsdfsi(uint64_t x) {
    return dosrt::soft::to_uint32(x);
}

int64_t __fixdfdi(uint64_t x) {
    return dosrt::soft::to_int64(x);
}

uint64_t __fixunsdfdi(uint64_t x) {
    return dosrt::soft::to_uint64(x);
}

} // extern "C"

// The shifts of 64-bit integers by a variable count, which clang calls at
// -Oz (count in ecx, after the value in edx:eax). They work on 32-bit
// halves: a 64-bit shift here would call itself.
namespace {

struct Halves {
    uint32_t low, high;
};

Halves halves(uint64_t value) {
    return {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
}

uint64_t joined(Halves h) {
    return (static_cast<uint64_t>(h.high) << 32) | h.low;
}

} // namespace

extern "C" {

uint64_t __ashldi3(uint64_t value, int count) {
    Halves h = halves(value);
    if (count & 32) {
        h = {0, h.low << (count & 31)};
    } else if (count != 0) {
        h = {h.low << count, (h.high << count) | (h.low >> (32 - count))};
    }
    return joined(h);
}

uint64_t __lshrdi3(uint64_t value, int count) {
    Halves h = halves(value);
    if (count & 32) {
        h = {h.high >> (count & 31), 0};
    } else if (count != 0) {
        h = {(h.low >> count) | (h.high << (32 - count)), h.high >> count};
    }
    return joined(h);
}

uint64_t __ashrdi3(uint64_t value, int count) {
    Halves h = halves(value);
    const int32_t high = static_cast<int32_t>(h.high);
    if (count & 32) {
        h = {static_cast<uint32_t>(high >> (count & 31)), static_cast<uint32_t>(high >> 31)};
    } else if (count != 0) {
        h = {(h.low >> count) | (h.high << (32 - count)), static_cast<uint32_t>(high >> count)};
    }
    return joined(h);
}

} // extern "C"
