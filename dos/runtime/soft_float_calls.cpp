// The calls that clang makes for double arithmetic when it may not use the
// x87 (-msoft-float -mno-x87), bound to the software floating point. Only the
// DOS build has them; the host has its own.
//
// How clang 14 calls them under -m16 -mregparm=3, read from the disassembly
// of small test functions (objdump -d -m i8086): a double travels as its
// 64-bit pattern, like an integer, and the call's integer arguments go in
// registers in order while the three of regparm last, a 64-bit one taking
// two (low half in eax, high in edx); the first that does not fit and all
// after it go on the stack. So for a + b, a is in edx:eax and b on the
// stack; a lone double or 64-bit integer is in edx:eax, a 32-bit integer in
// eax; the result comes back in edx:eax (64 bits) or eax (32 bits). Our
// definitions with uint64_t parameters get the same under -mregparm=3 (the
// wrappers' disassembly shows each passing its registers on untouched).
// Declared with double parameters they would not: an ordinary function
// takes its double arguments on the stack.
//
// The link needs the four operations less subtraction, the comparisons but
// __ledf2, __floatsidf and __fixdfsi; the others are here for code that
// starts to use them and cost nothing until then (--gc-sections). clang 14
// stops with an internal error ("invalid promotion-related conversion") on a
// double to 64-bit integer conversion under -mno-x87, so nothing can call
// __fixdfdi or __fixunsdfdi yet. The software floating point shifts by a
// variable count one bit at a time, so that the link needs no 64-bit shift
// helpers (__ashldi3, __lshrdi3) either.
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
