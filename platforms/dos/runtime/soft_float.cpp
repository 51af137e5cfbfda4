// Each operation takes its special cases (NaN, infinity, zero) first, then
// unpacks the operands to a working form, works on the significands and
// rounds once, in round_and_pack. The code is written for size: the DOS
// build is short of room, and 64-bit work in 16-bit code is long, so shifts
// by a variable count are loops of single-bit shifts (a variable 64-bit
// shift is a call there), products are shift and add, quotients and
// remainders long division.
#include "dos/runtime/soft_float.h"

#include "dos/runtime/binary64.h"

namespace dosrt::soft {

namespace {

constexpr uint64_t INFINITY_BITS = uint64_t{EXPONENT_MASK} << FRACTION_BITS;
constexpr uint64_t QUIET = uint64_t{1} << (FRACTION_BITS - 1);
constexpr uint64_t DEFAULT_NAN = SIGN | INFINITY_BITS | QUIET;

// The working form of a significand: its leading bit (the hidden bit of a
// normal number) at bit 62, and below the last bit of the result ten more
// bits, which keep what rounding needs (the lowest of them sticky: set when
// any bit below it was). A sum fits below bit 64, a difference loses no
// bit when the exponents are close, a product and a quotient keep their
// rounding bits.
constexpr int ROUND_BITS = 10;
constexpr int LEADING_BIT = FRACTION_BITS + ROUND_BITS;
constexpr uint64_t HALF_LAST_BIT = uint64_t{1} << (ROUND_BITS - 1);

uint64_t magnitude(uint64_t x) {
    return x & ~SIGN;
}

bool is_nan(uint64_t x) {
    return magnitude(x) > INFINITY_BITS;
}

bool is_infinite(uint64_t x) {
    return magnitude(x) == INFINITY_BITS;
}

int biased_exponent(uint64_t x) {
    return static_cast<int>(x >> FRACTION_BITS) & EXPONENT_MASK;
}

// As x86 SSE2: the first operand if it is a NaN, else the second, quiet.
uint64_t propagate_nan(uint64_t a, uint64_t b) {
    return (is_nan(a) ? a : b) | QUIET;
}

// x >> count with the bits shifted out folded into the lowest bit. Once x
// is 0 or 1 it stays so.
uint64_t shift_right_sticky(uint64_t x, int count) {
    for (; count > 0 && x > 1; --count) x = (x >> 1) | (x & 1);
    return x;
}

// A finite x unpacked: its magnitude is significand * 2^(exponent - BIAS -
// LEADING_BIT), with the significand in the working form and the biased
// exponent of the encoding (a subnormal's is 1). Normalised, a nonzero
// significand is shifted up to the leading bit.
uint64_t unpack(uint64_t x, int& exponent, bool normalised) {
    exponent = biased_exponent(x);
    uint64_t significand = x & FRACTION;
    if (exponent == 0) {
        exponent = 1;
    } else {
        significand |= HIDDEN_BIT;
    }
    significand <<= ROUND_BITS;
    for (; normalised && significand != 0 && (significand >> LEADING_BIT) == 0; --exponent)
        significand <<= 1;
    return significand;
}

// The double nearest to sign * significand * 2^(exponent - BIAS -
// LEADING_BIT), ties to even; the significand may have any bits below 2^64.
// A tiny result becomes subnormal or zero, a huge one infinite.
uint64_t round_and_pack(uint64_t sign, int exponent, uint64_t significand) {
    if (significand == 0) return sign;
    if ((significand >> (LEADING_BIT + 1)) != 0) {
        significand = shift_right_sticky(significand, 1);
        ++exponent;
    }
    for (; (significand >> LEADING_BIT) == 0; --exponent) significand <<= 1;
    if (exponent >= EXPONENT_MASK) return sign | INFINITY_BITS;
    if (exponent < 1) {
        significand = shift_right_sticky(significand, 1 - exponent);
        exponent = 1;
    }
    const uint64_t last_bit = (significand >> ROUND_BITS) & 1;
    significand = (significand + HALF_LAST_BIT - 1 + last_bit) >> ROUND_BITS;
    // The hidden bit adds one to the exponent field: a subnormal has none,
    // and a significand that rounds up to the next power of two carries
    // into it, up to infinity.
    return sign | ((static_cast<uint64_t>(exponent - 1) << FRACTION_BITS) + significand);
}

// a + b, or a - b with b's sign turned by negate_b.
uint64_t add_or_subtract(uint64_t a, uint64_t b, uint64_t negate_b) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    b ^= negate_b;
    if (is_infinite(a)) return is_infinite(b) && a != b ? DEFAULT_NAN : a;
    if (is_infinite(b)) return b;
    if (magnitude(a) < magnitude(b)) {
        const uint64_t larger = b;
        b = a;
        a = larger;
    }
    int exponent_a, exponent_b;
    const uint64_t significand_a = unpack(a, exponent_a, false);
    const uint64_t significand_b = unpack(b, exponent_b, false);
    const uint64_t aligned = shift_right_sticky(significand_b, exponent_a - exponent_b);
    const bool same_sign = ((a ^ b) & SIGN) == 0;
    const uint64_t sum = same_sign ? significand_a + aligned : significand_a - aligned;
    // An exact zero is +0, but for -0 + -0.
    const uint64_t sign = (sum == 0 ? a & b : a) & SIGN;
    return round_and_pack(sign, exponent_a, sum);
}

// Long division of remainder by divisor, one quotient bit a step for steps
// steps, the remainder doubled after each. The remainder must start below
// twice the divisor, as it does when both are in the normalised working
// form.
uint64_t long_divide(uint64_t& remainder, uint64_t divisor, int steps) {
    uint64_t quotient = 0;
    for (; steps > 0; --steps) {
        quotient <<= 1;
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1;
        }
        remainder <<= 1;
    }
    return quotient;
}

