// The PC as an 8088 (cpu_watch.h), on small .COM programs made here: where
// it stops a run, what it lets run, and the clocks it counts for a routine
// on each PC model, worked out by hand from Intel's tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.h"

namespace {

const std::vector<uint8_t> EXIT = {0xB8, 0x00, 0x4C, 0xCD, 0x21}; // mov ax,4C00h; int 21h

std::vector<uint8_t> then_exit(std::vector<uint8_t> code) {
    code.insert(code.end(), EXIT.begin(), EXIT.end());
    return code;
}

class Eightyeightyeight : public ::testing::Test {
  protected:
    void TearDown() override { machine_free(m); }
    void load(const std::vector<uint8_t>& program, MachineConfig config = {}) {
        machine_init(m, config);
        ASSERT_TRUE(machine_load(m, program)) << m.failures.front();
    }
    void run(const std::vector<uint8_t>& program, MachineConfig config = {}) {
        load(program, config);
        machine_run(m);
    }
    std::string failure() const { return m.failures.empty() ? "" : m.failures.front(); }
    // The next program on a new machine. The old one is destroyed and the
    // new one made in its place: GCC 12 warns of uninitialised strings in
    // an assignment from a temporary Machine.
    void renew() {
        machine_free(m);
        m.~Machine();
        new (&m) Machine();
    }
    uint64_t clocks(const char* routine, PcModel model) const {
        const RoutineClocks* r = routine_clocks(m, routine);
        return r ? r->clocks[static_cast<int>(model)] : 0;
    }
    Machine m;
};

struct StopCase {
    const char* name;
    std::vector<uint8_t> code;
    const char* message; // the failure holds this
};

const StopCase STOPS[] = {
    {"an 80186 instruction", {0x60}, "pusha (60) at 0800:0100 needs an 80186: the PC is an 8088"},
    {"an 80286 instruction", {0x0F, 0x01, 0xE0}, "smsw (0F 01 E0) at 0800:0100 needs an 80286"},
    {"an operand-size prefix",
     {0x90, 0x66, 0x31, 0xC0},
     "xor (66 31 C0) at 0800:0101 needs an 80386"},
    {"an undefined opcode", {0xD6}, "salc (D6) at 0800:0100: undefined on every processor"},
    {"push sp", {0x54}, "push sp (54) at 0800:0100: the 8086 pushes the decremented SP"},
    {"a shift by CL above 31", {0xB1, 0x21, 0xD3, 0xE0}, "shl by CL = 33 (D3 E0) at 0800:0102"},
    {"a word at FFFFh through BX",
     {0xBB, 0xFF, 0xFF, 0x8B, 0x07},
     "mov (8B 07) at 0800:0103: a word at offset FFFFh"},
    {"a word at FFFFh by BP and a displacement",
     {0xBD, 0xFE, 0xFF, 0x89, 0x46, 0x01},
     "mov (89 46 01) at 0800:0103: a word at offset FFFFh"},
    {"a word string operation at SI FFFFh",
     {0xBE, 0xFF, 0xFF, 0xAD},
     "lodsw (AD) at 0800:0103: a word at offset FFFFh"},
    {"a word at the fixed offset FFFFh",
     {0xA1, 0xFF, 0xFF},
     "mov (A1 FF FF) at 0800:0100: a word at offset FFFFh"},
    {"a pointer across FFFFh",
     {0xBB, 0xFD, 0xFF, 0xC4, 0x07},
     "les (C4 07) at 0800:0103: a word at offset FFFFh"},
};

TEST_F(Eightyeightyeight, StopsAtWhatAnEightySixDoesNotRunAsALaterProcessorDoes) {
    for (const StopCase& c : STOPS) {
        SCOPED_TRACE(c.name);
        run(then_exit(c.code));
        EXPECT_NE(failure().find(c.message), std::string::npos) << failure();
        EXPECT_NE(m.exit_code, 0) << "the program's exit was not reached";
        renew();
    }
}

TEST_F(Eightyeightyeight, RunsTheBordersThatAnEightySixSharesWithItsSuccessors) {
    const std::vector<uint8_t> programs[] = {
        {0xB1, 0x1F, 0xD3, 0xE0},             // a shift by CL = 31
        {0xBB, 0xFF, 0xFF, 0x8A, 0x07},       // a byte at FFFFh
        {0xBB, 0xFE, 0xFF, 0x8B, 0x07},       // a word at FFFEh
        {0xBB, 0xFE, 0xFF, 0x8B, 0x47, 0x10}, // an offset that wraps to 000Eh
        {0xBE, 0xFF, 0xFF, 0xAC},             // a byte string operation at SI FFFFh
        // rep movsw with CX = 0 at SI = DI = FFFFh: no word is moved
        {0xBE, 0xFF, 0xFF, 0xBF, 0xFF, 0xFF, 0xB9, 0x00, 0x00, 0xF3, 0xA5},
        // rep movsw of 7 words from FFF1h, which ends with SI at FFFFh
        {0xBE, 0xF1, 0xFF, 0xBF, 0x00, 0x10, 0xB9, 0x07, 0x00, 0xF3, 0xA5},
    };
    for (const std::vector<uint8_t>& code : programs) {
        run(then_exit(code));
        EXPECT_EQ(failure(), "") << "program of " << code.size() << " bytes";
        EXPECT_EQ(m.exit_code, 0);
        renew();
    }
}

TEST_F(Eightyeightyeight, AsAThreeEightySixTheSameProgramRuns) {
    MachineConfig c;
    c.processor = Processor::i386;
    run(then_exit({0x60, 0x61, 0x54, 0x58}), c); // pusha; popa; push sp; pop ax
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(m.exit_code, 0);
}

// Two calls of a routine: mov cx,10; then ten times add ax,bx with loop;
// ret. The first call returns to another call, the second to mov ax.
const std::vector<uint8_t> TWO_CALLS = {
    0xE8, 0x0A, 0x00, // 0100 call 010D
    0xE8, 0x07, 0x00, // 0103 call 010D
    0xB8, 0x00, 0x4C, // 0106 mov ax,4C00h
    0xCD, 0x21,       // 0109 int 21h
    0x90, 0x90,       // 010B
    0xB9, 0x0A, 0x00, // 010D mov cx,10
    0x01, 0xD8,       // 0110 add ax,bx
    0xE2, 0xFC,       // 0112 loop 0110
    0xC3,             // 0114 ret
};

TEST_F(Eightyeightyeight, CountsARoutinesClocksOnEachModel) {
    load(TWO_CALLS);
    watch_routine(m, "routine", PSP_SEGMENT, 0x10D);
    machine_run(m);
    ASSERT_EQ(failure(), "");
    const RoutineClocks* r = routine_clocks(m, "routine");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->calls, 2u);
    EXPECT_EQ(r->outer_calls, 2u);
    // 8088, each call: mov cx 12 (its 3 bytes on the bus), add 8 x 10 (2
    // bytes), loop 17 x 9 taken and 8 once (2 bytes), ret 16 + a word 20.
    EXPECT_EQ(clocks("routine", PcModel::pc_xt), 2u * (12 + 80 + 9 * 17 + 8 + 20));
    // 80286 without wait states: mov 2 (fetched with the call's refetch),
    // add 2 x 10, loop (8 + m = 2) x 9 and 4, ret 11 + m = 3.
    EXPECT_EQ(clocks("routine", PcModel::ps2_model_60), 2u * (2 + 20 + 9 * 10 + 4 + 14));
    // With one wait state: the first add 3 (its fetch), the others 2; loop
    // (8 + m 2 + a wait for its word) x 9 and 4; ret 11 + 1 for the stack's
    // word, + m 3 + 2 waits for the next instruction's words.
    EXPECT_EQ(clocks("routine", PcModel::at_model_99), 2u * (2 + 3 + 18 + 9 * 11 + 4 + 12 + 5));
    EXPECT_EQ(clocks("routine", PcModel::at_model_339), clocks("routine", PcModel::at_model_99));
    // 80386 without wait states: mov 2 (fetched with the call's refetch),
    // add 2 x 10, loop (11 + m = 2) x 9 and 11, ret 10 + m = 2.
    EXPECT_EQ(clocks("routine", PcModel::compaq_386), 2u * (2 + 20 + 9 * 13 + 11 + 12));
    // With one wait state: the first add 3 (its doubleword's fetch), loop
    // (11 + m 2 + a wait for its doubleword) x 9 and 11, ret 10 + 1 for the
    // stack's word, + m 2 + a wait.
    EXPECT_EQ(clocks("routine", PcModel::ps2_model_80), 2u * (2 + 3 + 18 + 9 * 14 + 11 + 14));
    EXPECT_NEAR(clocks_to_ms(4'772'727, PcModel::pc_xt), 1000.0, 1e-9);
}

