// What an 8086 instruction costs in clocks on the PCs of the report's
// reference table and on the PC and XT, from Intel's published clock counts
// of the 8086/8088, of the 80286 in real mode and of the 80386 in real mode
// (clocks8086.cpp holds the tables and says what is approximated).
#pragma once

#include "decode8086.h"

enum class PcModel : uint8_t {
    pc_xt,        // IBM PC and XT: an 8088 at 4.77 MHz
    at_model_99,  // IBM PC AT Model 99: an 80286 at 6 MHz, one wait state
    at_model_339, // IBM PC AT Model 339: an 80286 at 8 MHz, one wait state
    ps2_model_60, // IBM PS/2 60-041: an 80286 at 10 MHz, no wait state
    ps2_model_80, // IBM PS/2 80-071: an 80386 at 16 MHz, one wait state
    compaq_386,   // Compaq 386: an 80386 at 16 MHz, no wait state
};
inline constexpr int PC_MODELS = 6;

enum class Chip : uint8_t { i8088, i80286, i80386 };

struct PcModelInfo {
    const char* name;
    Chip chip;
    uint32_t clock_hz;   // the processor's clock
    uint8_t wait_states; // added to every memory bus cycle
};

inline constexpr PcModelInfo PC_MODEL_INFO[PC_MODELS] = {
    {"IBM PC/XT (4.77 MHz 8088)", Chip::i8088, 4'772'727, 0},
    {"IBM PC AT Model 99 (6/1)", Chip::i80286, 6'000'000, 1},
    {"IBM PC AT Model 339 (8/1)", Chip::i80286, 8'000'000, 1},
    {"IBM PS/2 60-041 (10/0)", Chip::i80286, 10'000'000, 0},
    {"IBM PS/2 80-071 (16/1)", Chip::i80386, 16'000'000, 1},
    {"Compaq 386 (16/0)", Chip::i80386, 16'000'000, 0},
};

inline const PcModelInfo& model_info(PcModel model) {
    return PC_MODEL_INFO[static_cast<int>(model)];
}

// What one execution adds to an instruction's form.
struct Execution {
    bool taken = false; // a conditional transfer (Jcc, LOOP, JCXZ, INTO) jumped
    uint16_t count = 0; // the repetitions of a REP string operation, the count of a shift by CL
    // The bytes came in with the "+m" of the transfer before (80286, 80386).
    bool fetched = false;
    // The instruction's address modulo 4: of the 80286's word fetches and
    // the 80386's doubleword fetches, it is charged with those that begin
    // inside it.
    uint8_t address_mod_4 = 0;
};

// The clocks of one execution of an 8086 instruction (0 for an instruction
// that is not 8086 code).
uint32_t instruction_clocks(const Instruction& ins, PcModel model, const Execution& run);

// Whether the execution transferred control, after which the 80286 and the
// 80386 take "+m" clocks (transfer_clocks) to fetch and decode the next
// instruction.
bool transfers_control(const Instruction& ins, const Execution& run);
uint32_t transfer_clocks(PcModel model, const Instruction& next);

// The 8086's clocks to form the effective address of a memory operand (its
// segment override's 2 clocks included); 0 for none.
uint32_t effective_address_clocks(const Instruction& ins);
