// The DOS runtime's software floating point against the host's SSE2
// arithmetic, bit for bit (NaNs too: both follow the same rule for which
// NaN comes out), on a table of edge cases and on a million seeded random
// operand pairs per operation; and against Berkeley TestFloat's cases when
// their folder is there.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dos/runtime/soft_float.h"

namespace {

namespace soft = dosrt::soft;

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

// The host's operations, kept out of line so that the compiler neither folds
// them nor swaps the operands of + and * (the first NaN operand wins).
[[gnu::noinline]] double host_add(double a, double b) {
    return a + b;
}
[[gnu::noinline]] double host_subtract(double a, double b) {
    return a - b;
}
[[gnu::noinline]] double host_multiply(double a, double b) {
    return a * b;
}
[[gnu::noinline]] double host_divide(double a, double b) {
    return a / b;
}
[[gnu::noinline]] double host_fmod(double a, double b) {
    return std::fmod(a, b);
}
[[gnu::noinline]] int host_compare(double a, double b) {
    if (std::isunordered(a, b)) return soft::UNORDERED;
    return a < b ? -1 : a > b ? 1 : 0;
}

struct BinaryOperation {
    const char* name;
    uint64_t (*soft)(uint64_t, uint64_t);
    double (*host)(double, double);
};

void PrintTo(const BinaryOperation& op, std::ostream* out) {
    *out << op.name;
}

const BinaryOperation BINARY_OPERATIONS[] = {
    {"add", soft::add, host_add},
    {"subtract", soft::subtract, host_subtract},
    {"multiply", soft::multiply, host_multiply},
    {"divide", soft::divide, host_divide},
    {"fmod", soft::fmod, host_fmod},
};

std::string hex(uint64_t bits) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIX64, bits);
    return text;
}

// Compares one operation on a and b; returns whether they agreed.
bool check_binary(const BinaryOperation& op, uint64_t a, uint64_t b) {
    const uint64_t expected = bits_of(op.host(double_of(a), double_of(b)));
    const uint64_t actual = op.soft(a, b);
    EXPECT_EQ(hex(actual), hex(expected)) << op.name << "(" << hex(a) << ", " << hex(b) << ") "
                                          << double_of(a) << ", " << double_of(b);
    return actual == expected;
}

bool check_compare(uint64_t a, uint64_t b) {
    const int expected = host_compare(double_of(a), double_of(b));
    const int actual = soft::compare(a, b);
    EXPECT_EQ(actual, expected) << "compare(" << hex(a) << ", " << hex(b) << ")";
    return actual == expected;
}

// Both signs of: zero, the smallest and largest subnormals and normals,
// values about 1 and their neighbours, halfway points of rounding at 1, the
// edges of the integers a double holds, infinity, and NaNs quiet and
// signalling, with and without payloads.
const uint64_t EDGE_MAGNITUDES[] = {
    0x0000000000000000, 0x0000000000000001, 0x0000000000000002, 0x0000000000000003,
    0x000FFFFFFFFFFFFF, 0x0008000000000000, 0x0010000000000000, 0x0010000000000001,
    0x001FFFFFFFFFFFFF, 0x0020000000000000, 0x3CA0000000000000, 0x3CA0000000000001,
    0x3C90000000000000, 0x3FE0000000000000, 0x3FEFFFFFFFFFFFFF, 0x3FF0000000000000,
    0x3FF0000000000001, 0x3FF8000000000000, 0x4000000000000000, 0x4008000000000000,
    0x4024000000000000, 0x3FB999999999999A, 0x4330000000000000, 0x433FFFFFFFFFFFFF,
    0x4340000000000000, 0x41DFFFFFFFC00000, 0x41E0000000000000, 0x43E0000000000000,
    0x7FE0000000000000, 0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFE, 0x7FF0000000000000,
    0x7FF8000000000000, 0x7FF8000000000123, 0x7FF0000000000001, 0x7FF4000000000042,
};

std::vector<uint64_t> edge_values() {
    std::vector<uint64_t> values;
    for (uint64_t m : EDGE_MAGNITUDES) {
        values.push_back(m);
        values.push_back(m | uint64_t{1} << 63);
    }
    return values;
}

