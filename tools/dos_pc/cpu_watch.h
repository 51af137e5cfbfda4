// The PC's processor as an 8088: an instruction hook (unicorn's code hook)
// that stops the run, naming CS:IP and the bytes, at any instruction an
// 8088 does not run as documented (a later processor's, an undefined one, a
// coprocessor's when the PC has none) and at the few things an 8086 does
// differently from the 386 underneath (PUSH SP, a shift by CL above 31, a
// word or pointer across offset FFFFh); and that counts the clocks of
// everything executed on the six PC models of clocks8086.h, so that a run
// can tell what a routine would take on each.
//
// Each address is decoded once, when it first executes, and kept; its
// clocks are worked out then, but for what only the run tells: whether a
// conditional jump was taken (seen at the next instruction), the count of a
// REP string operation (one execution of the hook per repetition, as the
// emulator runs them) or of a shift by CL, and the 80286's and 80386's
// refetch after a transfer, which depends on the length of the next instruction. The
// services of the PC's DOS and BIOS run in host code and take no clocks;
// only the INT that calls them is counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

#include "x86/clocks8086.h"

struct Machine;
struct Registers;

enum class Processor : uint8_t {
    i8088, // checked and timed by the instruction hook
    i386,  // unicorn's processor as it is, unchecked and untimed
};

// The calls of one routine, by the address of its first instruction: from
// there to the first instruction back at its return address (the RET and
// the 80286's or 80386's refetch after it included, the CALL not). Only
// near calls.
struct RoutineClocks {
    std::string name;
    uint32_t entry = 0; // linear
    uint64_t calls = 0; // every entry, recursive ones too
    uint64_t outer_calls = 0;
    uint64_t clocks[PC_MODELS] = {}; // of the outer calls
    // The outer call under way.
    bool active = false;
    uint32_t return_address = 0; // linear
    uint16_t return_sp = 0;
    uint64_t start[PC_MODELS] = {};
};

struct WatchedInstruction {
    Instruction ins;
    uint8_t kind = 0; // what the hook must look at when it executes (cpu_watch.cpp)
    // By whether a conditional transfer was taken and whether the 80286 or
    // 80386 fetched the bytes with the transfer before; with no count.
    uint32_t clocks[2][2][PC_MODELS] = {};
};

inline constexpr uint32_t NO_ADDRESS = 0xFFFFFFFF;

struct CpuWatch {
    std::vector<uint32_t> index; // by linear address: 1 + position in instructions
    std::vector<WatchedInstruction> instructions;
    uint64_t executed = 0;
    uint64_t clocks[PC_MODELS] = {};
    // The instruction before, when its outcome shows only at this one.
    int32_t pending = -1;
    uint32_t pending_next = 0; // its fall-through address
    bool pending_fetched = false;
    uint32_t last_address = NO_ADDRESS;
    // The repetitions of the REP string operation under way counted so far.
    uint16_t repetitions = 0;
    std::vector<RoutineClocks> routines;
};

// Makes the machine an 8088: registers the instruction hook (false, the
// machine failed, where unicorn refuses it). The machine does this itself
// for Processor::i8088 (machine_init).
bool watch_processor(Machine& m);

// Times the calls of the routine whose first instruction is at
// segment:offset, under name; before or during the run.
void watch_routine(Machine& m, const std::string& name, uint16_t segment, uint16_t offset);
const RoutineClocks* routine_clocks(const Machine& m, const std::string& name);

// The registers as a hook sees them. With the instruction hook, unicorn
// 2.0.1 leaves CS's base added to IP during each instruction (its code hook
// stores the linear address as IP), so IP is worked out from the address
// of the instruction under way.
Registers registers_in_hook(const Machine& m, uc_engine* uc);

// The clocks of everything executed so far on a model, and in milliseconds.
uint64_t executed_clocks(const Machine& m, PcModel model);
double clocks_to_ms(uint64_t clocks, PcModel model);
