// The runner itself: arguments where the compiler puts them, results of
// each width, and a failure for each way code can break the convention or
// the machine (runner_fixtures.S).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner.h"
#include "test_snippet.h"

namespace {

struct Placement {
    const char* name;
    std::vector<Arg> args;
    const char* reader; // a fixture that returns one register or stack word
    uint16_t expected;
};

// The layouts that clang 14 gives these signatures for the 16-bit target,
// read from its assembly.
const Placement PLACEMENTS[] = {
    {"second_of_two_in_r13", {w16(1), w16(0x2222)}, "give_r13", 0x2222},
    {"long_after_int_in_r13_r14", {w16(1), w32(0x44443333)}, "give_r14", 0x4444},
    {"third_int_after_two_longs_on_stack",
     {w32(1), w32(2), w16(0x5555)},
     "give_stack_word_1",
     0x5555},
    {"long_split_low_in_r15",
     {w16(1), w16(2), w16(3), w32(0x77776666), w16(8)},
     "give_r15",
     0x6666},
    {"long_split_high_on_stack",
     {w16(1), w16(2), w16(3), w32(0x77776666), w16(8)},
     "give_stack_word_1",
     0x7777},
    {"int_after_the_split_on_stack",
     {w16(1), w16(2), w16(3), w32(0x77776666), w16(0x8888)},
     "give_stack_word_2",
     0x8888},
    {"int_after_a_stacked_long_long_in_r13", {w16(1), w64(2), w16(0x9999)}, "give_r13", 0x9999},
    {"long_long_on_stack_in_order",
     {w16(1), w64(0x0004000300020001ull)},
     "give_stack_word_3",
     0x0003},
    {"long_after_stacked_long_long_on_stack",
     {w16(1), w16(2), w16(3), w64(4), w32(0xBBBBAAAA), w16(0xCCCC)},
     "give_r15",
     0xCCCC},
};

class ArgumentPlacement : public testing::TestWithParam<Placement> {};

TEST_P(ArgumentPlacement, IsTheCompilers) {
    const Placement& p = GetParam();
    EXPECT_EQ(call(the_snippet(), p.reader, p.args, 1), p.expected);
}

INSTANTIATE_TEST_SUITE_P(Signatures, ArgumentPlacement, testing::ValuesIn(PLACEMENTS),
                         [](const testing::TestParamInfo<Placement>& info) {
                             return std::string(info.param.name);
                         });

TEST(Runner, GivesTheFirstOperandOfA64BitHelperInR8AndR11) {
    const std::vector<Arg> operands = {w64(0x1111000000008888ull), w64(0)};
    EXPECT_EQ(call(the_snippet(), "give_r8", operands, 1, Convention::first_in_r8), 0x8888u);
    EXPECT_EQ(call(the_snippet(), "give_r11", operands, 1, Convention::first_in_r8), 0x1111u);
}

TEST(Runner, ReturnsResultsOfEachWidth) {
    const uint64_t value = 0x4444333322221111ull;
    EXPECT_EQ(call(the_snippet(), "increment64", {w64(value)}, 1), 0x1112u);
    EXPECT_EQ(call(the_snippet(), "increment64", {w64(value)}, 2), 0x22221112u);
    EXPECT_EQ(call(the_snippet(), "increment64", {w64(value)}, 4), value + 1);
    EXPECT_EQ(call(the_snippet(), "increment64", {w64(~uint64_t{0})}, 4), 0u);
}

struct Breakage {
    const char* function;
    Convention convention;
    const char* reported; // a part of the failure's text
};

const Breakage BREAKAGES[] = {
    {"change_r4", Convention::ordinary, "R4 changed"},
    {"change_r10", Convention::ordinary, "R10 changed"},
    {"leave_direction_set", Convention::ordinary, "direction flag"},
    {"pop_its_arguments", Convention::ordinary, "SP"},
    {"change_ds", Convention::ordinary, "DS"},
    {"divide_by_zero", Convention::ordinary, "processor exception 00h"},
    {"raise_int_21h", Convention::ordinary, "int 21h"},
    {"read_beyond_the_segment", Convention::ordinary, "outside the segment"},
    {"loop_forever", Convention::ordinary, "no return after"},
    {"lose_bp", Convention::interrupt_routine, "BP"},
    {"toggle_the_carry", Convention::interrupt_routine, "FLAGS"},
};

class RunnerFailure : public testing::TestWithParam<Breakage> {};

TEST_P(RunnerFailure, NamesTheFault) {
    const Breakage& b = GetParam();
    try {
        call(the_snippet(), b.function, {}, 0, b.convention);
        ADD_FAILURE() << b.function << " passed";
    } catch (const SnippetFailure& e) {
        EXPECT_NE(std::string(e.what()).find(b.reported), std::string::npos) << e.what();
    }
    // The snippet is usable again after a failure.
    EXPECT_NO_THROW(call(the_snippet(), "keep_everything", {}, 0, Convention::interrupt_routine));
}

INSTANTIATE_TEST_SUITE_P(Faults, RunnerFailure, testing::ValuesIn(BREAKAGES),
                         [](const testing::TestParamInfo<Breakage>& info) {
                             return std::string(info.param.function);
                         });

TEST(Runner, HandsInterruptsToTheirHandler) {
    Snippet s = load_test_snippet();
    handle_interrupt(s, 0x21, [](Registers& r) {
        if (r.ax >> 8 == 0x30) r.ax = 0x1E03; // DOS 3.30
    });
    EXPECT_EQ(call(s, "raise_int_21h", {}, 1), 0x1E03u);
}

} // namespace
