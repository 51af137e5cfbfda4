// The DOS runtime's formatter against the host C library's snprintf: for
// every form the program prints, the two must give the same characters and
// the same length.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "dos/runtime/format.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr size_t ROOM = 1024;

struct Result {
    std::string text;
    int length;
};

Result ours(const char* format, ...) {
    char out[ROOM];
    va_list args;
    va_start(args, format);
    int length = dosrt::format(out, sizeof out, format, args);
    va_end(args);
    return {out, length};
}

Result library(const char* format, ...) {
    char out[ROOM];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    return {out, length};
}

#define EXPECT_SAME(...)                                                                           \
    do {                                                                                           \
        Result expected = library(__VA_ARGS__);                                                    \
        Result actual = ours(__VA_ARGS__);                                                         \
        EXPECT_EQ(actual.text, expected.text) << "format args: " #__VA_ARGS__;                     \
        EXPECT_EQ(actual.length, expected.length) << "format args: " #__VA_ARGS__;                 \
    } while (0)

double from_bits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const char* const DOUBLE_FORMATS[] = {"%.1f",  "%6.1f",  "%7.1f",   "%8.1f",   "%f",
                                      "%.0f",  "%.2f",   "%.3f",    "%.17f",   "%.40f",
                                      "%3.0f", "%12.5f", "%-9.2f|", "%-12.1f|"};

// Ties and near-ties at the first decimal and at the integer, values whose
// nearest double lies just below or above a decimal tie, the extremes of the
// double range, the reference table's figures and the special values.
const double DOUBLE_VALUES[] = {0.0,
                                -0.0,
                                0.05,
                                0.15,
                                0.25,
                                0.35,
                                0.45,
                                0.5,
                                1.5,
                                2.5,
                                -2.5,
                                3.5,
                                2.25,
                                -2.25,
                                0.95,
                                9.95,
                                9.96,
                                99.95,
                                999.95,
                                -999.95,
                                3.4659999999999997,
                                3.466,
                                0.04,
                                -0.04,
                                -0.05,
                                -1.0,
                                1.0,
                                43.6,
                                1.718,
                                2.84,
                                1.17,
                                0x1.5eb851eb851ebp+0,
                                0x1.020c49ba5e353p+1,
                                0x1.aac083126e978p+0,
                                0x1.9999999999999p+1,
                                0x1.4a3d70a3d70a3p+1,
                                0x1.bba5e353f7cedp+1,
                                1e15,
                                123456789.125,
                                4503599627370495.5,
                                9007199254740993.0,
                                1e22,
                                1e23,
                                1e300,
                                -1e300,
                                DBL_MAX,
                                -DBL_MAX,
                                DBL_MIN,
                                -DBL_MIN,
                                DBL_TRUE_MIN,
                                1e-300,
                                0.1,
                                0.3,
                                2.0 / 3.0,
                                1e-5,
                                0.000005,
                                5e-7,
                                0.0000005,
                                INF,
                                -INF,
                                std::nan(""),
                                -std::nan(""),
                                from_bits(0x7FF0000000000001),
                                from_bits(0xFFF8000000000000)};

TEST(DosFormat, FixedMatchesTheCLibraryForEveryTableValue) {
    for (const char* format : DOUBLE_FORMATS)
        for (double value : DOUBLE_VALUES) EXPECT_SAME(format, value);
}

TEST(DosFormat, StarWidthsOfTheReport) {
    for (int width : {0, 1, 6, 7, 8, 20, -8})
        for (double value : DOUBLE_VALUES) {
            EXPECT_SAME("%*.1f", width, value);
            EXPECT_SAME("%*s", width, "Inf");
        }
}

TEST(DosFormat, StarPrecision) {
    for (int precision : {-1, 0, 1, 5})
        for (double value : {0.25, 2.5, 1e300, -0.0}) EXPECT_SAME("%.*f", precision, value);
    EXPECT_SAME("%*.*s", 10, 3, "abcdef");
}

// Doubles of every exponent from a fixed sequence of bit patterns, the
// special values included.
TEST(DosFormat, FixedMatchesTheCLibraryAcrossTheDoubleRange) {
    uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double value = from_bits(state);
        EXPECT_SAME("%.1f", value);
        EXPECT_SAME("%.0f", value);
        EXPECT_SAME("%.6f", value);
        if (testing::Test::HasFailure()) break;
    }
}

