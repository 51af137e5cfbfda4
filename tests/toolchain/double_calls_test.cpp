// The shims of platforms/dos/runtime/double_calls.S, which give the compiler's double
// operations (first operand in R8-R11, second in R12-R15) to ordinary C++
// functions, run in unicorn with stand-ins for those functions
// (double_call_stand_ins.S) that return first - second + a number of their
// own. The C++ functions themselves are tested on the host
// (tests/dos_double_calls_test.cpp).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "helper_cases.h"
#include "runner.h"
#include "test_snippet.h"

namespace {

struct Shim {
    const char* name;
    uint64_t callee_number;
    int result_words;
};

const Shim SHIMS[] = {
    {"__mspabi_addd", 1, 4}, {"__mspabi_subd", 2, 4}, {"__mspabi_mpyd", 3, 4},
    {"__mspabi_divd", 4, 4}, {"__mspabi_cmpd", 5, 1},
};

class DoubleCallShim : public testing::TestWithParam<Shim> {};

TEST_P(DoubleCallShim, PassesTheFirstOperandFirstAndKeepsR8ToR10) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    const Shim& shim = GetParam();
    std::mt19937_64 random(SEED);
    for (int i = 0; i < 1000; ++i) {
        const uint64_t a = random(), b = random();
        const uint64_t expected = (a - b + shim.callee_number) & width_mask(16 * shim.result_words);
        ASSERT_EQ(call(the_snippet(), shim.name, {w64(a), w64(b)}, shim.result_words,
                       Convention::first_in_r8),
                  expected)
            << std::hex << a << " " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Shims, DoubleCallShim, testing::ValuesIn(SHIMS),
                         [](const testing::TestParamInfo<Shim>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
