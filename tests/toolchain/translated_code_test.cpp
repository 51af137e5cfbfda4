// The translator's 8086 code against the host: every function of the corpus
// (corpus.cpp, built for both, and the hand-written forms of
// forms.msp430.s, whose meaning is written here) called with the same
// arguments in both, on a table of edge values and on seeded random ones.
// The corpus holds every form that the translator accepts
// (tests/scripts/dos_translation_test.sh checks that), so each form's code
// runs here; it runs once for each compiler of the DOS build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runner.h"

extern "C" {
uint16_t corpus_add(uint16_t, uint16_t);
uint16_t corpus_sub(uint16_t, uint16_t);
uint16_t corpus_logic(uint16_t, uint16_t);
uint16_t corpus_not(uint16_t);
int16_t corpus_shift_right(int16_t);
uint16_t corpus_shift_right_unsigned(uint16_t);
uint16_t corpus_shift_left(uint16_t);
uint16_t corpus_swap(uint16_t);
int16_t corpus_sign_extend(uint16_t);
uint16_t corpus_compare(int16_t, int16_t);
uint16_t corpus_equal_flags(uint16_t, uint16_t);
uint16_t corpus_bytes(uint16_t, uint16_t);
uint16_t corpus_byte_compare(uint16_t, uint16_t);
uint32_t corpus_add32(uint32_t, uint32_t);
uint32_t corpus_sub32(uint32_t, uint32_t);
uint16_t corpus_compare32(int32_t, int32_t);
uint32_t corpus_shift32(uint32_t, uint16_t);
int32_t corpus_shift32_signed(int32_t);
uint64_t corpus_add64(uint64_t, uint64_t);
uint64_t corpus_sub64(uint64_t, uint64_t);
uint16_t corpus_compare64(int64_t, int64_t);
uint16_t corpus_multiply(uint16_t, uint16_t);
uint16_t corpus_divide(uint16_t, uint16_t);
uint32_t corpus_multiply32(uint32_t, uint32_t);
uint32_t corpus_divide32(uint32_t, uint32_t);
int32_t corpus_remainder32(int32_t, int32_t);
uint64_t corpus_multiply64(uint64_t, uint64_t);
uint16_t corpus_sum_of_squares(uint16_t);
uint16_t corpus_many(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
uint16_t corpus_switch(uint16_t);
uint16_t corpus_globals(uint16_t);
uint16_t corpus_indirect(uint16_t);
int16_t corpus_fib(int16_t);
int16_t corpus_fib_kept(int16_t);
uint16_t corpus_memory(uint16_t, uint16_t);
uint16_t corpus_global_words(uint16_t, uint16_t);
uint16_t corpus_frame_bits(uint16_t, uint16_t);
uint16_t corpus_volatile(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
uint16_t corpus_word_sum(uint16_t);
uint16_t corpus_record(uint16_t, uint16_t);
uint16_t corpus_global_loop(uint16_t);
uint16_t corpus_call_loop(uint16_t);
uint16_t corpus_wide_store(uint64_t, uint64_t);
uint16_t corpus_table();
uint16_t corpus_sieve(uint16_t);
uint16_t corpus_fill(uint16_t);
uint16_t corpus_byte_shifts(uint16_t, uint16_t);
uint16_t corpus_either_flag(uint16_t);
uint16_t corpus_clear_bits(uint16_t, uint16_t);
uint16_t corpus_format_long(uint32_t, uint16_t);
uint16_t corpus_format_double(uint64_t, uint16_t);
extern char corpus_text[80];
int16_t memory_fib(int16_t);
uint16_t memory_fill(uint16_t, uint16_t);
uint16_t memory_sieve(uint16_t);
uint16_t memory_steps(uint16_t, uint16_t);
uint16_t memory_kernels(uint16_t);
}

namespace {

using Args = std::vector<uint64_t>;

struct Case {
    const char* name;
    std::vector<int> words; // each argument's width in words
    int result_words;
    std::function<uint64_t(const Args&)> host;
    uint16_t below = 0; // when not 0, the first argument is taken modulo this
};

uint16_t u16(uint64_t v) {
    return static_cast<uint16_t>(v);
}
int16_t s16(uint64_t v) {
    return static_cast<int16_t>(v);
}
uint32_t u32(uint64_t v) {
    return static_cast<uint32_t>(v);
}
int32_t s32(uint64_t v) {
    return static_cast<int32_t>(v);
}

// The hand-written forms, as the comments of forms.msp430.s state them.
uint64_t bit_frame(uint16_t a, uint16_t b) {
    return ((a & 0x10) ? 1 : 0) | ((b & 0x81) ? 2 : 0);
}
uint64_t compare_global(uint16_t a) {
    return a == 4000 ? 1 : (a < 4000 ? 2 : 3);
}
uint64_t carry(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(((b >= 100 ? 1u : 0u) << 15 | a >> 1) + 1);
}

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"corpus_add", {1, 1}, 1, [](const Args& a) { return corpus_add(u16(a[0]), u16(a[1])); }},
        {"corpus_sub", {1, 1}, 1, [](const Args& a) { return corpus_sub(u16(a[0]), u16(a[1])); }},
        {"corpus_logic",
         {1, 1},
         1,
         [](const Args& a) { return corpus_logic(u16(a[0]), u16(a[1])); }},
        {"corpus_not", {1}, 1, [](const Args& a) { return corpus_not(u16(a[0])); }},
        {"corpus_shift_right",
         {1},
         1,
         [](const Args& a) { return u16(static_cast<uint64_t>(corpus_shift_right(s16(a[0])))); }},
        {"corpus_shift_right_unsigned",
         {1},
         1,
         [](const Args& a) { return corpus_shift_right_unsigned(u16(a[0])); }},
        {"corpus_shift_left", {1}, 1, [](const Args& a) { return corpus_shift_left(u16(a[0])); }},
        {"corpus_swap", {1}, 1, [](const Args& a) { return corpus_swap(u16(a[0])); }},
        {"corpus_sign_extend",
         {1},
         1,
         [](const Args& a) { return u16(static_cast<uint64_t>(corpus_sign_extend(u16(a[0])))); }},
        {"corpus_compare",
         {1, 1},
         1,
         [](const Args& a) { return corpus_compare(s16(a[0]), s16(a[1])); }},
        {"corpus_equal_flags",
         {1, 1},
         1,
         [](const Args& a) { return corpus_equal_flags(u16(a[0]), u16(a[1])); }},
        {"corpus_bytes",
         {1, 1},
         1,
         [](const Args& a) { return corpus_bytes(u16(a[0]), u16(a[1])); }},
        {"corpus_byte_compare",
         {1, 1},
         1,
         [](const Args& a) { return corpus_byte_compare(u16(a[0]), u16(a[1])); }},
        {"corpus_add32",
         {2, 2},
         2,
         [](const Args& a) { return corpus_add32(u32(a[0]), u32(a[1])); }},
        {"corpus_sub32",
         {2, 2},
         2,
         [](const Args& a) { return corpus_sub32(u32(a[0]), u32(a[1])); }},
        {"corpus_compare32",
         {2, 2},
         1,
         [](const Args& a) { return corpus_compare32(s32(a[0]), s32(a[1])); }},
        {"corpus_shift32",
         {2, 1},
         2,
         [](const Args& a) { return corpus_shift32(u32(a[0]), u16(a[1])); }},
        {"corpus_shift32_signed",
         {2},
         2,
         [](const Args& a) {
             return u32(static_cast<uint64_t>(corpus_shift32_signed(s32(a[0]))));
         }},
        {"corpus_add64", {4, 4}, 4, [](const Args& a) { return corpus_add64(a[0], a[1]); }},
        {"corpus_sub64", {4, 4}, 4, [](const Args& a) { return corpus_sub64(a[0], a[1]); }},
        {"corpus_compare64",
         {4, 4},
         1,
         [](const Args& a) {
             return corpus_compare64(static_cast<int64_t>(a[0]), static_cast<int64_t>(a[1]));
         }},
        {"corpus_multiply",
         {1, 1},
         1,
         [](const Args& a) { return corpus_multiply(u16(a[0]), u16(a[1])); }},
        {"corpus_divide",
         {1, 1},
         1,
         [](const Args& a) { return corpus_divide(u16(a[0]), u16(a[1])); }},
        {"corpus_multiply32",
         {2, 2},
         2,
         [](const Args& a) { return corpus_multiply32(u32(a[0]), u32(a[1])); }},
        {"corpus_divide32",
         {2, 2},
         2,
         [](const Args& a) { return corpus_divide32(u32(a[0]), u32(a[1])); }},
        {"corpus_remainder32",
         {2, 2},
         2,
         [](const Args& a) {
             return u32(static_cast<uint64_t>(corpus_remainder32(s32(a[0]), s32(a[1]))));
         }},
        {"corpus_multiply64",
         {4, 4},
         4,
         [](const Args& a) { return corpus_multiply64(a[0], a[1]); }},
        {"corpus_sum_of_squares",
         {1},
         1,
         [](const Args& a) { return corpus_sum_of_squares(u16(a[0])); }},
        {"corpus_many",
         {1, 1, 1, 1, 1, 1, 1},
         1,
         [](const Args& a) {
             return corpus_many(u16(a[0]), u16(a[1]), u16(a[2]), u16(a[3]), u16(a[4]), u16(a[5]),
                                u16(a[6]));
         }},
        {"corpus_switch", {1}, 1, [](const Args& a) { return corpus_switch(u16(a[0])); }},
        {"corpus_globals", {1}, 1, [](const Args& a) { return corpus_globals(u16(a[0])); }},
        {"corpus_indirect", {1}, 1, [](const Args& a) { return corpus_indirect(u16(a[0])); }},
        {"corpus_fib",
         {1},
         1,
         [](const Args& a) { return u16(static_cast<uint64_t>(corpus_fib(s16(a[0])))); },
         18},
        {"corpus_fib_kept",
         {1},
         1,
         [](const Args& a) { return u16(static_cast<uint64_t>(corpus_fib_kept(s16(a[0])))); },
         18},
        {"corpus_memory",
         {1, 1},
         1,
         [](const Args& a) { return corpus_memory(u16(a[0]), u16(a[1])); }},
        {"corpus_global_words",
         {1, 1},
         1,
         [](const Args& a) { return corpus_global_words(u16(a[0]), u16(a[1])); }},
        {"corpus_frame_bits",
         {1, 1},
         1,
         [](const Args& a) { return corpus_frame_bits(u16(a[0]), u16(a[1])); }},
        {"corpus_volatile",
         {1, 1, 1, 1, 1},
         1,
         [](const Args& a) {
             return corpus_volatile(u16(a[0]), u16(a[1]), u16(a[2]), u16(a[3]), u16(a[4]));
         }},
        {"corpus_word_sum", {1}, 1, [](const Args& a) { return corpus_word_sum(u16(a[0])); }},
        {"corpus_record",
         {1, 1},
         1,
         [](const Args& a) { return corpus_record(u16(a[0]), u16(a[1])); }},
        {"corpus_global_loop", {1}, 1, [](const Args& a) { return corpus_global_loop(u16(a[0])); }},
        {"corpus_call_loop", {1}, 1, [](const Args& a) { return corpus_call_loop(u16(a[0])); }},
        {"corpus_wide_store",
         {4, 4},
         1,
         [](const Args& a) { return corpus_wide_store(a[0], a[1]); }},
        {"corpus_table", {}, 1, [](const Args&) { return corpus_table(); }},
        {"corpus_sieve", {1}, 1, [](const Args& a) { return corpus_sieve(u16(a[0])); }},
        {"corpus_fill", {1}, 1, [](const Args& a) { return corpus_fill(u16(a[0])); }},
        {"corpus_byte_shifts",
         {1, 1},
         1,
         [](const Args& a) { return corpus_byte_shifts(u16(a[0]), u16(a[1])); }},
        {"corpus_either_flag", {1}, 1, [](const Args& a) { return corpus_either_flag(u16(a[0])); }},
        {"corpus_clear_bits",
         {1, 1},
         1,
         [](const Args& a) { return corpus_clear_bits(u16(a[0]), u16(a[1])); }},
        {"corpus_format_long",
         {2, 1},
         1,
         [](const Args& a) { return corpus_format_long(u32(a[0]), u16(a[1])); }},
        {"corpus_format_double",
         {4, 1},
         1,
         [](const Args& a) { return corpus_format_double(a[0], u16(a[1])); }},
        {"memory_fib",
         {1},
         1,
         [](const Args& a) { return u16(static_cast<uint64_t>(memory_fib(s16(a[0])))); },
         18},
        {"memory_fill", {1, 1}, 1, [](const Args& a) { return memory_fill(u16(a[0]), u16(a[1])); }},
        {"memory_sieve", {1}, 1, [](const Args& a) { return memory_sieve(u16(a[0])); }},
        {"memory_steps",
         {1, 1},
         1,
         [](const Args& a) { return memory_steps(u16(a[0]), u16(a[1])); }},
        {"memory_kernels", {1}, 1, [](const Args& a) { return memory_kernels(u16(a[0])); }},
        {"form_bit_frame",
         {1, 1},
         1,
         [](const Args& a) { return bit_frame(u16(a[0]), u16(a[1])); }},
        {"form_compare_global", {1}, 1, [](const Args& a) { return compare_global(u16(a[0])); }},
        {"form_carry", {1, 1}, 1, [](const Args& a) { return carry(u16(a[0]), u16(a[1])); }},
        {"form_store_index", {1, 1}, 1, [](const Args& a) { return (a[1] & 1) ? 0x700u : 7u; }},
        {"form_fill_index", {1}, 1, [](const Args& a) { return a[0]; }, 17},
    };
    return table;
}