// The operands of a product or a quotient, by what they give.
enum Kind { ZERO, FINITE, INFINITE };

Kind kind_of(uint64_t x) {
    if (magnitude(x) == 0) return ZERO;
    return is_infinite(x) ? INFINITE : FINITE;
}

// a * b, or a / b. A quotient's special cases are a product's with the
// divisor's zero and infinity swapped: x / 0 is infinite as x * Inf is,
// x / Inf is 0 as x * 0 is, 0 / 0 and Inf / Inf are invalid as 0 * Inf is.
uint64_t multiply_or_divide(uint64_t a, uint64_t b, bool dividing) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    const uint64_t sign = (a ^ b) & SIGN;
    const Kind kind_a = kind_of(a);
    const Kind kind_b = dividing ? Kind(INFINITE - kind_of(b)) : kind_of(b);
    if (kind_a != FINITE && kind_a + kind_b == INFINITE) return DEFAULT_NAN;
    if (kind_a == ZERO || kind_b == ZERO) return sign;
    if (kind_a == INFINITE || kind_b == INFINITE) return sign | INFINITY_BITS;
    int exponent_a, exponent_b;
    const uint64_t significand_a = unpack(a, exponent_a, true);
    const uint64_t significand_b = unpack(b, exponent_b, true);
    if (dividing) {
        // Both significands lie in [2^62, 2^63): the quotient's first bit
        // is at bit 62 or 61.
        uint64_t remainder = significand_a;
        const uint64_t quotient = long_divide(remainder, significand_b, LEADING_BIT + 1);
        return round_and_pack(sign, exponent_a - exponent_b + BIAS, quotient | (remainder != 0));
    }
    // Shift and add over the multiplier's 53 bits, lowest first: the
    // product of the working form and the plain significand, halved at each
    // step, stays below the multiplicand; the bits that drop out are sticky.
    uint64_t product = 0;
    for (uint64_t multiplier = significand_b >> ROUND_BITS; multiplier != 0; multiplier >>= 1) {
        if (multiplier & 1) product += significand_a;
        product = shift_right_sticky(product, 1);
    }
    return round_and_pack(sign, exponent_a + exponent_b - BIAS + 1, product);
}

// Doubles ordered as signed integers: a negative number's magnitude
// negated, so that both zeros are 0.
int64_t order_key(uint64_t x) {
    const int64_t key = static_cast<int64_t>(magnitude(x));
    return (x & SIGN) ? -key : key;
}

} // namespace