TEST_F(Eightyeightyeight, ARecursiveRoutineIsTimedByItsOuterCalls) {
    // The routine calls itself until CX is 0.
    const std::vector<uint8_t> code = {
        0xB9, 0x03, 0x00, // 0100 mov cx,3
        0xE8, 0x06, 0x00, // 0103 call 010C
        0xB8, 0x00, 0x4C, // 0106 mov ax,4C00h
        0xCD, 0x21,       // 0109 int 21h
        0x90,             // 010B
        0xE3, 0x04,       // 010C jcxz 0112
        0x49,             // 010E dec cx
        0xE8, 0xFA, 0xFF, // 010F call 010C
        0xC3,             // 0112 ret
    };
    load(code);
    watch_routine(m, "recursive", PSP_SEGMENT, 0x10C);
    machine_run(m);
    ASSERT_EQ(failure(), "");
    const RoutineClocks* r = routine_clocks(m, "recursive");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->calls, 4u) << "cx 3, 2, 1 and 0";
    EXPECT_EQ(r->outer_calls, 1u);
    // 8088: three times jcxz not taken 8 (2 bytes), dec 4 (1 byte), call
    // 23; once jcxz taken 18; four rets 20.
    EXPECT_EQ(clocks("recursive", PcModel::pc_xt), 3u * (8 + 4 + 23) + 18 + 4 * 20);
}