// Values at the edges of each width, and near them.
std::vector<uint64_t> edges(int words) {
    std::vector<uint64_t> v = {0,    1,    2,    3,     7,      100,    4000,
                               0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF};
    if (words >= 2) {
        for (uint64_t x : {0x10000ull, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull, 0x12345678ull})
            v.push_back(x);
    }
    if (words == 4) {
        for (uint64_t x : {0x100000000ull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                           0xFFFFFFFFFFFFFFFFull, 0x3FF0000000000000ull /* 1.0 */,
                           0x400921FB54442D18ull /* pi */, 0xC08F400000000000ull /* -1000 */,
                           0x7FF0000000000000ull /* inf */, 0x7FF8000000000000ull /* NaN */})
            v.push_back(x);
    }
    return v;
}

uint64_t mask(int words) {
    return words == 4 ? ~0ull : (1ull << (16 * words)) - 1;
}

// An argument list for the case, the k-th of a walk through the edges.
Args edge_args(const Case& c, size_t k) {
    Args a;
    size_t index = k;
    for (int w : c.words) {
        const std::vector<uint64_t> e = edges(w);
        a.push_back(e[index % e.size()] & mask(w));
        index /= e.size();
    }
    return a;
}

std::string describe(const Case& c, const Args& a) {
    std::string s = std::string(c.name) + "(";
    for (size_t i = 0; i < a.size(); ++i)
        s += (i ? ", 0x" : "0x") + [&] {
            char buf[20];
            std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(a[i]));
            return std::string(buf);
        }();
    return s + ")";
}