uint64_t add(uint64_t a, uint64_t b) {
    return add_or_subtract(a, b, 0);
}

uint64_t subtract(uint64_t a, uint64_t b) {
    return add_or_subtract(a, b, SIGN);
}

uint64_t multiply(uint64_t a, uint64_t b) {
    return multiply_or_divide(a, b, false);
}

uint64_t divide(uint64_t a, uint64_t b) {
    return multiply_or_divide(a, b, true);
}

int compare(uint64_t a, uint64_t b) {
    if (is_nan(a) || is_nan(b)) return UNORDERED;
    const int64_t key_a = order_key(a), key_b = order_key(b);
    return (key_a > key_b) - (key_a < key_b);
}

uint64_t from_uint64(uint64_t value) {
    return round_and_pack(0, BIAS + LEADING_BIT, value);
}

uint64_t from_int64(int64_t value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    if (value < 0) return round_and_pack(SIGN, BIAS + LEADING_BIT, 0 - bits);
    return round_and_pack(0, BIAS + LEADING_BIT, bits);
}

namespace {

// The magnitude of x truncated toward zero, when x is a number below 2^64.
struct Truncation {
    uint64_t magnitude;
    bool fits;
};

Truncation truncate_magnitude(uint64_t x) {
    const int exponent = biased_exponent(x) - BIAS;
    if (exponent < 0) return {0, true};
    if (exponent >= 64) return {0, false}; // also infinity and NaN
    // The significand with its leading bit at 63, shifted down to the units.
    uint64_t significand = ((x & FRACTION) | HIDDEN_BIT) << (63 - FRACTION_BITS);
    for (int count = 63 - exponent; count > 0; --count) significand >>= 1;
    return {significand, true};
}

// The truncation of x as a signed integer from -(highest + 1) to highest,
// in the lower bits.
uint64_t to_signed(uint64_t x, uint64_t highest) {
    const Truncation t = truncate_magnitude(x);
    const bool negative = (x & SIGN) != 0;
    if (!t.fits || t.magnitude > highest + negative) return highest + 1;
    return negative ? 0 - t.magnitude : t.magnitude;
}

uint64_t to_unsigned(uint64_t x, uint64_t highest) {
    const Truncation t = truncate_magnitude(x);
    const bool negative = (x & SIGN) != 0;
    if (!t.fits || t.magnitude > highest || (negative && t.magnitude != 0)) return highest;
    return t.magnitude;
}

} // namespace

int32_t to_int32(uint64_t x) {
    return static_cast<int32_t>(to_signed(x, 0x7FFFFFFF));
}

uint32_t to_uint32(uint64_t x) {
    return static_cast<uint32_t>(to_unsigned(x, 0xFFFFFFFF));
}

int64_t to_int64(uint64_t x) {
    return static_cast<int64_t>(to_signed(x, ~SIGN));
}

uint64_t to_uint64(uint64_t x) {
    return to_unsigned(x, ~uint64_t{0});
}

uint64_t trunc(uint64_t x) {
    const int exponent = biased_exponent(x);
    if (exponent < BIAS) return x & SIGN;
    // The fraction bits below the units, cleared (none from 2^52 on: also
    // infinity and NaN stay as they are).
    uint64_t below_units = FRACTION;
    for (int count = exponent - BIAS; count > 0; --count) below_units >>= 1;
    return x & ~below_units;
}

uint64_t fmod(uint64_t x, uint64_t y) {
    if (is_nan(x) || is_nan(y)) return propagate_nan(x, y);
    if (is_infinite(x) || magnitude(y) == 0) return DEFAULT_NAN;
    if (magnitude(x) < magnitude(y)) return x;
    int exponent_x, exponent_y;
    uint64_t remainder = unpack(x, exponent_x, true);
    const uint64_t divisor = unpack(y, exponent_y, true);
    // Long division down to the divisor's exponent, keeping only the
    // remainder, which the last step leaves doubled: every step is exact,
    // and so is the result.
    long_divide(remainder, divisor, exponent_x - exponent_y + 1);
    return round_and_pack(x & SIGN, exponent_y - 1, remainder);
}

} // namespace dosrt::soft