TEST_F(Eightyeightyeight, ARepeatedStringOperationCountsEachRepetition) {
    // cx = 100 (then 0); di = 1000h; call 0112 (rep stosb; ret).
    const std::vector<uint8_t> code = {
        0xB9, 0x64, 0x00, // 0100 mov cx,100
        0xBF, 0x00, 0x10, // 0103 mov di,1000h
        0xE8, 0x09, 0x00, // 0106 call 0112
        0xE8, 0x06, 0x00, // 0109 call 0112 (cx is 0 now)
        0xB8, 0x00, 0x4C, // 010C mov ax,4C00h
        0xCD, 0x21,       // 010F int 21h
        0x90,             // 0111
        0xF3, 0xAA,       // 0112 rep stosb
        0xC3,             // 0114 ret
    };
    load(code);
    watch_routine(m, "fill", PSP_SEGMENT, 0x112);
    machine_run(m);
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x1000 + 99)), 0) << "the bytes were stored";
    // 8088: 9 + 10 per byte, then ret 20; the second call 9 + 20.
    EXPECT_EQ(clocks("fill", PcModel::pc_xt), (9 + 10 * 100 + 20) + (9 + 20));
}

TEST_F(Eightyeightyeight, ARepetitionCostsWhatTheModelGivesTheWholeCount) {
    // cx = 10; si = 1000h; di = 2000h; call 0112 (rep es: movsb; ret).
    const std::vector<uint8_t> code = {
        0xB9, 0x0A, 0x00, // 0100 mov cx,10
        0xBE, 0x00, 0x10, // 0103 mov si,1000h
        0xBF, 0x00, 0x20, // 0106 mov di,2000h
        0xE8, 0x06, 0x00, // 0109 call 0112
        0xB8, 0x00, 0x4C, // 010C mov ax,4C00h
        0xCD, 0x21,       // 010F int 21h
        0x90,             // 0111
        0xF3, 0x26, 0xA4, // 0112 rep es: movsb
        0xC3,             // 0115 ret
    };
    load(code);
    watch_routine(m, "copy", PSP_SEGMENT, 0x112);
    machine_run(m);
    ASSERT_EQ(failure(), "");
    // 8088: 9 + 2 for the prefix + 17 per byte, above the bus's 4 x (3 +
    // 2 per byte); alone the 3 bytes' 12 clocks on the bus are the longer.
    // Then ret 20.
    EXPECT_EQ(clocks("copy", PcModel::pc_xt), 11u + 17 * 10 + 20);
}

TEST_F(Eightyeightyeight, AShiftByClCountsItsBits) {
    const std::vector<uint8_t> program = {
        0xB1, 0x04,       // 0100 mov cl,4
        0xE8, 0x06, 0x00, // 0102 call 010B
        0xB8, 0x00, 0x4C, // 0105 mov ax,4C00h
        0xCD, 0x21,       // 0108 int 21h
        0x90,             // 010A
        0xD3, 0xE0,       // 010B shl ax,cl
        0xC3,             // 010D ret
    };
    load(program);
    watch_routine(m, "shift", PSP_SEGMENT, 0x10B);
    machine_run(m);
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(clocks("shift", PcModel::pc_xt), 8u + 4 * 4 + 20);
    // 80286: 5 + 1 per bit (its bytes came with the call's refetch), ret
    // 11 + m = 3.
    EXPECT_EQ(clocks("shift", PcModel::ps2_model_60), 5u + 4 + 11 + 3);
}

TEST_F(Eightyeightyeight, TheHookLeavesTheBlockClockAsItWas) {
    // 2000 times: int 21h 2Ch and a loop of 100h (as the clock's own test).
    const std::vector<uint8_t> program = then_exit(
        {0xBE, 0xD0, 0x07, 0xB4, 0x2C, 0xCD, 0x21, 0xB9, 0x00, 0x01, 0xE2, 0xFE, 0x4E, 0x75, 0xF4});
    MachineConfig c;
    c.processor = Processor::i386;
    run(program, c);
    const uint64_t blocks_386 = m.blocks;
    renew();
    run(program);
    ASSERT_EQ(failure(), "");
    EXPECT_GT(m.cpu.executed, 2000u * 0x100);
    EXPECT_EQ(m.blocks, blocks_386);
}

} // namespace