TEST(SoftFloatEdges, BinaryOperationsOnEveryPair) {
    const std::vector<uint64_t> values = edge_values();
    for (const BinaryOperation& op : BINARY_OPERATIONS)
        for (uint64_t a : values)
            for (uint64_t b : values) check_binary(op, a, b);
}

TEST(SoftFloatEdges, CompareOnEveryPair) {
    const std::vector<uint64_t> values = edge_values();
    for (uint64_t a : values)
        for (uint64_t b : values) check_compare(a, b);
}

// Cases by hand whose result the edge pairs may not show plainly.
TEST(SoftFloatEdges, RoundingOverflowAndUnderflow) {
    struct Case {
        const char* what;
        uint64_t (*op)(uint64_t, uint64_t);
        double a, b, result;
    };
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"a tie rounds to the even 1", soft::add, 1.0, 0x1p-53, 1.0},
        {"a tie rounds up to the even neighbour", soft::add, 1.0 + 0x1p-52, 0x1p-53, 1.0 + 0x1p-51},
        {"just above a tie rounds up", soft::add, 1.0, 0x1.0000000000001p-53, 1.0 + 0x1p-52},
        {"overflow gives infinity", soft::multiply, huge, 2.0, inf},
        {"overflow by rounding", soft::add, huge, 0x1p970, inf},
        {"just below overflow's tie stays", soft::add, huge, 0x1.fffffffffffffp969, huge},
        {"a product becomes subnormal", soft::multiply, 0x1p-1000, 0x1p-40, 0x1p-1040},
        {"half the smallest subnormal is a tie to 0", soft::multiply, tiny, 0.5, 0.0},
        {"more than half rounds up to it", soft::multiply, tiny, 0.75, tiny},
        {"underflow to a negative zero", soft::multiply, -tiny, 0x1p-60, -0.0},
        {"x - x is +0", soft::subtract, 3.25, 3.25, 0.0},
        {"-0 + -0 is -0", soft::add, -0.0, -0.0, -0.0},
        {"a quotient rounds to even", soft::divide, 1.0, 3.0, 0x1.5555555555555p-2},
        {"a quotient becomes subnormal", soft::divide, 0x1p-1023, 0x1p51, tiny},
        {"fmod keeps x's sign", soft::fmod, -7.5, 2.0, -1.5},
        {"fmod of a huge x is exact", soft::fmod, 0x1p1023, 3.0, 2.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(c.op(bits_of(c.a), bits_of(c.b))), hex(bits_of(c.result))) << c.what;
    }
}

// The random operands: plain random patterns, which reach every exponent
// but rarely the extremes, and values built to meet the interesting
// places: exponents at the ends of the range and pairs whose sums, products
// and quotients land about overflow and the subnormals, exponents close
// together so that sums cancel, and fractions with long runs of ones or
// zeros so that results fall on and about the halfway points.
class OperandMaker {
  public:
    explicit OperandMaker(uint64_t seed) : random_(seed) {}

    uint64_t any() { return random_(); }

    uint64_t fraction() {
        switch (random_() % 4) {
        case 0: return random_() & FRACTION;
        case 1: return (random_() >> (12 + random_() % 52)) & FRACTION; // few high bits
        case 2: return (FRACTION >> random_() % 53) ^ (random_() & 7);  // runs of ones
        default: return (random_() % 8) << (random_() % 50);            // few bits
        }
    }

    uint64_t with_exponent(int64_t exponent) {
        if (exponent < 0) exponent = 0;
        if (exponent > 2046) exponent = 2046;
        return (random_() & SIGN) | static_cast<uint64_t>(exponent) << 52 | fraction();
    }

    int64_t exponent() {
        switch (random_() % 4) {
        case 0: return random_() % 4;        // subnormal and the lowest normals
        case 1: return 2046 - random_() % 4; // the highest
        case 2: return 1023 + near();        // about 1
        default: return random_() % 2047;
        }
    }

    int64_t near() { return static_cast<int64_t>(random_() % 9) - 4; }

