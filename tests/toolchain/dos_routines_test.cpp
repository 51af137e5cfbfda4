// The runtime's routines that meet DOS, in 8086 code, run in unicorn with
// stand-ins for the C++ functions they call (routine_stand_ins.S): the
// service calls of interrupts.S, the int 23h and int 24h routines, and the
// start-up with its memory check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/runtime/dos_regs_layout.h"
#include "runner.h"
#include "test_snippet.h"

namespace {

constexpr uint16_t CARRY = 0x0001, ZERO = 0x0040, DIRECTION = 0x0400;

struct Service {
    const char* entry;
    uint8_t vector;
};

const Service SERVICES[] = {{"dos_int10", 0x10}, {"dos_int16", 0x16}, {"dos_int21", 0x21}};

constexpr uint16_t RECORD_OFFSETS[] = {DOS_REGS_AX, DOS_REGS_BX, DOS_REGS_CX, DOS_REGS_DX,
                                       DOS_REGS_SI, DOS_REGS_DI, DOS_REGS_DS, DOS_REGS_ES};

std::vector<uint16_t> registers_of(const Registers& r) {
    return {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es};
}

class ServiceCall : public testing::TestWithParam<Service> {};

// The record's registers reach the service and the service's come back to
// the record, its carry and zero flags too; a service that changes every
// register and sets the direction flag leaves the caller as the convention
// asks (the runner checks that).
TEST_P(ServiceCall, PassesTheRecordBothWays) {
    Snippet s = load_test_snippet();
    const uint16_t record = symbol(s, "test_record");
    const std::vector<uint16_t> given = {0x0102, 0x0304, 0x0506, 0x0708,
                                         0x090A, 0x0B0C, 0x2000, 0x2100};
    const std::vector<uint16_t> answered = {0xA1A2, 0xB1B2, 0xC1C2, 0xD1D2,
                                            0xE1E2, 0xF1F2, 0x2200, 0x2300};
    for (size_t i = 0; i < given.size(); ++i) write_word(s, record + RECORD_OFFSETS[i], given[i]);
    std::vector<uint8_t> vectors_seen;
    std::vector<uint16_t> received;
    for (const Service& other : SERVICES)
        handle_interrupt(s, other.vector, [&, vector = other.vector](Registers& r) {
            vectors_seen.push_back(vector);
            received = registers_of(r);
            r.ax = answered[0], r.bx = answered[1], r.cx = answered[2], r.dx = answered[3];
            r.si = answered[4], r.di = answered[5], r.ds = answered[6], r.es = answered[7];
            r.bp = 0xDEAD;
            r.flags = static_cast<uint16_t>(r.flags | CARRY | ZERO | DIRECTION);
        });

    call(s, GetParam().entry, {w16(record)}, 0);

    EXPECT_EQ(vectors_seen, std::vector<uint8_t>{GetParam().vector});
    EXPECT_EQ(received, given);
    for (size_t i = 0; i < answered.size(); ++i)
        EXPECT_EQ(read_word(s, record + RECORD_OFFSETS[i]), answered[i]) << "word " << i;
    EXPECT_EQ(read_word(s, record + DOS_REGS_FLAGS) & (CARRY | ZERO), CARRY | ZERO);
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceCall, testing::ValuesIn(SERVICES),
                         [](const testing::TestParamInfo<Service>& info) {
                             return std::string(info.param.entry);
                         });

// The snippet's data segment is its code segment (snippet.ld).
TEST(Segments, AreTheProgramsOwn) {
    EXPECT_EQ(call(the_snippet(), "dos_code_segment", {}, 1), SNIPPET_SEGMENT);
    EXPECT_EQ(call(the_snippet(), "dos_data_segment", {}, 1), SNIPPET_SEGMENT);
}

// Entered with DS and ES where nothing is mapped and the direction flag
// set, the routine gives dos_break_entry the program's segments and a clear
// direction flag, and keeps every register, the flags and every home
// (the runner checks that).
TEST(BreakRoutine, CallsTheEntryWithTheProgramsSegmentsAndKeepsEverything) {
    Snippet& s = the_snippet();
    call(s, "dos_break_routine", {}, 0, Convention::interrupt_routine);
    EXPECT_EQ(read_word(s, symbol(s, "seen_ds")), SNIPPET_SEGMENT);
    EXPECT_EQ(read_word(s, symbol(s, "seen_es")), SNIPPET_SEGMENT);
    EXPECT_EQ(read_word(s, symbol(s, "seen_flags")) & DIRECTION, 0);
}

struct CriticalCase {
    const char* name;
    uint16_t ax, di;
    uint8_t answer;
};

// Fail where DOS offers it (AH bit 3), else Ignore for the data area (AH
// bits 1-2); the code is DI's low byte. Elsewhere on DOS 2.x the routine
// returns straight to the program, which the PC of the tests checks with
// DOS's frames (tests/dos_pc).
const CriticalCase CRITICAL_CASES[] = {
    {"fail_offered", 0x3800, 0x1202, 3},
    {"ignore_in_the_data_area", 0x3600, 0x0100, 0},
    {"fail_offered_other_bits", 0xFF55, 0xFF0C, 3},
};

class CriticalErrorRoutine : public testing::TestWithParam<CriticalCase> {};

TEST_P(CriticalErrorRoutine, RecordsTheCodeAndAnswers) {
    Snippet& s = the_snippet();
    const CriticalCase& c = GetParam();
    const uint16_t code = symbol(s, "dos_critical_error_code");
    const uint16_t seen = symbol(s, "dos_critical_error_seen");
    write_word(s, code, 0xEEEE);
    const uint64_t ax =
        call(s, "raise_critical_error", {w16(c.ax), w16(c.di), w16(UNMAPPED_SEGMENT)}, 1);
    EXPECT_EQ(ax & 0xFF, c.answer);
    EXPECT_EQ(ax >> 8, c.ax >> 8);
    EXPECT_EQ(read_word(s, code) & 0xFF, c.di & 0xFF);
    EXPECT_EQ(read_word(s, seen) & 0xFF, 1);
    EXPECT_EQ(code + 1u, seen); // the two bytes, as laid out by the stand-ins
}

INSTANTIATE_TEST_SUITE_P(Cases, CriticalErrorRoutine, testing::ValuesIn(CRITICAL_CASES),
                         [](const testing::TestParamInfo<CriticalCase>& info) {
                             return std::string(info.param.name);
                         });

// The start-up, entered as DOS enters it (the snippet's segment holds the
// PSP too, with the memory's end at offset 2) through run_start_up, until
// its exit call, which the handler turns into a return from run_start_up.
struct StartUp {
    Snippet s = load_test_snippet();
    int exit_code = -1;
    std::string error_text;

