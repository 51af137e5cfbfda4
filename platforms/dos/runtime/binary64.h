// The fields of an IEEE 754 binary64 number (a double), for the runtime's
// code that works on the bits of doubles: the software floating point and
// the formatter.
#pragma once

#include <cstdint>

namespace dosrt {

inline constexpr uint64_t SIGN = uint64_t{1} << 63;
inline constexpr int FRACTION_BITS = 52;
inline constexpr uint64_t FRACTION = (uint64_t{1} << FRACTION_BITS) - 1;
// The leading 1 of a normal number's significand, which the encoding leaves
// out.
inline constexpr uint64_t HIDDEN_BIT = uint64_t{1} << FRACTION_BITS;
// The biased exponent's field, above the fraction; all ones is an infinity
// or a NaN, all zeros a zero or a subnormal.
inline constexpr int EXPONENT_MASK = 0x7FF;
inline constexpr int BIAS = 1023;

} // namespace dosrt
