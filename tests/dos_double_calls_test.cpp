// The functions behind the compiler's double operations on the 16-bit
// target (platforms/dos/runtime/soft_float_calls.cpp), on the host: each bound to its
// operation and type, bit for bit against the host's doubles (NaNs aside,
// whose rule soft_float_test checks), and the comparison's answer read the
// way clang's code reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dos/runtime/soft_float_calls.h"

namespace {

constexpr uint64_t SEED = 20260815;
constexpr int RANDOM_CASES = 20000;

uint64_t bits_of(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double double_of(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

const double INF = std::numeric_limits<double>::infinity();
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

std::vector<double> edge_doubles() {
    return {0.0,           -0.0,
            1.0,           -1.0,
            0.5,           1.5,
            2.0,           3.0,
            1e300,         -1e300,
            1e-300,        5e-324,
            -5e-324,       2.2250738585072014e-308,
            INF,           -INF,
            1.0 / 3,       4294967296.0,
            -2147483648.0, 9.2233720368547758e18};
}

std::vector<double> random_doubles(int count) {
    std::mt19937_64 random(SEED);
    std::vector<double> values;
    while (static_cast<int>(values.size()) < count) {
        const double x = double_of(random());
        if (!std::isnan(x)) values.push_back(x);
        values.push_back(static_cast<double>(static_cast<int64_t>(random())) /
                         static_cast<double>(1 + random() % 1000));
    }
    return values;
}

struct Arithmetic {
    const char* name;
    uint64_t (*call)(uint64_t, uint64_t);
    double (*host)(double, double);
};

const Arithmetic ARITHMETIC[] = {
    {"add", dos_double_add, [](double a, double b) { return a + b; }},
    {"subtract", dos_double_subtract, [](double a, double b) { return a - b; }},
    {"multiply", dos_double_multiply, [](double a, double b) { return a * b; }},
    {"divide", dos_double_divide, [](double a, double b) { return a / b; }},
};

class DoubleArithmetic : public testing::TestWithParam<Arithmetic> {};

TEST_P(DoubleArithmetic, AgreesWithTheHost) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    const Arithmetic& op = GetParam();
    std::vector<double> values = edge_doubles();
    const std::vector<double> more = random_doubles(RANDOM_CASES);
    values.insert(values.end(), more.begin(), more.end());
    int failures = 0;
    for (size_t i = 0; i + 1 < values.size() && failures < 10; ++i) {
        const double a = values[i], b = values[values.size() - 1 - i];
        const double expected = op.host(a, b);
        const uint64_t actual = op.call(bits_of(a), bits_of(b));
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(double_of(actual))) << op.name << "(" << a << ", " << b << ")";
            continue;
        }
        EXPECT_EQ(actual, bits_of(expected)) << op.name << "(" << a << ", " << b << ")";
        failures += actual != bits_of(expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, DoubleArithmetic, testing::ValuesIn(ARITHMETIC),
                         [](const testing::TestParamInfo<Arithmetic>& info) {
                             return std::string(info.param.name);
                         });

// Each comparison as clang 14 compiles it from __mspabi_cmpd's answer.
struct Comparison {
    const char* name;
    bool (*host)(double, double);
    bool (*from_answer)(int16_t);
    bool with_a_nan; // what the answer -1 gives
};

const Comparison COMPARISONS[] = {
    {"equal", [](double a, double b) { return a == b; }, [](int16_t r) { return r == 0; }, false},
    {"not_equal", [](double a, double b) { return a != b; }, [](int16_t r) { return r != 0; },
     true},
    {"less", [](double a, double b) { return a < b; }, [](int16_t r) { return r < 0; }, true},
    {"less_or_equal", [](double a, double b) { return a <= b; }, [](int16_t r) { return r < 1; },
     true},
    {"greater", [](double a, double b) { return a > b; }, [](int16_t r) { return r >= 1; }, false},
    {"greater_or_equal", [](double a, double b) { return a >= b; },
     [](int16_t r) { return r >= 0; }, false},
};

class DoubleComparison : public testing::TestWithParam<Comparison> {};

TEST_P(DoubleComparison, AgreesWithTheHostOnNumbers) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    const Comparison& c = GetParam();
    std::vector<double> values = edge_doubles();
    const std::vector<double> more = random_doubles(2000);
    values.insert(values.end(), more.begin(), more.end());
    int failures = 0;
    for (size_t i = 0; i < values.size() && failures < 10; ++i)
        for (double b : {values[i], -values[i], values[values.size() - 1 - i]}) {
            const double a = values[i];
            const bool actual = c.from_answer(dos_double_compare(bits_of(a), bits_of(b)));
            EXPECT_EQ(actual, c.host(a, b)) << a << " " << c.name << " " << b;
            failures += actual != c.host(a, b);
        }
}

// A NaN answers -1: equality and the greater tests fail as on the host, and
// the less tests hold, which clang's code leaves no way to avoid.
TEST_P(DoubleComparison, GivesTheDocumentedResultWithANaN) {
    const Comparison& c = GetParam();
    for (double x : edge_doubles()) {
        EXPECT_EQ(c.from_answer(dos_double_compare(bits_of(NAN_VALUE), bits_of(x))), c.with_a_nan);
        EXPECT_EQ(c.from_answer(dos_double_compare(bits_of(x), bits_of(-NAN_VALUE))), c.with_a_nan);
    }
    const bool host_with_a_nan = c.host(NAN_VALUE, 1.0);
    if (std::string(c.name).find("less") == std::string::npos) {
        EXPECT_EQ(c.with_a_nan, host_with_a_nan);
    }
}

INSTANTIATE_TEST_SUITE_P(Comparisons, DoubleComparison, testing::ValuesIn(COMPARISONS),
                         [](const testing::TestParamInfo<Comparison>& info) {
                             return std::string(info.param.name);
                         });

TEST(DoubleUnordered, IsNonzeroExactlyWithANaN) {
    for (double a : edge_doubles()) {
        EXPECT_EQ(__unorddf2(bits_of(a), bits_of(-a)), 0) << a;
        EXPECT_NE(__unorddf2(bits_of(a), bits_of(NAN_VALUE)), 0) << a;
        EXPECT_NE(__unorddf2(bits_of(-NAN_VALUE), bits_of(a)), 0) << a;
    }
}

// The integer conversions, each of its own type, on values in range of it.
TEST(DoubleConversions, IntegersToDoublesAgreeWithTheHost) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    std::mt19937_64 random(SEED);
    for (int i = 0; i < RANDOM_CASES; ++i) {
        const uint64_t v = random() >> (random() % 64);
        const int64_t s = (random() % 2) ? static_cast<int64_t>(v) : -static_cast<int64_t>(v);
        ASSERT_EQ(__mspabi_fltlid(static_cast<int32_t>(s)),
                  bits_of(static_cast<double>(static_cast<int32_t>(s))));
        ASSERT_EQ(__mspabi_fltuld(static_cast<uint32_t>(v)),
                  bits_of(static_cast<double>(static_cast<uint32_t>(v))));
        ASSERT_EQ(__mspabi_fltllid(s), bits_of(static_cast<double>(s)));
        ASSERT_EQ(__mspabi_fltulld(v), bits_of(static_cast<double>(v)));
    }
    EXPECT_EQ(__mspabi_fltuld(0xFFFFFFFFu), bits_of(4294967295.0));
    EXPECT_EQ(__mspabi_fltlid(INT32_MIN), bits_of(-2147483648.0));
    EXPECT_EQ(__mspabi_fltulld(UINT64_MAX), bits_of(18446744073709551616.0));
    EXPECT_EQ(__mspabi_fltllid(INT64_MIN), bits_of(-9223372036854775808.0));
}