    StartUp() {
        handle_interrupt(s, 0x21, [this](Registers& r) {
            if (r.ax >> 8 == 0x30) r.ax = 0x1E03; // DOS 3.30
            if (r.ax >> 8 == 0x40 && r.bx == 2)
                for (uint16_t i = 0; i < r.cx; ++i)
                    error_text += static_cast<char>(read_word(s, static_cast<uint16_t>(r.dx + i)));
            if (r.ax >> 8 != 0x4C) return;
            exit_code = r.ax & 0xFF;
            r.ss = SNIPPET_SEGMENT;
            r.ip = symbol(s, "start_up_exited");
        });
    }

    // The stack's paragraphs, counted from the segment (snippet.ld).
    uint16_t memory_needed() const { return SNIPPET_SEGMENT + symbol(s, "__stack_paragraphs"); }

    void fill(const char* from, const char* to, uint16_t value) {
        for (uint16_t at = symbol(s, from); at < symbol(s, to); at += 2) write_word(s, at, value);
    }
};

TEST(StartUpCode, ClearsTheBssHandsOverTheMemorysEndAndExitsWithTheResult) {
    StartUp start;
    write_word(start.s, 2, start.memory_needed());
    start.fill("__bss_start", "__bss_end", 0xA5A5);
    call(start.s, "run_start_up", {}, 0);
    EXPECT_EQ(start.exit_code, 42);
    EXPECT_EQ(start.error_text, "");
    const uint16_t argument = symbol(start.s, "start_argument");
    EXPECT_EQ(read_word(start.s, argument), start.memory_needed());
    for (uint16_t at = symbol(start.s, "__bss_start"); at < symbol(start.s, "__bss_end"); at += 2)
        if (at != argument) {
            ASSERT_EQ(read_word(start.s, at), 0) << "at " << at;
        }
}

// One paragraph short: the message and exit code 1, and nothing pushed on
// the stack, which may lie beyond the memory.
TEST(StartUpCode, WithoutTheStacksMemoryPrintsTheMessageWithoutTouchingTheStack) {
    StartUp start;
    write_word(start.s, 2, static_cast<uint16_t>(start.memory_needed() - 1));
    start.fill("__stack_bottom", "__stack_top", 0x5A5A);
    call(start.s, "run_start_up", {}, 0);
    EXPECT_EQ(start.exit_code, 1);
    EXPECT_EQ(start.error_text, "Not enough memory for Quorvalen.\r\n");
    // Below the return address and run_start_up's five words.
    const uint16_t pushed = static_cast<uint16_t>(symbol(start.s, "__stack_top") - 12);
    for (uint16_t at = symbol(start.s, "__stack_bottom"); at < pushed; at += 2)
        ASSERT_EQ(read_word(start.s, at), 0x5A5A) << "at " << at;
    EXPECT_EQ(read_word(start.s, symbol(start.s, "start_argument")), 0);
}

} // namespace