    // A pair: a random pair, or a and a b beside a or placed so that a + b,
    // a * b or a / b lands at an end of the exponent range.
    std::pair<uint64_t, uint64_t> pair() {
        if (random_() % 4 == 0) return {any(), any()};
        const uint64_t a = with_exponent(exponent());
        const int64_t ea = (a >> 52) & 0x7FF;
        switch (random_() % 6) {
        case 0: return {a, with_exponent(ea + near())};
        case 1: return {a, (a ^ (random_() & 0xFF)) ^ (random_() % 2 ? SIGN : 0)}; // cancelling
        case 2: return {a, with_exponent(1023 - ea + near())};  // product about the subnormals
        case 3: return {a, with_exponent(3069 - ea + near())};  // product about overflow
        case 4: return {a, with_exponent(ea - 1023 + near())};  // quotient about overflow
        default: return {a, with_exponent(ea + 1023 + near())}; // quotient about the subnormals
        }
    }

  private:
    static constexpr uint64_t SIGN = uint64_t{1} << 63;
    static constexpr uint64_t FRACTION = (uint64_t{1} << 52) - 1;
    std::mt19937_64 random_;
};

constexpr uint64_t SEED = 20261224;
constexpr int RANDOM_PAIRS = 1000000;

class SoftFloatRandom : public testing::TestWithParam<BinaryOperation> {};

TEST_P(SoftFloatRandom, AgreesWithTheHardware) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    OperandMaker maker(SEED);
    int failures = 0;
    for (int i = 0; i < RANDOM_PAIRS && failures < 10; ++i) {
        const auto [a, b] = maker.pair();
        failures += !check_binary(GetParam(), a, b);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, SoftFloatRandom, testing::ValuesIn(BINARY_OPERATIONS),
                         [](const testing::TestParamInfo<BinaryOperation>& info) {
                             return std::string(info.param.name);
                         });

TEST(SoftFloatRandomCompare, AgreesWithTheHardware) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    OperandMaker maker(SEED);
    int failures = 0;
    for (int i = 0; i < RANDOM_PAIRS && failures < 10; ++i) {
        auto [a, b] = maker.pair();
        if (i % 8 == 0) b = a ^ (i % 16 == 0 ? uint64_t{1} << 63 : 1); // equal and neighbours
        failures += !check_compare(a, b);
    }
}

// A signalling NaN comes back quiet from the C library's trunc but as it is
// from the code the compiler puts inline in an optimised build: NaNs are
// compared with the quiet bit aside (sign and payload count).
TEST(SoftFloatTrunc, AgreesWithTheCLibrary) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    OperandMaker maker(SEED);
    std::vector<uint64_t> values = edge_values();
    for (int i = 0; i < RANDOM_PAIRS; ++i)
        values.push_back(i % 2 ? maker.any() : maker.with_exponent(1020 + i % 60));
    int failures = 0;
    for (uint64_t x : values) {
        if (failures >= 10) break;
        constexpr uint64_t QUIET = uint64_t{1} << 51;
        const double truncated = std::trunc(double_of(x));
        const uint64_t quiet = std::isnan(truncated) ? QUIET : 0;
        const uint64_t expected = bits_of(truncated) | quiet;
        const uint64_t actual = soft::trunc(x) | quiet;
        EXPECT_EQ(hex(actual), hex(expected)) << "trunc(" << hex(x) << ")";
        failures += actual != expected;
    }
}

// Integers to doubles: exact ones, those that round (ties to even beyond
// 2^53), and the extremes of each type.
TEST(SoftFloatConversions, IntegersToDoubles) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    std::mt19937_64 random(SEED);
    std::vector<uint64_t> values = {0,
                                    1,
                                    (uint64_t{1} << 53) + 1,
                                    (uint64_t{1} << 53) + 3,
                                    0x7FFFFFFF,
                                    0x80000000,
                                    0xFFFFFFFF,
                                    0x7FFFFFFFFFFFFFFF,
                                    0x8000000000000000,
                                    0xFFFFFFFFFFFFFFFF,
                                    0xFFFFFFFF80000000};
    for (int i = 0; i < RANDOM_PAIRS; ++i) values.push_back(random() >> (random() % 64));
    int failures = 0;
    for (uint64_t v : values) {
        if (failures >= 10) break;
        const int64_t s = static_cast<int64_t>(v);
        const int32_t s32 = static_cast<int32_t>(v);
        const uint32_t u32 = static_cast<uint32_t>(v);
        const bool same = soft::from_uint64(v) == bits_of(static_cast<double>(v)) &&
                          soft::from_int64(s) == bits_of(static_cast<double>(s)) &&
                          soft::from_int64(s32) == bits_of(static_cast<double>(s32)) &&
                          soft::from_uint64(u32) == bits_of(static_cast<double>(u32));
        EXPECT_TRUE(same) << hex(v);
        failures += !same;
    }
}

