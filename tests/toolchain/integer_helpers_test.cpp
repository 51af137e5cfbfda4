// The compiler's integer helpers in 8086 code (platforms/dos/runtime/arith*.S), run
// in unicorn against the host's arithmetic: every pair of a table of edge
// values and RANDOM_CASES seeded random pairs per helper. Where C++ leaves
// the result undefined (division by zero, the most negative number divided
// by -1) the helpers' documented results are expected.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "helper_cases.h"
#include "runner.h"
#include "test_snippet.h"

namespace {

using Host = uint64_t (*)(uint64_t a, uint64_t b);

struct BinaryHelper {
    const char* name;
    int bits;
    Host host;
    Convention convention = Convention::ordinary;
};

template <typename T> T as(uint64_t v) {
    return static_cast<T>(v);
}

// The division helpers' results where C++ has none: all ones for a
// quotient by zero, the dividend for a remainder by zero, and the most
// negative number by -1 wraps (quotient) or gives 0 (remainder).
template <typename S> bool overflows(uint64_t a, uint64_t b) {
    return as<S>(a) == std::numeric_limits<S>::min() && as<S>(b) == -1;
}
template <typename U> uint64_t quotient_u(uint64_t a, uint64_t b) {
    return as<U>(b) == 0 ? as<U>(~U{0}) : as<U>(as<U>(a) / as<U>(b));
}
template <typename U> uint64_t remainder_u(uint64_t a, uint64_t b) {
    return as<U>(b) == 0 ? as<U>(a) : as<U>(as<U>(a) % as<U>(b));
}
template <typename S, typename U> uint64_t quotient_s(uint64_t a, uint64_t b) {
    if (as<S>(b) == 0) return as<U>(~U{0});
    if (overflows<S>(a, b)) return as<U>(a);
    return as<U>(as<S>(a) / as<S>(b));
}
template <typename S, typename U> uint64_t remainder_s(uint64_t a, uint64_t b) {
    if (as<S>(b) == 0) return as<U>(a);
    if (overflows<S>(a, b)) return 0;
    return as<U>(as<S>(a) % as<S>(b));
}
template <typename U> uint64_t product(uint64_t a, uint64_t b) {
    return as<U>(as<U>(a) * as<U>(b));
}

const BinaryHelper BINARY_HELPERS[] = {
    {"__mspabi_mpyi", 16, product<uint16_t>},
    {"__mspabi_divu", 16, quotient_u<uint16_t>},
    {"__mspabi_remu", 16, remainder_u<uint16_t>},
    {"__mspabi_divi", 16, quotient_s<int16_t, uint16_t>},
    {"__mspabi_remi", 16, remainder_s<int16_t, uint16_t>},
    {"__mspabi_mpyl", 32, product<uint32_t>},
    {"__mspabi_divul", 32, quotient_u<uint32_t>},
    {"__mspabi_remul", 32, remainder_u<uint32_t>},
    {"__mspabi_divli", 32, quotient_s<int32_t, uint32_t>},
    {"__mspabi_remli", 32, remainder_s<int32_t, uint32_t>},
    {"__mspabi_mpyll", 64, product<uint64_t>, Convention::first_in_r8},
    {"__mspabi_divull", 64, quotient_u<uint64_t>, Convention::first_in_r8},
    {"__mspabi_remull", 64, remainder_u<uint64_t>, Convention::first_in_r8},
    {"__mspabi_divlli", 64, quotient_s<int64_t, uint64_t>, Convention::first_in_r8},
    {"__mspabi_remlli", 64, remainder_s<int64_t, uint64_t>, Convention::first_in_r8},
};

Arg arg(int bits, uint64_t v) {
    return Arg{v, bits / 16};
}

// Runs one pair; false (with a test failure) when the helper disagrees.
bool check(const BinaryHelper& h, uint64_t a, uint64_t b) {
    const uint64_t expected = h.host(a, b);
    const uint64_t actual =
        call(the_snippet(), h.name, {arg(h.bits, a), arg(h.bits, b)}, h.bits / 16, h.convention);
    EXPECT_EQ(actual, expected) << h.name << "(" << std::hex << a << ", " << b << ")";
    return actual == expected;
}

class IntegerHelper : public testing::TestWithParam<BinaryHelper> {};

TEST_P(IntegerHelper, AgreesWithTheHostOnEdgeValues) {
    const BinaryHelper& h = GetParam();
    const std::vector<uint64_t> values = edge_values(h.bits);
    int failures = 0;
    for (uint64_t a : values)
        for (uint64_t b : values)
            if (failures < 10) failures += !check(h, a, b);
}

TEST_P(IntegerHelper, AgreesWithTheHostOnRandomOperands) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    const BinaryHelper& h = GetParam();
    OperandMaker maker(SEED, h.bits);
    int failures = 0;
    for (int i = 0; i < RANDOM_CASES && failures < 10; ++i) {
        const uint64_t a = maker.next();
        failures += !check(h, a, maker.next());
    }
}

