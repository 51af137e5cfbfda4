#include "cpu_watch.h"

#include <algorithm>
#include <iterator>

#include "machine.h"

namespace {

// What the hook looks at when an instruction executes, beyond adding its
// clocks.
enum Kind : uint8_t {
    STOPS = 1,      // no 8088 code: the run stops here
    BRANCH = 2,     // conditional: whether it was taken shows at the next instruction
    TRANSFER = 4,   // unconditional: the 80286 and 80386 refetch at the next instruction
    COUNTED = 8,    // a shift by CL or a REP string operation
    ADDRESSED = 16, // a word or pointer through registers, which must not cross FFFFh
    ROUTINE_ENTRY = 32,
    ROUTINE_EXIT = 64,
};

// The longest instruction that the decoder reads.
constexpr uint32_t INSTRUCTION_BYTES = 16;

uint16_t reg16(uc_engine* uc, int reg) {
    uint64_t v = 0;
    uc_reg_read(uc, reg, &v);
    return static_cast<uint16_t>(v);
}

std::string bytes_at(const Machine& m, uint32_t address, uint32_t n) {
    std::string s;
    for (uint32_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += hex(peek8(m, address + i), 2);
    }
    return s;
}

bool is_string_op(Op op) {
    return op == Op::movs || op == Op::cmps || op == Op::stos || op == Op::lods || op == Op::scas;
}

uint8_t kind_of(const Machine& m, const Instruction& ins) {
    const bool coprocessor = ins.cpu == Cpu::i8087 && m.config.coprocessor;
    if ((ins.cpu != Cpu::i8086 && !coprocessor) || ins.differs_on_8086) return STOPS;
    const Execution plain{};
    const Execution taken{true, 0, false, 0};
    uint8_t kind = 0;
    if (transfers_control(ins, plain))
        kind |= TRANSFER;
    else if (transfers_control(ins, taken))
        kind |= BRANCH;
    if (ins.op == Op::shift_cl || (is_string_op(ins.op) && ins.repeat)) kind |= COUNTED;
    const AddressRegisters r = address_registers(ins);
    const bool through_registers =
        r.base != AddressRegister::none || r.index != AddressRegister::none;
    if ((ins.operand_bytes > 1 && through_registers) || (is_string_op(ins.op) && ins.word))
        kind |= ADDRESSED;
    return kind;
}

void work_out_clocks(WatchedInstruction& w, uint32_t address) {
    for (int taken = 0; taken < 2; ++taken)
        for (int fetched = 0; fetched < 2; ++fetched)
            for (int k = 0; k < PC_MODELS; ++k)
                w.clocks[taken][fetched][k] = instruction_clocks(
                    w.ins, static_cast<PcModel>(k),
                    Execution{taken != 0, 0, fetched != 0, static_cast<uint8_t>(address & 3)});
}

// The instruction at address, decoded from memory now; with the routine
// marks that the address had.
uint32_t decode_at(Machine& m, uint32_t address) {
    CpuWatch& w = m.cpu;
    const uint32_t available = std::min<uint32_t>(INSTRUCTION_BYTES, m.memory.size() - address);
    WatchedInstruction wi;
    wi.ins = decode_instruction(&m.memory[address], available);
    wi.kind = kind_of(m, wi.ins);
    work_out_clocks(wi, address);
    uint32_t& slot = w.index[address];
    if (slot != 0) {
        wi.kind |= w.instructions[slot - 1].kind & (ROUTINE_ENTRY | ROUTINE_EXIT);
        w.instructions[slot - 1] = wi;
    } else {
        w.instructions.push_back(wi);
        slot = static_cast<uint32_t>(w.instructions.size());
    }
    return slot - 1;
}

void stop_across_segment(Machine& m, uc_engine* uc, const Instruction& ins, uint32_t address) {
    machine_fail(m, std::string(ins.mnemonic) + " (" + bytes_at(m, address, ins.length) + ") at " +
                        where(registers_in_hook(m, uc)) +
                        ": a word at offset FFFFh, whose second byte the 8086 takes from offset 0 "
                        "where the 80286 and later raise exception 13 in real mode");
}

void stop(Machine& m, uc_engine* uc, const Instruction& ins, uint32_t address) {
    const std::string bytes = bytes_at(m, address, ins.length ? ins.length : 4);
    const std::string at = where(registers_in_hook(m, uc));
    if (ins.cpu == Cpu::i8087)
        machine_fail(m, "x87 instruction (" + bytes + ") at " + at + ": the PC has no coprocessor");
    else if (ins.cpu == Cpu::undefined)
        machine_fail(m, std::string(ins.mnemonic) + " (" + bytes + ") at " + at +
                            ": undefined on every processor, the 8088 included");
    else if (ins.cpu != Cpu::i8086)
        machine_fail(m, std::string(ins.mnemonic) + " (" + bytes + ") at " + at + " needs an " +
                            cpu_name(ins.cpu) + ": the PC is an 8088");
    else if (ins.op == Op::push_reg)
        machine_fail(m, "push sp (" + bytes + ") at " + at +
                            ": the 8086 pushes the decremented SP, later processors the old one");
    else
        stop_across_segment(m, uc, ins, address);
}

uint16_t address_register(uc_engine* uc, AddressRegister r) {
    switch (r) {
    case AddressRegister::none: return 0;
    case AddressRegister::bx: return reg16(uc, UC_X86_REG_BX);
    case AddressRegister::bp: return reg16(uc, UC_X86_REG_BP);
    case AddressRegister::si: return reg16(uc, UC_X86_REG_SI);
    case AddressRegister::di: return reg16(uc, UC_X86_REG_DI);
    }
    return 0;
}

// Whether the operand stays inside its segment; the run stops if not.
bool within_segment(Machine& m, uc_engine* uc, const Instruction& ins, uint32_t address) {
    bool crosses = false;
    if (is_string_op(ins.op)) {
        // Behind REP with CX = 0 nothing is moved: unicorn comes back to
        // the hook once more after the last repetition, and a REP with
        // CX = 0 from the start touches no memory either.
        if (ins.repeat && reg16(uc, UC_X86_REG_CX) == 0) return true;
        const bool source = ins.op == Op::movs || ins.op == Op::cmps || ins.op == Op::lods;
        const bool destination = ins.op != Op::lods;
        crosses = (source && reg16(uc, UC_X86_REG_SI) == 0xFFFF) ||
                  (destination && reg16(uc, UC_X86_REG_DI) == 0xFFFF);
    } else {
        const AddressRegisters r = address_registers(ins);
        const uint16_t offset = static_cast<uint16_t>(
            ins.displacement + address_register(uc, r.base) + address_register(uc, r.index));
        crosses = uint32_t{offset} + ins.operand_bytes > 0x10000;
    }
    if (crosses) stop_across_segment(m, uc, ins, address);
    return !crosses;
}

void add(CpuWatch& w, const uint32_t (&clocks)[PC_MODELS]) {
    for (int k = 0; k < PC_MODELS; ++k) w.clocks[k] += clocks[k];
}

// The instruction before transferred control, or might have: its clocks by
// the outcome, and the 80286's or 80386's refetch of this one. Whether this
// instruction's bytes came with that refetch.
bool settle(CpuWatch& w, uint32_t address, const Instruction& next) {
    const WatchedInstruction& p = w.instructions[static_cast<size_t>(w.pending)];
    const bool taken = !(p.kind & BRANCH) || address != w.pending_next;
    add(w, p.clocks[taken][w.pending_fetched]);
    w.pending = -1;
    if (!taken) return false;
    for (int k = 0; k < PC_MODELS; ++k)
        w.clocks[k] += transfer_clocks(static_cast<PcModel>(k), next);
    return true;
}

void count(Machine& m, uc_engine* uc, const WatchedInstruction& wi, uint32_t address,
           uint32_t previous, bool fetched) {
    CpuWatch& w = m.cpu;
    const Instruction& ins = wi.ins;
    const uint8_t alignment = static_cast<uint8_t>(address & 3);
    if (ins.op == Op::shift_cl) {
        const uint8_t cl = static_cast<uint8_t>(reg16(uc, UC_X86_REG_CX));
        if (cl > 31) {
            machine_fail(m, std::string(ins.mnemonic) + " by CL = " + std::to_string(cl) + " (" +
                                bytes_at(m, address, ins.length) + ") at " +
                                where(registers_in_hook(m, uc)) +
                                ": the 8086 shifts by the whole count, later processors by "
                                "the count modulo 32");
            return;
        }
        for (int k = 0; k < PC_MODELS; ++k)
            w.clocks[k] +=
                instruction_clocks(ins, static_cast<PcModel>(k), {false, cl, fetched, alignment});
        return;
    }
    // A REP string operation comes back to the hook for each repetition:
    // its set-up once, then each repetition that CX still allows, the n-th
    // by what n repetitions take beyond n - 1, so that the whole adds up to
    // the clocks of the whole count (where the bus bound exceeds the
    // set-up, the first repetition costs less than the others).
    if (address != previous) {
        add(w, wi.clocks[0][fetched]);
        w.repetitions = 0;
    }
    if (reg16(uc, UC_X86_REG_CX) == 0) return;
    const uint16_t n = ++w.repetitions;
    for (int k = 0; k < PC_MODELS; ++k) {
        const PcModel model = static_cast<PcModel>(k);
        w.clocks[k] += instruction_clocks(ins, model, {false, n, fetched, alignment}) -
                       instruction_clocks(
                           ins, model, {false, static_cast<uint16_t>(n - 1), fetched, alignment});
    }
}

void enter_routines(Machine& m, uc_engine* uc, uint32_t address) {
    CpuWatch& w = m.cpu;
    for (RoutineClocks& r : w.routines) {
        if (r.entry != address) continue;
        ++r.calls;
        if (r.active) continue;
        const uint16_t sp = reg16(uc, UC_X86_REG_SP), ss = reg16(uc, UC_X86_REG_SS);
        const uint16_t cs = reg16(uc, UC_X86_REG_CS);
        ++r.outer_calls;
        r.active = true;
        r.return_sp = static_cast<uint16_t>(sp + 2);
        r.return_address = linear(cs, peek16(m, linear(ss, sp)));
        std::copy(std::begin(w.clocks), std::end(w.clocks), r.start);
        if (w.index[r.return_address] == 0) decode_at(m, r.return_address);
        w.instructions[w.index[r.return_address] - 1].kind |= ROUTINE_EXIT;
    }
}

void leave_routines(Machine& m, uc_engine* uc, uint32_t address) {
    CpuWatch& w = m.cpu;
    const uint16_t sp = reg16(uc, UC_X86_REG_SP);
    for (RoutineClocks& r : w.routines) {
        if (!r.active || r.return_address != address || r.return_sp != sp) continue;
        r.active = false;
        for (int k = 0; k < PC_MODELS; ++k) r.clocks[k] += w.clocks[k] - r.start[k];
    }
}

// Everything but adding a plain instruction's clocks.
void look_closer(Machine& m, uc_engine* uc, uint32_t at, uint32_t address, uint32_t previous,
                 bool fetched) {
    CpuWatch& w = m.cpu;
    const uint8_t kind = w.instructions[at].kind;
    if (kind & STOPS) {
        stop(m, uc, w.instructions[at].ins, address);
        return;
    }
    if (kind & ROUTINE_EXIT) leave_routines(m, uc, address);
    if (kind & ROUTINE_ENTRY) enter_routines(m, uc, address);
    const WatchedInstruction& wi = w.instructions[at];
    if ((kind & ADDRESSED) && !within_segment(m, uc, wi.ins, address)) return;
    if (kind & (BRANCH | TRANSFER)) {
        w.pending = static_cast<int32_t>(at);
        w.pending_next = address + wi.ins.length;
        w.pending_fetched = fetched;
    } else if (kind & COUNTED) {
        count(m, uc, wi, address, previous, fetched);
    } else {
        add(w, wi.clocks[0][fetched]);
    }
}

void on_instruction(uc_engine* uc, uint64_t address64, uint32_t size, void* data) {
    Machine& m = *static_cast<Machine*>(data);
    CpuWatch& w = m.cpu;
    const uint32_t address = static_cast<uint32_t>(address64);
    if (address >= w.index.size() || m.ended) return;
    uint32_t at = w.index[address];
    // Decoded when first run; again when unicorn runs an instruction of
    // another length there (bytes written over with one of the same length
    // keep the old decode).
    if (at == 0 || w.instructions[at - 1].ins.length != size) at = decode_at(m, address) + 1;
    --at;
    ++w.executed;
    const uint32_t previous = w.last_address;
    w.last_address = address;
    bool fetched = false;
    if (w.pending >= 0) fetched = settle(w, address, w.instructions[at].ins);
    if (w.instructions[at].kind == 0)
        add(w, w.instructions[at].clocks[0][fetched]);
    else
        look_closer(m, uc, at, address, previous, fetched);
}

} // namespace

