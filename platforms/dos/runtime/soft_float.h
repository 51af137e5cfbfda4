// IEEE 754 binary64 arithmetic in software, on the bit patterns of doubles,
// so that the DOS program runs without a math coprocessor. Results are
// rounded to nearest, ties to even; zeros keep their signs, subnormals are
// kept (no flush to zero). A NaN result is quiet and follows the rule of
// x86 SSE2: the first operand's NaN if it is one, else the second's, each
// with its quiet bit set; an invalid operation (Inf - Inf, 0 * Inf, 0 / 0,
// Inf / Inf, fmod of Inf or by 0) gives the default NaN, 0xFFF8000000000000.
// The DOS build binds the compiler's floating-point calls and trunc and fmod
// to these (soft_float_calls.cpp, c_names.cpp); the host tests compare them
// with the host's hardware.
#pragma once

#include <cstdint>

namespace dosrt::soft {

uint64_t add(uint64_t a, uint64_t b);
uint64_t subtract(uint64_t a, uint64_t b);
uint64_t multiply(uint64_t a, uint64_t b);
uint64_t divide(uint64_t a, uint64_t b);

// The order of a and b: -1 below, 0 equal (+0 equals -0), 1 above, or
// UNORDERED when either is a NaN.
constexpr int UNORDERED = 2;
int compare(uint64_t a, uint64_t b);

uint64_t from_int64(int64_t value);
uint64_t from_uint64(uint64_t value);

// Conversions to integers truncate toward zero. A value whose truncation does
// not fit, and a NaN, give what x86 gives for them: the lowest value of a
// signed type (cvttsd2si), the highest of an unsigned one (vcvttsd2usi).
int32_t to_int32(uint64_t x);
uint32_t to_uint32(uint64_t x);
int64_t to_int64(uint64_t x);
uint64_t to_uint64(uint64_t x);

// As the C library's: trunc rounds toward zero, fmod is the exact remainder
// of the quotient truncated toward zero, with the sign of x. trunc gives a
// NaN back as it is (the C library may quiet a signalling one).
uint64_t trunc(uint64_t x);
uint64_t fmod(uint64_t x, uint64_t y);

} // namespace dosrt::soft