INSTANTIATE_TEST_SUITE_P(Helpers, IntegerHelper, testing::ValuesIn(BINARY_HELPERS),
                         [](const testing::TestParamInfo<BinaryHelper>& info) {
                             return std::string(info.param.name);
                         });

// The shifts by a count, which clang passes as a byte: counts of the
// width and more shift every bit out (zeros, or copies of the sign).
struct ShiftHelper {
    const char* name;
    int bits;
    uint64_t (*host)(uint64_t value, int count, int bits);
};

uint64_t shift_left(uint64_t v, int count, int bits) {
    return count >= bits ? 0 : (v << count) & width_mask(bits);
}
uint64_t shift_right_logical(uint64_t v, int count, int bits) {
    return count >= bits ? 0 : v >> count;
}
uint64_t shift_right_arithmetic(uint64_t v, int count, int bits) {
    const bool negative = (v >> (bits - 1)) & 1;
    const uint64_t fill = negative ? width_mask(bits) : 0;
    if (count >= bits) return fill;
    return count == 0 ? v : ((v >> count) | (fill << (bits - count))) & width_mask(bits);
}

const ShiftHelper SHIFT_HELPERS[] = {
    {"__mspabi_slll", 32, shift_left},
    {"__mspabi_srll", 32, shift_right_logical},
    {"__mspabi_sral", 32, shift_right_arithmetic},
    {"__ashldi3", 64, shift_left},
    {"__lshrdi3", 64, shift_right_logical},
    {"__ashrdi3", 64, shift_right_arithmetic},
};

bool check_shift(const ShiftHelper& h, uint64_t v, int count) {
    const uint64_t expected = h.host(v, count, h.bits);
    const uint64_t actual = call(the_snippet(), h.name,
                                 {arg(h.bits, v), w16(static_cast<uint16_t>(count))}, h.bits / 16);
    EXPECT_EQ(actual, expected) << h.name << "(" << std::hex << v << ", " << std::dec << count
                                << ")";
    return actual == expected;
}

class ShiftHelperTest : public testing::TestWithParam<ShiftHelper> {};

TEST_P(ShiftHelperTest, AgreesWithTheHostOnEdgeValuesAndEveryCount) {
    const ShiftHelper& h = GetParam();
    std::vector<int> counts;
    for (int c = 0; c <= h.bits + 1; ++c) counts.push_back(c);
    counts.push_back(h.bits + h.bits / 2 - 1);
    counts.push_back(255);
    int failures = 0;
    for (uint64_t v : edge_values(h.bits))
        for (int c : counts)
            if (failures < 10) failures += !check_shift(h, v, c);
}

TEST_P(ShiftHelperTest, AgreesWithTheHostOnRandomOperands) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    const ShiftHelper& h = GetParam();
    OperandMaker maker(SEED, h.bits);
    std::mt19937 counts(SEED);
    int failures = 0;
    for (int i = 0; i < RANDOM_CASES && failures < 10; ++i)
        failures += !check_shift(h, maker.next(), static_cast<int>(counts() % h.bits));
}

INSTANTIATE_TEST_SUITE_P(Helpers, ShiftHelperTest, testing::ValuesIn(SHIFT_HELPERS),
                         [](const testing::TestParamInfo<ShiftHelper>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