// Hundredths and thousandths of moderate size, where the first decimal
// often lies at a tie or next to one.
TEST(DosFormat, FixedMatchesTheCLibraryOnDecimalGrids) {
    for (int n = -20000; n <= 20000; ++n) {
        EXPECT_SAME("%.1f", n / 100.0);
        EXPECT_SAME("%6.1f", n / 1000.0);
        EXPECT_SAME("%.2f", n / 1000.0);
        if (testing::Test::HasFailure()) break;
    }
}

TEST(DosFormat, Integers) {
    for (int value : {0, 1, -1, 7, 42, -42, 65536, 32256, -32768, INT_MAX, INT_MIN}) {
        EXPECT_SAME("%d", value);
        EXPECT_SAME("%5d", value);
        EXPECT_SAME("%-5d|", value);
        EXPECT_SAME("%*d", 12, value);
        EXPECT_SAME("%*d|", -12, value);
        EXPECT_SAME("%i", value);
    }
    for (long value : {0L, 2128L, -1L, 4000L, 2047999L, LONG_MAX, LONG_MIN}) {
        EXPECT_SAME("%ld", value);
        EXPECT_SAME("%8ld", value);
        EXPECT_SAME("%-8ld|", value);
    }
}

TEST(DosFormat, CharactersAndStrings) {
    for (char c : {'A', 'z', ' ', '\xDB', '\x10'}) {
        EXPECT_SAME("%c", c);
        EXPECT_SAME("%3c", c);
        EXPECT_SAME("%-3c|", c);
    }
    for (const char* s : {"", "IBM PC AT Model 99  (6/1)", "a name that is longer than 26 chars",
                          "\xDB\xDB\xDD\x11\xCD"}) {
        EXPECT_SAME("%s", s);
        EXPECT_SAME("%26.26s", s);
        EXPECT_SAME("%27.27s", s);
        EXPECT_SAME("%.3s", s);
        EXPECT_SAME("%.0s|", s);
        EXPECT_SAME("%-10s|", s);
        EXPECT_SAME("%*s|", 5, s);
    }
}

// The program's own format lines, each with typical arguments.
TEST(DosFormat, TheProgramsLines) {
    EXPECT_SAME("%*sBenchmark now running. Please wait...\n\n", 22, "");
    EXPECT_SAME("%*sPercent Complete%*s\n", 33, "", 26, "");
    EXPECT_SAME("\n\nThis program requires %ld KB, and drive %c has only %ld KB.\n", 2128L, 'C',
                1016L);
    EXPECT_SAME("Run hard disk benchmarks using drive %c? (Y, N, Q): ", 'D');
    EXPECT_SAME("\n%s: %s\n", "\n\nKestobern (dw)", "No space left on device");
    EXPECT_SAME("\n Error writing sector %ld (%d/%d). Aborting.\n", 3969L, 32256, -1);
    EXPECT_SAME("Error in lseek. (%ld). Aborting.\n", 2047488L);
    EXPECT_SAME("%26.26s%s  %27.27s%s%s", "[This System]", "  43.6", "\x10\xDB\xDB\x11\xCD",
                "    1.0", "     Inf");
    EXPECT_SAME("100%% done");
}

TEST(DosFormat, UnknownConversionsAreWrittenAsTheyStand) {
    EXPECT_EQ(ours("%q and %").text, "%q and %");
    EXPECT_EQ(ours("%-5q").text, "%-5q");
}

// A short buffer gets what fits and a terminator; the length is the whole
// result's, as with snprintf.
TEST(DosFormat, ShortBuffers) {
    for (size_t room : {size_t{0}, size_t{1}, size_t{2}, size_t{6}, size_t{7}, size_t{40}}) {
        char expected[64], actual[64];
        std::memset(expected, '#', sizeof expected);
        std::memset(actual, '#', sizeof actual);
        int expected_length = std::snprintf(expected, room, "%6.1f|%s", 999.95, "tail");
        auto call = [&](char* out, size_t r, ...) {
            va_list args;
            va_start(args, r);
            int n = dosrt::format(out, r, "%6.1f|%s", args);
            va_end(args);
            return n;
        };
        int actual_length = call(actual, room, 999.95, "tail");
        EXPECT_EQ(actual_length, expected_length) << room;
        EXPECT_EQ(std::memcmp(actual, expected, sizeof actual), 0) << room;
    }
}

} // namespace