// The corpus of one compiler: the default clang++'s, or the one that
// QUORVALEN_CORPUS_ELF names.
Snippet& corpus() {
    static Snippet s = [] {
        const char* other = std::getenv("QUORVALEN_CORPUS_ELF");
        return load_snippet(other != nullptr ? other : QUORVALEN_CORPUS);
    }();
    return s;
}

class TranslatedCode : public ::testing::TestWithParam<size_t> {};

TEST_P(TranslatedCode, GivesTheHostsAnswers) {
    const Case& c = cases()[GetParam()];
    std::vector<Arg> guest;
    const uint32_t seed = 20261225u + static_cast<uint32_t>(GetParam());
    std::mt19937_64 random(seed);
    size_t edge_count = 1;
    for (int w : c.words) edge_count *= edges(w).size();
    const size_t edge_cases = edge_count < 400 ? edge_count : 400;
    for (size_t k = 0; k < edge_cases + 300; ++k) {
        Args a;
        if (k < edge_cases) {
            a = edge_args(c, k * (edge_count / edge_cases));
        } else {
            for (int w : c.words) a.push_back(random() & mask(w));
        }
        if (c.below != 0) a[0] %= c.below;
        guest.clear();
        for (size_t i = 0; i < a.size(); ++i) guest.push_back(Arg{a[i], c.words[i]});
        const uint64_t expected = c.host(a) & mask(c.result_words);
        uint64_t got = 0;
        try {
            got = call(corpus(), c.name, guest, c.result_words);
        } catch (const SnippetFailure& f) {
            FAIL() << describe(c, a) << ": " << f.what();
        }
        if (got != expected) {
            std::string text;
            if (std::string(c.name).find("format") != std::string::npos) {
                const uint16_t at = symbol(corpus(), "corpus_text");
                for (uint16_t i = 0; i < 80; i += 2) {
                    const uint16_t w = read_word(corpus(), static_cast<uint16_t>(at + i));
                    text += static_cast<char>(w & 0xFF);
                    text += static_cast<char>(w >> 8);
                }
                text = " 8086 text \"" + std::string(text.c_str()) + "\", host text \"" +
                       corpus_text + "\"";
            }
            FAIL() << describe(c, a) << ": 8086 0x" << std::hex << got << ", host 0x" << expected
                   << text << " (random seed " << std::dec << seed << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, TranslatedCode, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(cases()[info.param].name);
                         });

} // namespace