// Doubles to integers truncate toward zero; where C defines the result, the
// hardware's cast gives it. Values that do not fit give the type's x86
// "indefinite" integer.
TEST(SoftFloatConversions, DoublesToIntegersInRange) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    OperandMaker maker(SEED);
    int failures = 0;
    for (int i = 0; i < RANDOM_PAIRS && failures < 10; ++i) {
        const uint64_t x = maker.with_exponent(1010 + i % 80);
        const double d = double_of(x);
        bool same = true;
        if (std::fabs(d) < 0x1p31) same &= soft::to_int32(x) == static_cast<int32_t>(d);
        if (d > -1.0 && d < 0x1p32) same &= soft::to_uint32(x) == static_cast<uint32_t>(d);
        if (std::fabs(d) < 0x1p63) same &= soft::to_int64(x) == static_cast<int64_t>(d);
        if (d > -1.0 && d < 0x1p64) same &= soft::to_uint64(x) == static_cast<uint64_t>(d);
        EXPECT_TRUE(same) << hex(x) << " " << d;
        failures += !same;
    }
}

TEST(SoftFloatConversions, DoublesToIntegersAtTheEdges) {
    struct Case {
        double x;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        uint64_t u64;
    };
    constexpr int32_t I32_MIN = std::numeric_limits<int32_t>::min();
    constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
    constexpr uint32_t U32_MAX = 0xFFFFFFFF;
    constexpr uint64_t U64_MAX = 0xFFFFFFFFFFFFFFFF;
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 0, 0, 0, 0},
        {-0.0, 0, 0, 0, 0},
        {0.9, 0, 0, 0, 0},
        {-0.9, 0, 0, 0, 0},
        {-1.0, -1, U32_MAX, -1, U64_MAX},
        {2.5, 2, 2, 2, 2},
        {-2.5, -2, U32_MAX, -2, U64_MAX},
        {2147483647.9, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
        {2147483648.0, I32_MIN, 0x80000000, 0x80000000, 0x80000000},
        {-2147483648.0, I32_MIN, U32_MAX, -0x80000000LL, U64_MAX},
        {-2147483648.9, I32_MIN, U32_MAX, -0x80000000LL, U64_MAX},
        {-2147483649.0, I32_MIN, U32_MAX, -0x80000001LL, U64_MAX},
        {4294967295.9, I32_MIN, U32_MAX, 0xFFFFFFFFLL, 0xFFFFFFFF},
        {4294967296.0, I32_MIN, U32_MAX, 0x100000000LL, 0x100000000},
        {0x1.fffffffffffffp62, I32_MIN, U32_MAX, 0x7FFFFFFFFFFFFC00, 0x7FFFFFFFFFFFFC00},
        {0x1p63, I32_MIN, U32_MAX, I64_MIN, 0x8000000000000000},
        {-0x1p63, I32_MIN, U32_MAX, I64_MIN, U64_MAX},
        {0x1.fffffffffffffp63, I32_MIN, U32_MAX, I64_MIN, 0xFFFFFFFFFFFFF800},
        {0x1p64, I32_MIN, U32_MAX, I64_MIN, U64_MAX},
        {inf, I32_MIN, U32_MAX, I64_MIN, U64_MAX},
        {-inf, I32_MIN, U32_MAX, I64_MIN, U64_MAX},
        {std::numeric_limits<double>::quiet_NaN(), I32_MIN, U32_MAX, I64_MIN, U64_MAX},
    };
    for (const Case& c : cases) {
        const uint64_t x = bits_of(c.x);
        EXPECT_EQ(soft::to_int32(x), c.i32) << c.x;
        EXPECT_EQ(soft::to_uint32(x), c.u32) << c.x;
        EXPECT_EQ(soft::to_int64(x), c.i64) << c.x;
        EXPECT_EQ(soft::to_uint64(x), c.u64) << c.x;
    }
}

// Berkeley TestFloat's generated cases, one line each: hexadecimal operands,
// then the expected result (and for the conversions to integers the
// exception flags, which only tell the invalid ones: those give the
// indefinite integers as here).
struct TestFloatFile {
    const char* name;
    // Checks one line's fields; returns whether the result agreed.
    bool (*check)(const std::vector<uint64_t>& fields);
};

