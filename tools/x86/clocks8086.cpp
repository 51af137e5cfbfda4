// The clock tables: Intel's published execution clocks of the 8086 (the
// 8088's are the same but for its 8-bit bus), of the 80286 in real mode and
// of the 80386 in real mode, by operation and form of the operands.
//
// The 8086's figures leave out the effective address (added by the EA
// table: displacement only 6, base or index 5, displacement + base or index
// 9, base + index 7 or 8, all three 11 or 12, a segment override 2 more) and
// assume word operands at even addresses. The 8088 moves one byte per bus
// cycle of 4 clocks, so every word it reads or writes costs 4 clocks more
// than the 8086's figure: a word PUSH takes 11 + 4, a word ADD to memory
// (read and write) 16 + EA + 8.
//
// The 80286's figures include the effective address (3 components: 1 clock
// more), assume the instruction already fetched and decoded, bus cycles of
// 2 clocks with no wait state, and for a transfer of control add "m", the
// bytes of the next instruction, which it fetches and decodes anew. The
// 80386's figures (real mode, 16-bit code) likewise include the effective
// address, whatever its components, and assume the instruction fetched and decoded and 2-clock bus
// cycles; its "m" is the components of the next instruction (each byte of
// prefixes, opcode and ModR/M, the displacement as one and the immediate as
// one). Its bus is 32 bits wide: an aligned doubleword of code per cycle,
// and a byte or word of data per cycle.
//
// Where a figure is a range (multiply and divide) the row holds the middle
// of the published range, rounded down: the clocks depend on the operands'
// bits, which the model does not follow.
//
// Approximations, beyond what the tables themselves assume:
// - The prefetch queue: an instruction takes the longer of its execution
//   clocks and the clocks that its bus must spend on its bytes and its data
//   (8088: 4 clocks per code or data byte; 80286: 2 clocks per word of code
//   or data; 80386: 2 clocks per doubleword of code or word of data), each
//   bus cycle longer by the wait states. So a run of short register
//   instructions is as slow as the processor can fetch it, which is the
//   8088's usual limit; a long instruction lets the queue fill, which this
//   does not carry over to the next instruction.
// - Wait states: added to every memory bus cycle, code and data alike; the
//   80286 reads an aligned word of code per cycle and the 80386 an aligned
//   doubleword, charged to the instruction that holds its first byte, and
//   the 8088 a byte. The 80386 has no cache here: every fetch goes to the
//   memory.
// - The 80386's rotates through the carry (RCL, RCR: 9 and 10 clocks) count
//   as its other shifts (3 and 7); its LOOP not taken counts as taken
//   without the "m".
// - Not counted: DRAM refresh (a few percent of the bus on the PC and AT),
//   words at odd addresses on the 80286 and across a doubleword on the
//   80386 (a second bus cycle), I/O wait states, and the coprocessor's own
//   time (its instructions count as ESC: on the 8086 2 clocks, 8 + EA with
//   memory; on the 80286 and 80386 2, and 8 with memory).
#include "clocks8086.h"

