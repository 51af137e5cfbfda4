// An instruction decoder for the 8086 and 8088, for the test suite's tools:
// the PC of our own checks and times every instruction it runs with it, and
// scan_8086 reads the whole code segment of the DOS build with it.
//
// It decodes 16-bit real-mode code: for the bytes at an address it gives the
// length, the mnemonic and the least processor that runs the instruction as
// documented. Anything after the 8086 is decoded far enough to be measured
// and named (the 80186's new opcodes, the 80286's and 80386's two-byte 0Fh
// opcodes, the 80386's operand- and address-size prefixes and FS and GS),
// so that a scan stays in step after one. What it knows of the operands of
// an 8086 instruction is what the clock model (clocks8086.h) and the PC's
// checks need: the operation and the form of its operands, the size, the
// prefixes and the memory operand.
#pragma once

#include <cstdint>

// The least processor that runs an instruction as its maker documents it.
enum class Cpu : uint8_t {
    i8086,     // the 8086 and 8088
    i8087,     // a coprocessor's instruction (the escapes D8h to DFh)
    i80186,    // the 80186 and 80188: PUSHA, ENTER, immediate shifts, ...
    i80286,    // the 80286's protected-mode instructions
    i80386,    // the 80386 or a later processor
    undefined, // no processor documents it: an 8086 does something
               // undocumented with it, a later one faults
};

const char* cpu_name(Cpu cpu);

// What the clock model tells apart: the operation, and the form of its
// operands (clocks8086.cpp holds a row of clocks for each pair).
enum class Op : uint8_t {
    none, // no 8086 instruction
    alu,  // ADD, OR, ADC, SBB, AND, SUB, XOR
    cmp,
    test,
    mov,
    mov_acc_load,  // MOV AL/AX, [offset]
    mov_acc_store, // MOV [offset], AL/AX
    mov_to_segment,
    mov_from_segment,
    xchg,
    xchg_ax, // XCHG AX, reg16 and NOP
    lea,
    load_pointer, // LDS, LES
    push_reg,
    push_segment,
    push_mem,
    pushf,
    pop_reg,
    pop_segment,
    pop_mem,
    popf,
    inc_dec_reg16, // the one-byte forms 40h-4Fh
    inc_dec,
    neg_not,
    mul8,
    mul16,
    imul8,
    imul16,
    div8,
    div16,
    idiv8,
    idiv16,
    shift_1,
    shift_cl,
    movs,
    cmps,
    stos,
    lods,
    scas,
    call_near,
    call_far,
    call_indirect,
    call_far_indirect,
    jmp_near, // short and near
    jmp_far,
    jmp_indirect,
    jmp_far_indirect,
    ret_near,
    ret_near_pop, // RET imm16
    ret_far,
    ret_far_pop,
    jcc,
    loop,
    loope,
    loopne,
    jcxz,
    int_n,
    int3,
    into,
    iret,
    in_imm,
    in_dx,
    out_imm,
    out_dx,
    xlat,
    lahf,
    sahf,
    cbw,
    cwd,
    decimal_adjust, // DAA, DAS, AAA, AAS
    aam,
    aad,
    flag_op, // CLC, STC, CMC, CLD, STD
    cli,
    sti,
    hlt,
    wait,
    esc,
};

enum class Form : uint8_t {
    plain,   // the operation has one form
    reg,     // register operands only
    load,    // a memory operand that is only read
    mem,     // a memory operand that is written (or read and written)
    reg_imm, // register and immediate
    mem_imm, // memory and immediate
    acc_imm, // AL or AX and immediate, the short forms
};

struct Instruction {
    uint8_t length = 0; // 0: the bytes end inside the instruction
    const char* mnemonic = "(bad)";
    Cpu cpu = Cpu::i8086;
    // An 8086 instruction that a later processor runs differently: PUSH SP
    // (the 8086 pushes the decremented SP, the 80286 the old one) and a word
    // at the fixed offset FFFFh (the 8086 takes its high byte from offset 0,
    // the 80286 faults).
    bool differs_on_8086 = false;
    Op op = Op::none;
    Form form = Form::plain;
    bool word = false;   // a 16-bit operand (32-bit behind an operand-size prefix)
    uint8_t segment = 0; // the segment override prefix (26h, 2Eh, 36h, 3Eh, 64h, 65h)
    uint8_t repeat = 0;  // F2h or F3h
    bool lock = false;
    // The ModR/M byte; memory when it names a memory operand, at the
    // displacement from the registers that its r/m field gives.
    bool has_modrm = false;
    bool memory = false;
    uint8_t modrm = 0;
    int16_t displacement = 0;
    // The bytes of memory the operand spans: 1 or 2, 4 for a far pointer;
    // 0 for none or one the checks leave alone (a coprocessor's operand).
    uint8_t operand_bytes = 0;
};

// Decodes the instruction at code, of which available bytes can be read.
Instruction decode_instruction(const uint8_t* code, uint32_t available);

// The registers that a 16-bit ModR/M memory operand adds, by its r/m field.
enum class AddressRegister : uint8_t { none, bx, bp, si, di };
struct AddressRegisters {
    AddressRegister base, index;
};
// With mod 0 and r/m 6 the operand is the displacement alone.
AddressRegisters address_registers(const Instruction& ins);

// The modes of a ModR/M byte.
inline constexpr uint8_t modrm_mod(uint8_t modrm) {
    return modrm >> 6;
}
inline constexpr uint8_t modrm_reg(uint8_t modrm) {
    return (modrm >> 3) & 7;
}
inline constexpr uint8_t modrm_rm(uint8_t modrm) {
    return modrm & 7;
}