TEST(DoubleConversions, DoublesToIntegersAgreeWithTheHost) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    std::mt19937_64 random(SEED);
    for (int i = 0; i < RANDOM_CASES; ++i) {
        const double scale = std::ldexp(1.0, static_cast<int>(random() % 64));
        const double x = static_cast<double>(random() % 1000000007) / 1000000007.0 * scale;
        if (x < 2147483648.0) {
            ASSERT_EQ(__mspabi_fixdli(bits_of(x)), static_cast<int32_t>(x)) << x;
            ASSERT_EQ(__mspabi_fixdli(bits_of(-x)), static_cast<int32_t>(-x)) << x;
        }
        if (x < 4294967296.0) {
            ASSERT_EQ(__mspabi_fixdul(bits_of(x)), static_cast<uint32_t>(x)) << x;
        }
        if (x < 9223372036854775808.0) {
            ASSERT_EQ(__mspabi_fixdlli(bits_of(x)), static_cast<int64_t>(x)) << x;
            ASSERT_EQ(__mspabi_fixdlli(bits_of(-x)), static_cast<int64_t>(-x)) << x;
        }
        ASSERT_EQ(__mspabi_fixdull(bits_of(x)), static_cast<uint64_t>(x)) << x;
    }
    EXPECT_EQ(__mspabi_fixdli(bits_of(-2147483648.0)), INT32_MIN);
    EXPECT_EQ(__mspabi_fixdul(bits_of(4294967295.9)), 0xFFFFFFFFu);
    EXPECT_EQ(__mspabi_fixdlli(bits_of(-9223372036854775808.0)), INT64_MIN);
    EXPECT_EQ(__mspabi_fixdull(bits_of(18446744073709549568.0)), 18446744073709549568ull);
}

} // namespace