namespace {

enum class Timing : uint8_t {
    fixed,    // [0]
    branch,   // [0] when not taken, [1] when taken
    counted,  // [0] + [1] per count (shifts by CL)
    repeated, // [0] alone; [1] + [2] per repetition behind REP
};

struct ClockRow {
    Op op;
    Form form;
    Timing timing;
    // Memory transfers: of the operand's size, and of words whatever the
    // size (stack, pointers, vectors); per repetition for a string
    // operation, when taken for a branch.
    uint8_t transfers;
    uint8_t word_transfers;
    bool control; // an unconditional transfer of control
    uint16_t i8086[3];
    uint16_t i80286[3];
    uint16_t i80386[3];
};

constexpr ClockRow row(Op op, Form form, uint8_t transfers, uint8_t word_transfers, uint16_t i8086,
                       uint16_t i80286, uint16_t i80386) {
    return {op, form, Timing::fixed, transfers, word_transfers, false, {i8086}, {i80286}, {i80386}};
}
constexpr ClockRow transfer(Op op, Form form, uint8_t word_transfers, uint16_t i8086,
                            uint16_t i80286, uint16_t i80386) {
    return {op, form, Timing::fixed, 0, word_transfers, true, {i8086}, {i80286}, {i80386}};
}
constexpr ClockRow branch(Op op, uint16_t not_taken, uint16_t taken, uint16_t not_taken_286,
                          uint16_t taken_286, uint16_t not_taken_386, uint16_t taken_386) {
    return {op,
            Form::plain,
            Timing::branch,
            0,
            0,
            false,
            {not_taken, taken},
            {not_taken_286, taken_286},
            {not_taken_386, taken_386}};
}
// Alone, and behind REP: the base and the clocks per repetition.
struct StringClocks {
    uint16_t alone, base, per;
};
constexpr ClockRow string_op(Op op, uint8_t transfers, StringClocks i8086, StringClocks i80286,
                             StringClocks i80386) {
    return {op,
            Form::plain,
            Timing::repeated,
            transfers,
            0,
            false,
            {i8086.alone, i8086.base, i8086.per},
            {i80286.alone, i80286.base, i80286.per},
            {i80386.alone, i80386.base, i80386.per}};
}

using enum Op;
using enum Form;

constexpr ClockRow CLOCKS[] = {
    // ADD, OR, ADC, SBB, AND, SUB, XOR: register 3, load 9 + EA, to memory
    // 16 + EA (read and written), immediate 4 or 17 + EA (80286: 2, 7, 7, 3,
    // 7; 80386: 2, 6, 7, 2, 7).
    row(alu, reg, 0, 0, 3, 2, 2),
    row(alu, load, 1, 0, 9, 7, 6),
    row(alu, mem, 2, 0, 16, 7, 7),
    row(alu, reg_imm, 0, 0, 4, 3, 2),
    row(alu, mem_imm, 2, 0, 17, 7, 7),
    row(alu, acc_imm, 0, 0, 4, 3, 2),
    // CMP and TEST only read their memory operand.
    row(cmp, reg, 0, 0, 3, 2, 2),
    row(cmp, load, 1, 0, 9, 6, 6),
    row(cmp, mem, 1, 0, 9, 7, 5),
    row(cmp, reg_imm, 0, 0, 4, 3, 2),
    row(cmp, mem_imm, 1, 0, 10, 6, 5),
    row(cmp, acc_imm, 0, 0, 4, 3, 2),
    row(test, reg, 0, 0, 3, 2, 2),
    row(test, load, 1, 0, 9, 6, 5),
    row(test, reg_imm, 0, 0, 5, 3, 2),
    row(test, mem_imm, 1, 0, 11, 6, 5),
    row(test, acc_imm, 0, 0, 4, 3, 2),
    // MOV: register 2, load 8 + EA, store 9 + EA, immediate 4 or 10 + EA,
    // accumulator and offset 10 (80286: 2, 5, 3, 2 or 3, 5 or 3; 80386: 2,
    // 4, 2, 2, 4 or 2).
    row(mov, reg, 0, 0, 2, 2, 2),
    row(mov, load, 1, 0, 8, 5, 4),
    row(mov, mem, 1, 0, 9, 3, 2),
    row(mov, reg_imm, 0, 0, 4, 2, 2),
    row(mov, mem_imm, 1, 0, 10, 3, 2),
    row(mov_acc_load, plain, 1, 0, 10, 5, 4),
    row(mov_acc_store, plain, 1, 0, 10, 3, 2),
    row(mov_to_segment, reg, 0, 0, 2, 2, 2),
    row(mov_to_segment, load, 0, 1, 8, 5, 5),
    row(mov_from_segment, reg, 0, 0, 2, 2, 2),
    row(mov_from_segment, mem, 0, 1, 9, 3, 2),
    row(xchg, reg, 0, 0, 4, 3, 3),
    row(xchg, mem, 2, 0, 17, 5, 5),
    row(xchg_ax, plain, 0, 0, 3, 3, 3),
    row(lea, load, 0, 0, 2, 3, 2),
    row(load_pointer, load, 0, 2, 16, 7, 7),
    // The stack moves words: PUSH 11 (8088: 15), POP 8 (8088: 12).
    row(push_reg, plain, 0, 1, 11, 3, 2),
    row(push_segment, plain, 0, 1, 10, 3, 2),
    row(push_mem, load, 0, 2, 16, 5, 5),
    row(pushf, plain, 0, 1, 10, 3, 4),
    row(pop_reg, plain, 0, 1, 8, 5, 4),
    row(pop_segment, plain, 0, 1, 8, 5, 7),
    row(pop_mem, mem, 0, 2, 17, 5, 5),
    row(popf, plain, 0, 1, 8, 5, 5),
    row(inc_dec_reg16, plain, 0, 0, 2, 2, 2),
    row(inc_dec, reg, 0, 0, 3, 2, 2),
    row(inc_dec, mem, 2, 0, 15, 7, 6),
    row(neg_not, reg, 0, 0, 3, 2, 2),
    row(neg_not, mem, 2, 0, 16, 7, 6),
    // 8086: MUL 70-77, 118-133, (76-83), (124-139) + EA; IMUL 80-98,
    // 128-154, (86-104), (134-160) + EA; DIV 80-90, 144-162, (86-96),
    // (150-168) + EA; IDIV 101-112, 165-184, (107-118), (171-190) + EA.
    // 80386: MUL and IMUL 9-14, 9-22, (12-17), (12-25); DIV 14, 22, (17),
    // (25); IDIV 19, 27, (22), (30).
    row(mul8, reg, 0, 0, 73, 13, 11),
    row(mul8, load, 1, 0, 79, 16, 14),
    row(mul16, reg, 0, 0, 125, 21, 15),
    row(mul16, load, 1, 0, 131, 24, 18),
    row(imul8, reg, 0, 0, 89, 13, 11),
    row(imul8, load, 1, 0, 95, 16, 14),
    row(imul16, reg, 0, 0, 141, 21, 15),
    row(imul16, load, 1, 0, 147, 24, 18),
    row(div8, reg, 0, 0, 85, 14, 14),
    row(div8, load, 1, 0, 91, 17, 17),
    row(div16, reg, 0, 0, 153, 22, 22),
    row(div16, load, 1, 0, 159, 25, 25),
    row(idiv8, reg, 0, 0, 106, 17, 19),
    row(idiv8, load, 1, 0, 112, 20, 22),
    row(idiv16, reg, 0, 0, 174, 25, 27),
    row(idiv16, load, 1, 0, 180, 28, 30),
    row(shift_1, reg, 0, 0, 2, 2, 3),
    row(shift_1, mem, 2, 0, 15, 7, 7),
    // 8086: 8 + 4 per bit, 20 + EA + 4 per bit; 80286: 5 + n, 8 + n;
    // 80386: 3 and 7 whatever the count.
    {shift_cl, reg, Timing::counted, 0, 0, false, {8, 4}, {5, 1}, {3, 0}},
    {shift_cl, mem, Timing::counted, 2, 0, false, {20, 4}, {8, 1}, {7, 0}},
    // Alone, and behind REP: 9 + per repetition on the 8086 (80286: 5 + n,
    // STOS 4 + 3n; 80386: MOVS 5 + 4n, STOS 5 + 5n); a word each costs the
    // 8088 4 clocks more per transfer.
    string_op(movs, 2, {18, 9, 17}, {5, 5, 4}, {7, 5, 4}),
    string_op(cmps, 2, {22, 9, 22}, {8, 5, 9}, {10, 5, 9}),
    string_op(stos, 1, {11, 9, 10}, {3, 4, 3}, {4, 5, 5}),
    string_op(lods, 1, {12, 9, 13}, {5, 5, 4}, {5, 5, 6}),
    string_op(scas, 1, {15, 9, 15}, {7, 5, 8}, {7, 5, 8}),
    // Calls push their return address (8088: 19 + 4 for a near call);
    // every 80286 and 80386 figure here is before its "+ m".
    transfer(call_near, plain, 1, 19, 7, 7),
    transfer(call_far, plain, 2, 28, 13, 17),
    transfer(call_indirect, reg, 1, 16, 7, 7),
    transfer(call_indirect, load, 2, 21, 11, 10),
    transfer(call_far_indirect, load, 4, 37, 16, 22),
    transfer(jmp_near, plain, 0, 15, 7, 7),
    transfer(jmp_far, plain, 0, 15, 11, 12),
    transfer(jmp_indirect, reg, 0, 11, 7, 7),
    transfer(jmp_indirect, load, 1, 18, 11, 10),
    transfer(jmp_far_indirect, load, 2, 24, 15, 17),
    // RET: 16 near, 26 far (8088: 20 and 34); with a count to pop, 20 and
    // 25 (80386: 10 and 18 with or without).
    transfer(ret_near, plain, 1, 16, 11, 10),
    transfer(ret_near_pop, plain, 1, 20, 11, 10),
    transfer(ret_far, plain, 2, 26, 15, 18),
    transfer(ret_far_pop, plain, 2, 25, 15, 18),
    // Conditional transfers: not taken, taken (80286: 3 or 4, 7 + m or 8 +
    // m; 80386: 3, 7 + m; LOOP 11 + m, JCXZ 5 or 9 + m).
    branch(jcc, 4, 16, 3, 7, 3, 7),
    branch(loop, 5, 17, 4, 8, 11, 11),
    branch(loope, 6, 18, 4, 8, 11, 11),
    branch(loopne, 5, 19, 4, 8, 11, 11),
    branch(jcxz, 6, 18, 4, 8, 5, 9),
    // An interrupt pushes three words and reads the two of its vector.
    transfer(int_n, plain, 5, 51, 23, 37),
    transfer(int3, plain, 5, 52, 23, 33),
    {into, plain, Timing::branch, 0, 5, false, {4, 53}, {3, 24}, {3, 35}},
    transfer(iret, plain, 3, 32, 17, 22),
    row(in_imm, plain, 1, 0, 10, 5, 12),
    row(in_dx, plain, 1, 0, 8, 5, 13),
    row(out_imm, plain, 1, 0, 10, 3, 10),
    row(out_dx, plain, 1, 0, 8, 3, 11),
    row(xlat, plain, 1, 0, 11, 5, 5),
    row(lahf, plain, 0, 0, 4, 2, 2),
    row(sahf, plain, 0, 0, 4, 2, 3),
    row(cbw, plain, 0, 0, 2, 2, 3),
    row(cwd, plain, 0, 0, 5, 2, 2),
    row(decimal_adjust, plain, 0, 0, 4, 3, 4),
    row(aam, plain, 0, 0, 83, 16, 17),
    row(aad, plain, 0, 0, 60, 14, 19),
    row(flag_op, plain, 0, 0, 2, 2, 2),
    row(cli, plain, 0, 0, 2, 3, 3),
    row(sti, plain, 0, 0, 2, 2, 3),
    row(hlt, plain, 0, 0, 2, 2, 5),
    row(wait, plain, 0, 0, 3, 3, 6),
    row(esc, reg, 0, 0, 2, 2, 2),
    row(esc, load, 1, 0, 8, 8, 8),
};

// A prefix's own clocks on the 8086: a segment override and LOCK take 2
// each; REP is part of the string operation's figure. The 80286 and the
// 80386 decode prefixes in their instruction units, as part of fetching.
constexpr uint32_t PREFIX_8086 = 2;
constexpr uint32_t BUS_BYTE_8088 = 4; // clocks of one bus cycle (a byte) of the 8088
// Clocks of one bus cycle of the 80286 (a word) and of the 80386 (a word of
// data or a doubleword of code), and the bytes of code in one.
constexpr uint32_t BUS_CYCLE = 2;
constexpr uint32_t FETCH_BYTES_80286 = 2;
constexpr uint32_t FETCH_BYTES_80386 = 4;

const ClockRow* find_row(const Instruction& ins) {
    if (ins.op == Op::none) return nullptr;
    for (const ClockRow& r : CLOCKS)
        if (r.op == ins.op && r.form == ins.form) return &r;
    return nullptr;
}

// The clocks of the table's figure for this execution.
uint32_t figure(const ClockRow& r, const uint16_t (&clocks)[3], const Instruction& ins,
                const Execution& run) {
    switch (r.timing) {
    case Timing::fixed: return clocks[0];
    case Timing::branch: return clocks[run.taken ? 1 : 0];
    case Timing::counted: return clocks[0] + uint32_t{clocks[1]} * run.count;
    case Timing::repeated:
        return ins.repeat ? clocks[1] + uint32_t{clocks[2]} * run.count : clocks[0];
    }
    return 0;
}

// 8086: mod 00 by r/m ([BX+SI] 7, [BX+DI] 8, [BP+SI] 8, [BP+DI] 7, [SI],
// [DI], [BX] 5), and with a displacement 11, 12, 12, 11, then 9.
constexpr uint8_t EA_NO_DISPLACEMENT[8] = {7, 8, 8, 7, 5, 5, 6, 5};
constexpr uint8_t EA_DISPLACEMENT[8] = {11, 12, 12, 11, 9, 9, 9, 9};

uint32_t address_clocks_8086(const Instruction& ins) {
    if (!ins.memory) return 0;
    const uint8_t rm = modrm_rm(ins.modrm);
    return modrm_mod(ins.modrm) == 0 ? EA_NO_DISPLACEMENT[rm] : EA_DISPLACEMENT[rm];
}

// The 80286's effective address of base, index and displacement takes a
// clock more than its figures. The 80386 has no such rule: its programmer's
// reference (the assumptions of its clock counts, 17.2.2.3) adds nothing for
// the components of a 16-bit address, so its figures stand for every form.
bool three_components_on_80286(const Instruction& ins) {
    return ins.memory && modrm_mod(ins.modrm) != 0 && modrm_rm(ins.modrm) < 4;
}

uint32_t longer(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

// The aligned fetches of fetch_bytes that begin inside an instruction of
// length bytes at an address with this remainder modulo 4.
uint32_t fetches_beginning_inside(uint32_t address_mod_4, uint8_t length, uint32_t fetch_bytes) {
    const uint32_t offset = address_mod_4 % fetch_bytes;
    const uint32_t first = offset == 0 ? 0 : fetch_bytes - offset;
    return length > first ? (length - first + fetch_bytes - 1) / fetch_bytes : 0;
}

// The 80386's "m": each byte of prefixes, opcode and ModR/M, the
// displacement as one component and the immediate or offset as one.
uint32_t components(const Instruction& ins) {
    const uint32_t bytes = (ins.segment ? 1u : 0u) + (ins.repeat ? 1u : 0u) + (ins.lock ? 1u : 0u) +
                           1 + (ins.has_modrm ? 1u : 0u);
    uint32_t displacement = 0;
    if (ins.memory) {
        const uint8_t mod = modrm_mod(ins.modrm);
        if (mod == 1) displacement = 1;
        if (mod == 2 || (mod == 0 && modrm_rm(ins.modrm) == 6)) displacement = 2;
    }
    const bool immediate = ins.length > bytes + displacement;
    return bytes + (displacement ? 1u : 0u) + (immediate ? 1u : 0u);
}

} // namespace

uint32_t effective_address_clocks(const Instruction& ins) {
    if (!ins.memory) return 0;
    return address_clocks_8086(ins) + (ins.segment ? PREFIX_8086 : 0);
}

uint32_t instruction_clocks(const Instruction& ins, PcModel model, const Execution& run) {
    const ClockRow* r = find_row(ins);
    if (!r) return 0;
    const PcModelInfo& pc = model_info(model);
    const bool moves_data = r->timing != Timing::branch || run.taken;
    const uint32_t repetitions = r->timing == Timing::repeated && ins.repeat ? run.count : 1;
    const uint32_t transfers = moves_data ? r->transfers * repetitions : 0;
    const uint32_t word_transfers = moves_data ? r->word_transfers * repetitions : 0;
    if (pc.chip == Chip::i8088) {
        const uint32_t data_bytes = transfers * (ins.word ? 2 : 1) + word_transfers * 2;
        const uint32_t bus_clocks = BUS_BYTE_8088 + pc.wait_states;
        // The second byte of each word moved costs a bus cycle more.
        const uint32_t execution = figure(*r, r->i8086, ins, run) + address_clocks_8086(ins) +
                                   (ins.segment ? PREFIX_8086 : 0) + (ins.lock ? PREFIX_8086 : 0) +
                                   BUS_BYTE_8088 * (data_bytes - transfers - word_transfers) +
                                   pc.wait_states * data_bytes;
        return longer(execution, bus_clocks * (ins.length + data_bytes));
    }
    const bool i386 = pc.chip == Chip::i80386;
    const uint32_t data_cycles = transfers + word_transfers;
    const uint32_t code_cycles =
        run.fetched ? 0
                    : fetches_beginning_inside(run.address_mod_4, ins.length,
                                               i386 ? FETCH_BYTES_80386 : FETCH_BYTES_80286);
    const uint32_t execution = figure(*r, i386 ? r->i80386 : r->i80286, ins, run) +
                               (!i386 && three_components_on_80286(ins) ? 1 : 0) +
                               pc.wait_states * data_cycles;
    return longer(execution, (BUS_CYCLE + pc.wait_states) * (data_cycles + code_cycles));
}

bool transfers_control(const Instruction& ins, const Execution& run) {
    const ClockRow* r = find_row(ins);
    return r && (r->control || (r->timing == Timing::branch && run.taken));
}

// The next instruction fetched anew: its "m" and a wait state for each of
// the fetches its bytes take.
uint32_t transfer_clocks(PcModel model, const Instruction& next) {
    const PcModelInfo& pc = model_info(model);
    switch (pc.chip) {
    case Chip::i8088: return 0;
    case Chip::i80286:
        return next.length +
               pc.wait_states * ((next.length + FETCH_BYTES_80286 - 1) / FETCH_BYTES_80286);
    case Chip::i80386:
        return components(next) +
               pc.wait_states * ((next.length + FETCH_BYTES_80386 - 1) / FETCH_BYTES_80386);
    }
    return 0;
}
