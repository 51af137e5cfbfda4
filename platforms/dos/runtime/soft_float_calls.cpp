// The calls that clang makes for double arithmetic on the 16-bit target,
// bound to the software floating point. Only the DOS build has them; the
// host has its own.
//
// How clang 14 calls them, read from its assembly of small functions: a
// double travels as its 64-bit pattern, like an integer. Addition,
// subtraction, multiplication, division and comparison take their first
// operand in R8-R11 and their second in R12-R15; double_calls.S moves them
// into ordinary calls of the dos_double_* functions here (first operand in
// R12-R15, second on the stack). The conversions and __unorddf2 are
// ordinary calls, defined here under their own names. A negation is done
// inline (the sign bit flipped), and the program has no single precision.
//
// __mspabi_cmpd answers below zero, zero or above zero for below, equal or
// above. clang tests that answer alone for ==, !=, <, <=, > and >=, and for
// their unordered negations by the opposite test, so that a < b and
// !(a >= b) are the same code: no answer makes every comparison with a NaN
// come out as on the host. A NaN gives -1: ==, > and >= are false and !=
// true, as they must be, and < and <= are true. The program compares an
// index that may be a NaN only with >= (the report's ranking) and tests for
// a NaN before it uses < or > on one (the report's bars), so that it reads
// the same as on the host. __unorddf2 is nonzero when there is a NaN.
#include "dos/runtime/soft_float_calls.h"

#include <cstdint>

#include "dos/runtime/soft_float.h"

extern "C" {

uint64_t dos_double_add(uint64_t a, uint64_t b) {
    return dosrt::soft::add(a, b);
}

uint64_t dos_double_subtract(uint64_t a, uint64_t b) {
    return dosrt::soft::subtract(a, b);
}

uint64_t dos_double_multiply(uint64_t a, uint64_t b) {
    return dosrt::soft::multiply(a, b);
}

uint64_t dos_double_divide(uint64_t a, uint64_t b) {
    return dosrt::soft::divide(a, b);
}

int16_t dos_double_compare(uint64_t a, uint64_t b) {
    const int order = dosrt::soft::compare(a, b);
    return static_cast<int16_t>(order == dosrt::soft::UNORDERED ? -1 : order);
}

int16_t __unorddf2(uint64_t a, uint64_t b) {
    return dosrt::soft::compare(a, b) == dosrt::soft::UNORDERED;
}

uint64_t __mspabi_fltlid(int32_t value) {
    return dosrt::soft::from_int64(value);
}

uint64_t __mspabi_fltuld(uint32_t value) {
    return dosrt::soft::from_uint64(value);
}

uint64_t __mspabi_fltllid(int64_t value) {
    return dosrt::soft::from_int64(value);
}

uint64_t __mspabi_fltulld(uint64_t value) {
    return dosrt::soft::from_uint64(value);
}

int32_t __mspabi_fixdli(uint64_t x) {
    return dosrt::soft::to_int32(x);
}

uint32_t __mspabi_fixdul(uint64_t x) {
    return dosrt::soft::to_uint32(x);
}

int64_t __mspabi_fixdlli(uint64_t x) {
    return dosrt::soft::to_int64(x);
}

uint64_t __mspabi_fixdull(uint64_t x) {
    return dosrt::soft::to_uint64(x);
}

} // extern "C"