void PrintTo(const TestFloatFile& file, std::ostream* out) {
    *out << file.name;
}

template <uint64_t (*op)(uint64_t, uint64_t)> bool check_operation(const std::vector<uint64_t>& f) {
    return f.size() >= 3 && op(f[0], f[1]) == f[2];
}

template <bool (*holds)(int)> bool check_relation(const std::vector<uint64_t>& f) {
    return f.size() >= 3 && holds(soft::compare(f[0], f[1])) == (f[2] != 0);
}

bool is_equal(int order) {
    return order == 0;
}
bool is_below(int order) {
    return order == -1;
}
bool is_at_most(int order) {
    return order == -1 || order == 0;
}

template <typename Integer, uint64_t (*from)(Integer)>
bool check_from(const std::vector<uint64_t>& f) {
    return f.size() >= 2 && from(static_cast<Integer>(f[0])) == f[1];
}

template <typename Integer, Integer (*to)(uint64_t)> bool check_to(const std::vector<uint64_t>& f) {
    return f.size() >= 2 && to(f[0]) == static_cast<Integer>(f[1]);
}

uint64_t from_int32(int32_t v) {
    return soft::from_int64(v);
}
uint64_t from_uint32(uint32_t v) {
    return soft::from_uint64(v);
}

const TestFloatFile TESTFLOAT_FILES[] = {
    {"f64_add.level1", check_operation<soft::add>},
    {"f64_add.level2-every128th", check_operation<soft::add>},
    {"f64_sub.level1", check_operation<soft::subtract>},
    {"f64_mul.level1", check_operation<soft::multiply>},
    {"f64_mul.level2-every128th", check_operation<soft::multiply>},
    {"f64_div.level1", check_operation<soft::divide>},
    {"f64_eq.level1", check_relation<is_equal>},
    {"f64_lt_quiet.level1", check_relation<is_below>},
    {"f64_le_quiet.level1", check_relation<is_at_most>},
    {"i32_to_f64.level2", check_from<int32_t, from_int32>},
    {"ui32_to_f64.level2", check_from<uint32_t, from_uint32>},
    {"i64_to_f64.level2", check_from<int64_t, soft::from_int64>},
    {"ui64_to_f64.level2", check_from<uint64_t, soft::from_uint64>},
    {"f64_to_i32_rminMag.level2", check_to<int32_t, soft::to_int32>},
    {"f64_to_ui32_rminMag.level2", check_to<uint32_t, soft::to_uint32>},
    {"f64_to_i64_rminMag.level2", check_to<int64_t, soft::to_int64>},
    {"f64_to_ui64_rminMag.level2", check_to<uint64_t, soft::to_uint64>},
};

std::vector<uint64_t> hex_fields(const char* line) {
    std::vector<uint64_t> fields;
    char* end;
    for (uint64_t v = std::strtoull(line, &end, 16); end != line;
         v = std::strtoull(line, &end, 16)) {
        fields.push_back(v);
        line = end;
    }
    return fields;
}

class SoftFloatTestFloat : public testing::TestWithParam<TestFloatFile> {};

TEST_P(SoftFloatTestFloat, AgreesWithTheCases) {
    const std::filesystem::path folder = TESTFLOAT_DIR;
    const std::filesystem::path file = folder / (std::string(GetParam().name) + ".txt.xz");
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no TestFloat cases at " << file
                     << " (configure with -DQUORVALEN_TESTFLOAT_DIR=FOLDER;"
                     << " docs/developing.md says how to make them)";
    FILE* pipe = popen(("xz -dc '" + file.string() + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot run xz";
    char line[128];
    int lines = 0, failures = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        ++lines;
        if (GetParam().check(hex_fields(line))) continue;
        if (++failures <= 10) ADD_FAILURE() << file.filename() << " line " << lines << ": " << line;
    }
    EXPECT_EQ(pclose(pipe), 0) << "xz failed on " << file;
    EXPECT_EQ(failures, 0) << "of " << lines << " lines";
    EXPECT_GT(lines, 10000) << "too few cases in " << file;
}

INSTANTIATE_TEST_SUITE_P(Files, SoftFloatTestFloat, testing::ValuesIn(TESTFLOAT_FILES),
                         [](const testing::TestParamInfo<TestFloatFile>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
