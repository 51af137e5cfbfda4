// Runs 16-bit code of the DOS build in unicorn (UC_MODE_16), one call at a
// time, with the calling convention of platforms/dos/toolchain/registers.h.
//
// A snippet is an ELF file linked by tests/toolchain/snippet.ld: code, data
// and stack in one 64 KB segment (CS = DS = ES = SS), at the offsets the
// ELF gives; the linker script places the stack (__stack_top) and the stop
// stub that every call returns to (__snippet_stop). The homes of R4-R15
// are read from registers.h when the snippet is loaded: an 8086 register,
// or a word of memory found by its ELF symbol.
//
//   Snippet s = load_snippet("arith.elf");
//   uint64_t q = call(s, "__mspabi_divu", {w16(7), w16(2)}, 1);       // 3
//   uint64_t p = call(s, "__mspabi_mpyll", {w64(a), w64(b)}, 4, Convention::first_in_r8);
//
// A call places each argument as the compiler does (below), puts a return
// address to a stop stub on the stack, fills every other register and home
// with a pattern of its own, and runs until the code returns to the stub.
// It throws SnippetFailure, naming the function and its arguments, when the
// code meets a processor exception, an interrupt without a handler or
// memory outside the segment, runs more than RUN_BUDGET_BLOCKS translated
// blocks, or breaks the convention on its way out: the homes of R4-R10,
// SP, CS, DS, ES and SS must be as before and the direction flag clear.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// An argument: its value, lowest word first, and its width in 16-bit words.
struct Arg {
    uint64_t value;
    int words; // 1, 2 or 4
};
inline Arg w16(uint16_t v) {
    return Arg{v, 1};
}
inline Arg w32(uint32_t v) {
    return Arg{v, 2};
}
inline Arg w64(uint64_t v) {
    return Arg{v, 4};
}

enum class Convention {
    // The compiler's: the arguments in order through R12, R13, R14, R15; a
    // 32-bit one takes the next two, a 64-bit one the next four, or else
    // goes on the stack whole, except that a 32-bit one meeting a single
    // free register before any argument has gone on the stack is split: its
    // low word in R15, its high word on the stack. An argument after one on
    // the stack still takes registers that are free. Stack words lie in
    // argument order from 2(SP) up at entry.
    ordinary,
    // The compiler's 64-bit helpers (__mspabi_mpyll, divlli, addd, ...):
    // two 64-bit operands, the first in R8-R11 and the second in R12-R15.
    // R8-R10 must keep the first.
    first_in_r8,
    // A routine that DOS or the BIOS enters as an interrupt: no arguments,
    // FLAGS, CS and the return offset on the stack, DS and ES a segment
    // where nothing is mapped and the direction flag set. On its IRET every
    // 8086 register, the flags and every home must be as before.
    interrupt_routine,
};

// The 8086's registers, for interrupt handlers.
struct Registers {
    uint16_t ax, bx, cx, dx, si, di, bp, sp, ds, es, ss, cs, ip, flags;
};
// Serves "int vector" in place of DOS or the BIOS: it gets the registers
// at the interrupt, IP past the instruction, and changes them as the
// service would; the code goes on at the CS:IP it leaves (an exit can send
// it to a fixture that returns to the runner).
using InterruptHandler = std::function<void(Registers&)>;

struct SnippetFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A loaded snippet: the emulated machine with its memory and hooks. Copies
// share the machine.
struct SnippetState;
struct Snippet {
    std::shared_ptr<SnippetState> state;
};

inline constexpr uint16_t SNIPPET_SEGMENT = 0x1000;
inline constexpr uint16_t UNMAPPED_SEGMENT = 0x3000; // DS and ES of an interrupt routine
inline constexpr uint64_t RUN_BUDGET_BLOCKS = 1000000;

// Loads the ELF and the homes of registers_h (the project's registers.h
// when empty); throws SnippetFailure when either cannot be read or does not
// fit the segment.
Snippet load_snippet(const std::string& elf_path, const std::string& registers_h = "");

// Calls function and returns its result: R12 (1 word), R12:R13 (2), R12-R15
// (4), lowest word in R12, or 0 for 0 words.
uint64_t call(Snippet& s, const std::string& function, const std::vector<Arg>& args,
              int result_words, Convention convention = Convention::ordinary);

// "int vector" reaches handler from now on instead of failing the call.
void handle_interrupt(Snippet& s, uint8_t vector, InterruptHandler handler);

// A symbol's offset in the segment (throws when there is none), and the
// memory there.
uint16_t symbol(const Snippet& s, const std::string& name);
uint16_t read_word(const Snippet& s, uint16_t offset);
void write_word(Snippet& s, uint16_t offset, uint16_t value);