bool watch_processor(Machine& m) {
    m.cpu.index.assign(m.memory.size(), 0);
    return machine_hook(m, UC_HOOK_CODE, reinterpret_cast<void*>(on_instruction));
}

void watch_routine(Machine& m, const std::string& name, uint16_t segment, uint16_t offset) {
    RoutineClocks r;
    r.name = name;
    r.entry = linear(segment, offset);
    m.cpu.routines.push_back(r);
    CpuWatch& w = m.cpu;
    if (w.index.empty()) return;
    if (w.index[r.entry] == 0) decode_at(m, r.entry);
    w.instructions[w.index[r.entry] - 1].kind |= ROUTINE_ENTRY;
}

const RoutineClocks* routine_clocks(const Machine& m, const std::string& name) {
    for (const RoutineClocks& r : m.cpu.routines)
        if (r.name == name) return &r;
    return nullptr;
}

Registers registers_in_hook(const Machine& m, uc_engine* uc) {
    Registers r = read_registers(uc);
    if (!m.cpu.index.empty() && m.cpu.last_address != NO_ADDRESS)
        r.ip = static_cast<uint16_t>(m.cpu.last_address - uint32_t{r.cs} * 16);
    return r;
}

uint64_t executed_clocks(const Machine& m, PcModel model) {
    return m.cpu.clocks[static_cast<int>(model)];
}

double clocks_to_ms(uint64_t clocks, PcModel model) {
    return static_cast<double>(clocks) * 1000.0 / model_info(model).clock_hz;
}
