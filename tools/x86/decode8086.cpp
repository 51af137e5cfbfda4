#include "decode8086.h"

#include <iterator>

namespace {

// What follows an opcode byte.
enum class Format : uint8_t {
    none,
    modrm,
    modrm_i8,  // ModR/M, then an immediate byte
    modrm_iv,  // ModR/M, then an immediate of the operand size
    i8,        // an immediate byte (or port, or interrupt number)
    i16,       // an immediate word whatever the operand size (RET imm16)
    iv,        // an immediate of the operand size
    i16_i8,    // ENTER's frame size and level
    rel8,      // a short displacement
    relv,      // a displacement of the operand size
    far,       // offset and segment
    moffs,     // an offset of the address size
    group3,    // ModR/M, and an immediate for TEST (/0 and /1) only
    prefix,    // a prefix: the instruction goes on
    escape_0f, // the two-byte opcodes
};

enum class Group : uint8_t { none, g1, g2, g3, g4, g5, pop, mov, mov_from_sreg, mov_to_sreg };

struct OpcodeEntry {
    const char* name;
    Format format;
    Cpu cpu;
    Op op;
    Form form; // the form with a memory operand; the register form follows from it
    bool word;
    Group group;
};

constexpr bool W = true;
constexpr bool B = false;

constexpr OpcodeEntry op(const char* name, Format format, Op o, Form form, bool word) {
    return {name, format, Cpu::i8086, o, form, word, Group::none};
}
constexpr OpcodeEntry plain(const char* name, Op o, bool word = W) {
    return op(name, Format::none, o, Form::plain, word);
}
constexpr OpcodeEntry later(const char* name, Format format, Cpu cpu) {
    return {name, format, cpu, Op::none, Form::plain, W, Group::none};
}
constexpr OpcodeEntry prefix(const char* name, Cpu cpu = Cpu::i8086) {
    return {name, Format::prefix, cpu, Op::none, Form::plain, W, Group::none};
}
// The reg field of the ModR/M byte chooses the operation (group_entry).
constexpr OpcodeEntry group(Group g, Format format, bool word) {
    return {"", format, Cpu::i8086, Op::none, Form::plain, word, g};
}

// The six forms of ADD, OR, ADC, SBB, AND, SUB, XOR and CMP at 00h-3Dh.
#define ARITHMETIC(name, o)                                                                        \
    op(name, Format::modrm, o, Form::mem, B), op(name, Format::modrm, o, Form::mem, W),            \
        op(name, Format::modrm, o, Form::load, B), op(name, Format::modrm, o, Form::load, W),      \
        op(name, Format::i8, o, Form::acc_imm, B), op(name, Format::iv, o, Form::acc_imm, W)

constexpr OpcodeEntry ONE_BYTE[256] = {
    // 00h
    ARITHMETIC("add", Op::alu),
    plain("push", Op::push_segment),
    plain("pop", Op::pop_segment),
    ARITHMETIC("or", Op::alu),
    plain("push", Op::push_segment),
    {"", Format::escape_0f, Cpu::i80286, Op::none, Form::plain, W, Group::none},
    // 10h
    ARITHMETIC("adc", Op::alu),
    plain("push", Op::push_segment),
    plain("pop", Op::pop_segment),
    ARITHMETIC("sbb", Op::alu),
    plain("push", Op::push_segment),
    plain("pop", Op::pop_segment),
    // 20h
    ARITHMETIC("and", Op::alu),
    prefix("es"),
    plain("daa", Op::decimal_adjust, B),
    ARITHMETIC("sub", Op::alu),
    prefix("cs"),
    plain("das", Op::decimal_adjust, B),
    // 30h
    ARITHMETIC("xor", Op::alu),
    prefix("ss"),
    plain("aaa", Op::decimal_adjust, B),
    ARITHMETIC("cmp", Op::cmp),
    prefix("ds"),
    plain("aas", Op::decimal_adjust, B),
    // 40h
    plain("inc", Op::inc_dec_reg16),
    plain("inc", Op::inc_dec_reg16),
    plain("inc", Op::inc_dec_reg16),
    plain("inc", Op::inc_dec_reg16),
    plain("inc", Op::inc_dec_reg16),
    plain("inc", Op::inc_dec_reg16),
    plain("inc", Op::inc_dec_reg16),
    plain("inc", Op::inc_dec_reg16),
    plain("dec", Op::inc_dec_reg16),
    plain("dec", Op::inc_dec_reg16),
    plain("dec", Op::inc_dec_reg16),
    plain("dec", Op::inc_dec_reg16),
    plain("dec", Op::inc_dec_reg16),
    plain("dec", Op::inc_dec_reg16),
    plain("dec", Op::inc_dec_reg16),
    plain("dec", Op::inc_dec_reg16),
    // 50h
    plain("push", Op::push_reg),
    plain("push", Op::push_reg),
    plain("push", Op::push_reg),
    plain("push", Op::push_reg),
    plain("push", Op::push_reg),
    plain("push", Op::push_reg),
    plain("push", Op::push_reg),
    plain("push", Op::push_reg),
    plain("pop", Op::pop_reg),
    plain("pop", Op::pop_reg),
    plain("pop", Op::pop_reg),
    plain("pop", Op::pop_reg),
    plain("pop", Op::pop_reg),
    plain("pop", Op::pop_reg),
    plain("pop", Op::pop_reg),
    plain("pop", Op::pop_reg),
    // 60h: the 80186's additions and the 80386's prefixes
    later("pusha", Format::none, Cpu::i80186),
    later("popa", Format::none, Cpu::i80186),
    later("bound", Format::modrm, Cpu::i80186),
    later("arpl", Format::modrm, Cpu::i80286),
    prefix("fs", Cpu::i80386),
    prefix("gs", Cpu::i80386),
    prefix("data32", Cpu::i80386),
    prefix("addr32", Cpu::i80386),
    later("push", Format::iv, Cpu::i80186),
    later("imul", Format::modrm_iv, Cpu::i80186),
    later("push", Format::i8, Cpu::i80186),
    later("imul", Format::modrm_i8, Cpu::i80186),
    later("insb", Format::none, Cpu::i80186),
    later("insw", Format::none, Cpu::i80186),
    later("outsb", Format::none, Cpu::i80186),
    later("outsw", Format::none, Cpu::i80186),
    // 70h
    op("jo", Format::rel8, Op::jcc, Form::plain, W),
    op("jno", Format::rel8, Op::jcc, Form::plain, W),
    op("jb", Format::rel8, Op::jcc, Form::plain, W),
    op("jae", Format::rel8, Op::jcc, Form::plain, W),
    op("je", Format::rel8, Op::jcc, Form::plain, W),
    op("jne", Format::rel8, Op::jcc, Form::plain, W),
    op("jbe", Format::rel8, Op::jcc, Form::plain, W),
    op("ja", Format::rel8, Op::jcc, Form::plain, W),
    op("js", Format::rel8, Op::jcc, Form::plain, W),
    op("jns", Format::rel8, Op::jcc, Form::plain, W),
    op("jp", Format::rel8, Op::jcc, Form::plain, W),
    op("jnp", Format::rel8, Op::jcc, Form::plain, W),
    op("jl", Format::rel8, Op::jcc, Form::plain, W),
    op("jge", Format::rel8, Op::jcc, Form::plain, W),
    op("jle", Format::rel8, Op::jcc, Form::plain, W),
    op("jg", Format::rel8, Op::jcc, Form::plain, W),
    // 80h
    group(Group::g1, Format::modrm_i8, B),
    group(Group::g1, Format::modrm_iv, W),
    group(Group::g1, Format::modrm_i8, B),
    group(Group::g1, Format::modrm_i8, W),
    op("test", Format::modrm, Op::test, Form::load, B),
    op("test", Format::modrm, Op::test, Form::load, W),
    op("xchg", Format::modrm, Op::xchg, Form::mem, B),
    op("xchg", Format::modrm, Op::xchg, Form::mem, W),
    op("mov", Format::modrm, Op::mov, Form::mem, B),
    op("mov", Format::modrm, Op::mov, Form::mem, W),
    op("mov", Format::modrm, Op::mov, Form::load, B),
    op("mov", Format::modrm, Op::mov, Form::load, W),
    group(Group::mov_from_sreg, Format::modrm, W),
    op("lea", Format::modrm, Op::lea, Form::load, W),
    group(Group::mov_to_sreg, Format::modrm, W),
    group(Group::pop, Format::modrm, W),
    // 90h
    plain("nop", Op::xchg_ax),
    plain("xchg", Op::xchg_ax),
    plain("xchg", Op::xchg_ax),
    plain("xchg", Op::xchg_ax),
    plain("xchg", Op::xchg_ax),
    plain("xchg", Op::xchg_ax),
    plain("xchg", Op::xchg_ax),
    plain("xchg", Op::xchg_ax),
    plain("cbw", Op::cbw),
    plain("cwd", Op::cwd),
    op("lcall", Format::far, Op::call_far, Form::plain, W),
    plain("wait", Op::wait),
    plain("pushf", Op::pushf),
    plain("popf", Op::popf),
    plain("sahf", Op::sahf),
    plain("lahf", Op::lahf),
    // A0h
    op("mov", Format::moffs, Op::mov_acc_load, Form::plain, B),
    op("mov", Format::moffs, Op::mov_acc_load, Form::plain, W),
    op("mov", Format::moffs, Op::mov_acc_store, Form::plain, B),
    op("mov", Format::moffs, Op::mov_acc_store, Form::plain, W),
    plain("movsb", Op::movs, B),
    plain("movsw", Op::movs),
    plain("cmpsb", Op::cmps, B),
    plain("cmpsw", Op::cmps),
    op("test", Format::i8, Op::test, Form::acc_imm, B),
    op("test", Format::iv, Op::test, Form::acc_imm, W),
    plain("stosb", Op::stos, B),
    plain("stosw", Op::stos),
    plain("lodsb", Op::lods, B),
    plain("lodsw", Op::lods),
    plain("scasb", Op::scas, B),
    plain("scasw", Op::scas),
    // B0h
    op("mov", Format::i8, Op::mov, Form::reg_imm, B),
    op("mov", Format::i8, Op::mov, Form::reg_imm, B),
    op("mov", Format::i8, Op::mov, Form::reg_imm, B),
    op("mov", Format::i8, Op::mov, Form::reg_imm, B),
    op("mov", Format::i8, Op::mov, Form::reg_imm, B),
    op("mov", Format::i8, Op::mov, Form::reg_imm, B),
    op("mov", Format::i8, Op::mov, Form::reg_imm, B),
    op("mov", Format::i8, Op::mov, Form::reg_imm, B),
    op("mov", Format::iv, Op::mov, Form::reg_imm, W),
    op("mov", Format::iv, Op::mov, Form::reg_imm, W),
    op("mov", Format::iv, Op::mov, Form::reg_imm, W),
    op("mov", Format::iv, Op::mov, Form::reg_imm, W),
    op("mov", Format::iv, Op::mov, Form::reg_imm, W),
    op("mov", Format::iv, Op::mov, Form::reg_imm, W),
    op("mov", Format::iv, Op::mov, Form::reg_imm, W),
    op("mov", Format::iv, Op::mov, Form::reg_imm, W),
    // C0h
    group(Group::g2, Format::modrm_i8, B),
    group(Group::g2, Format::modrm_i8, W),
    op("ret", Format::i16, Op::ret_near_pop, Form::plain, W),
    plain("ret", Op::ret_near),
    op("les", Format::modrm, Op::load_pointer, Form::load, W),
    op("lds", Format::modrm, Op::load_pointer, Form::load, W),
    group(Group::mov, Format::modrm_i8, B),
    group(Group::mov, Format::modrm_iv, W),
    later("enter", Format::i16_i8, Cpu::i80186),
    later("leave", Format::none, Cpu::i80186),
    op("lret", Format::i16, Op::ret_far_pop, Form::plain, W),
    plain("lret", Op::ret_far),
    plain("int3", Op::int3),
    op("int", Format::i8, Op::int_n, Form::plain, W),
    plain("into", Op::into),
    plain("iret", Op::iret),
    // D0h
    group(Group::g2, Format::modrm, B),
    group(Group::g2, Format::modrm, W),
    group(Group::g2, Format::modrm, B),
    group(Group::g2, Format::modrm, W),
    op("aam", Format::i8, Op::aam, Form::plain, B),
    op("aad", Format::i8, Op::aad, Form::plain, B),
    later("salc", Format::none, Cpu::undefined),
    plain("xlat", Op::xlat, B),
    op("esc", Format::modrm, Op::esc, Form::load, W),
    op("esc", Format::modrm, Op::esc, Form::load, W),
    op("esc", Format::modrm, Op::esc, Form::load, W),
    op("esc", Format::modrm, Op::esc, Form::load, W),
    op("esc", Format::modrm, Op::esc, Form::load, W),
    op("esc", Format::modrm, Op::esc, Form::load, W),
    op("esc", Format::modrm, Op::esc, Form::load, W),
    op("esc", Format::modrm, Op::esc, Form::load, W),
    // E0h
    op("loopne", Format::rel8, Op::loopne, Form::plain, W),
    op("loope", Format::rel8, Op::loope, Form::plain, W),
    op("loop", Format::rel8, Op::loop, Form::plain, W),
    op("jcxz", Format::rel8, Op::jcxz, Form::plain, W),
    op("in", Format::i8, Op::in_imm, Form::plain, B),
    op("in", Format::i8, Op::in_imm, Form::plain, W),
    op("out", Format::i8, Op::out_imm, Form::plain, B),
    op("out", Format::i8, Op::out_imm, Form::plain, W),
    op("call", Format::relv, Op::call_near, Form::plain, W),
    op("jmp", Format::relv, Op::jmp_near, Form::plain, W),
    op("ljmp", Format::far, Op::jmp_far, Form::plain, W),
    op("jmp", Format::rel8, Op::jmp_near, Form::plain, W),
    plain("in", Op::in_dx, B),
    plain("in", Op::in_dx),
    plain("out", Op::out_dx, B),
    plain("out", Op::out_dx),
    // F0h
    prefix("lock"),
    later("icebp", Format::none, Cpu::undefined),
    prefix("repne"),
    prefix("rep"),
    plain("hlt", Op::hlt),
    plain("cmc", Op::flag_op),
    group(Group::g3, Format::group3, B),
    group(Group::g3, Format::group3, W),
    plain("clc", Op::flag_op),
    plain("stc", Op::flag_op),
    plain("cli", Op::cli),
    plain("sti", Op::sti),
    plain("cld", Op::flag_op),
    plain("std", Op::flag_op),
    group(Group::g4, Format::modrm, B),
    group(Group::g5, Format::modrm, W),
};
static_assert(std::size(ONE_BYTE) == 256);

#undef ARITHMETIC

struct GroupEntry {
    const char* name;
    Cpu cpu;
    Op op;
    Form form; // with a memory operand
};

constexpr GroupEntry UNDEFINED = {"(bad)", Cpu::undefined, Op::none, Form::plain};

constexpr GroupEntry of_8086(const char* name, Op o, Form form) {
    return {name, Cpu::i8086, o, form};
}

// By the reg field of the ModR/M byte.
constexpr GroupEntry GROUP_1[8] = {
    of_8086("add", Op::alu, Form::mem_imm), of_8086("or", Op::alu, Form::mem_imm),
    of_8086("adc", Op::alu, Form::mem_imm), of_8086("sbb", Op::alu, Form::mem_imm),
    of_8086("and", Op::alu, Form::mem_imm), of_8086("sub", Op::alu, Form::mem_imm),
    of_8086("xor", Op::alu, Form::mem_imm), of_8086("cmp", Op::cmp, Form::mem_imm)};
// The shifts and rotates; /6 shifts left on the 8086, undocumented.
constexpr const char* SHIFT_NAMES[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "(bad)", "sar"};
// F6h/F7h; /1 is an undocumented copy of TEST.
constexpr GroupEntry GROUP_3_BYTE[8] = {
    of_8086("test", Op::test, Form::mem_imm), UNDEFINED,
    of_8086("not", Op::neg_not, Form::mem),   of_8086("neg", Op::neg_not, Form::mem),
    of_8086("mul", Op::mul8, Form::load),     of_8086("imul", Op::imul8, Form::load),
    of_8086("div", Op::div8, Form::load),     of_8086("idiv", Op::idiv8, Form::load)};
constexpr GroupEntry GROUP_3_WORD[8] = {
    of_8086("test", Op::test, Form::mem_imm), UNDEFINED,
    of_8086("not", Op::neg_not, Form::mem),   of_8086("neg", Op::neg_not, Form::mem),
    of_8086("mul", Op::mul16, Form::load),    of_8086("imul", Op::imul16, Form::load),
    of_8086("div", Op::div16, Form::load),    of_8086("idiv", Op::idiv16, Form::load)};
constexpr GroupEntry GROUP_4[8] = {of_8086("inc", Op::inc_dec, Form::mem),
                                   of_8086("dec", Op::inc_dec, Form::mem),
                                   UNDEFINED,
                                   UNDEFINED,
                                   UNDEFINED,
                                   UNDEFINED,
                                   UNDEFINED,
                                   UNDEFINED};
constexpr GroupEntry GROUP_5[8] = {of_8086("inc", Op::inc_dec, Form::mem),
                                   of_8086("dec", Op::inc_dec, Form::mem),
                                   of_8086("call", Op::call_indirect, Form::load),
                                   of_8086("lcall", Op::call_far_indirect, Form::load),
                                   of_8086("jmp", Op::jmp_indirect, Form::load),
                                   of_8086("ljmp", Op::jmp_far_indirect, Form::load),
                                   of_8086("push", Op::push_mem, Form::load),
                                   UNDEFINED};

// The two-byte opcodes 0Fh xx of the 80286 and later, by ranges of the
// second byte; any other second byte is undefined here.
struct TwoByteRange {
    uint8_t first, last;
    const char* name;
    Format format;
    Cpu cpu;
};

constexpr TwoByteRange TWO_BYTE[] = {
    {0x00, 0x00, "", Format::modrm, Cpu::i80286}, // a group: TWO_BYTE_GROUPS
    {0x01, 0x01, "", Format::modrm, Cpu::i80286},
    {0x02, 0x02, "lar", Format::modrm, Cpu::i80286},
    {0x03, 0x03, "lsl", Format::modrm, Cpu::i80286},
    {0x06, 0x06, "clts", Format::none, Cpu::i80286},
    {0x08, 0x08, "invd", Format::none, Cpu::i80386},
    {0x09, 0x09, "wbinvd", Format::none, Cpu::i80386},
    {0x20, 0x23, "mov", Format::modrm, Cpu::i80386}, // control and debug registers
    {0x24, 0x24, "mov", Format::modrm, Cpu::i80386}, // test registers
    {0x26, 0x26, "mov", Format::modrm, Cpu::i80386},
    {0x30, 0x30, "wrmsr", Format::none, Cpu::i80386},
    {0x31, 0x31, "rdtsc", Format::none, Cpu::i80386},
    {0x32, 0x32, "rdmsr", Format::none, Cpu::i80386},
    {0x40, 0x4F, "cmov", Format::modrm, Cpu::i80386},
    {0x80, 0x8F, "j", Format::relv, Cpu::i80386}, // near conditional jumps
    {0x90, 0x9F, "set", Format::modrm, Cpu::i80386},
    {0xA0, 0xA0, "push", Format::none, Cpu::i80386}, // FS
    {0xA1, 0xA1, "pop", Format::none, Cpu::i80386},
    {0xA2, 0xA2, "cpuid", Format::none, Cpu::i80386},
    {0xA3, 0xA3, "bt", Format::modrm, Cpu::i80386},
    {0xA4, 0xA4, "shld", Format::modrm_i8, Cpu::i80386},
    {0xA5, 0xA5, "shld", Format::modrm, Cpu::i80386},
    {0xA8, 0xA8, "push", Format::none, Cpu::i80386}, // GS
    {0xA9, 0xA9, "pop", Format::none, Cpu::i80386},
    {0xAB, 0xAB, "bts", Format::modrm, Cpu::i80386},
    {0xAC, 0xAC, "shrd", Format::modrm_i8, Cpu::i80386},
    {0xAD, 0xAD, "shrd", Format::modrm, Cpu::i80386},
    {0xAF, 0xAF, "imul", Format::modrm, Cpu::i80386},
    {0xB0, 0xB1, "cmpxchg", Format::modrm, Cpu::i80386},
    {0xB2, 0xB2, "lss", Format::modrm, Cpu::i80386},
    {0xB3, 0xB3, "btr", Format::modrm, Cpu::i80386},
    {0xB4, 0xB4, "lfs", Format::modrm, Cpu::i80386},
    {0xB5, 0xB5, "lgs", Format::modrm, Cpu::i80386},
    {0xB6, 0xB7, "movzx", Format::modrm, Cpu::i80386},
    {0xBA, 0xBA, "", Format::modrm_i8, Cpu::i80386},
    {0xBB, 0xBB, "btc", Format::modrm, Cpu::i80386},
    {0xBC, 0xBC, "bsf", Format::modrm, Cpu::i80386},
    {0xBD, 0xBD, "bsr", Format::modrm, Cpu::i80386},
    {0xBE, 0xBF, "movsx", Format::modrm, Cpu::i80386},
    {0xC0, 0xC1, "xadd", Format::modrm, Cpu::i80386},
    {0xC8, 0xCF, "bswap", Format::none, Cpu::i80386},
};

// The two-byte opcodes that the reg field of their ModR/M byte names; an
// empty name is undefined.
struct TwoByteGroup {
    uint8_t second;
    const char* names[8];
};
constexpr TwoByteGroup TWO_BYTE_GROUPS[] = {
    {0x00, {"sldt", "str", "lldt", "ltr", "verr", "verw", "", ""}},
    {0x01, {"sgdt", "sidt", "lgdt", "lidt", "smsw", "", "lmsw", "invlpg"}},
    {0xBA, {"", "", "", "", "bt", "bts", "btr", "btc"}},
};

constexpr AddressRegisters RM_REGISTERS[8] = {
    {AddressRegister::bx, AddressRegister::si},   {AddressRegister::bx, AddressRegister::di},
    {AddressRegister::bp, AddressRegister::si},   {AddressRegister::bp, AddressRegister::di},
    {AddressRegister::none, AddressRegister::si}, {AddressRegister::none, AddressRegister::di},
    {AddressRegister::bp, AddressRegister::none}, {AddressRegister::bx, AddressRegister::none},
};

constexpr uint8_t SEGMENT_PREFIXES[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
// No instruction is longer on the 80286 and later; the 8086 sets no limit,
// but no code here comes near it.
constexpr uint32_t LONGEST = 15;

bool is_segment_prefix(uint8_t b) {
    for (uint8_t p : SEGMENT_PREFIXES)
        if (b == p) return true;
    return false;
}

Cpu later_of(Cpu a, Cpu b) {
    return static_cast<uint8_t>(a) > static_cast<uint8_t>(b) ? a : b;
}

// Reads the bytes of an instruction in order, and notes when they run out.
struct Reader {
    const uint8_t* code;
    uint32_t available;
    uint32_t at = 0;
    bool short_of_bytes = false;

    uint8_t byte() {
        if (at >= available || at >= LONGEST) {
            short_of_bytes = true;
            return 0;
        }
        return code[at++];
    }
    int32_t bytes(uint32_t n) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i) v |= uint32_t{byte()} << (8 * i);
        if (n == 1) return static_cast<int8_t>(v);
        if (n == 2) return static_cast<int16_t>(v);
        return static_cast<int32_t>(v);
    }
};

// The ModR/M byte and what it brings: a SIB byte and a displacement.
void read_modrm(Reader& r, Instruction& ins, bool address32) {
    ins.has_modrm = true;
    ins.modrm = r.byte();
    const uint8_t mod = modrm_mod(ins.modrm), rm = modrm_rm(ins.modrm);
    ins.memory = mod != 3;
    if (!ins.memory) return;
    if (address32) {
        uint8_t base = rm;
        if (rm == 4) base = r.byte() & 7; // SIB
        if (mod == 1) r.bytes(1);
        if (mod == 2 || (mod == 0 && base == 5)) r.bytes(4);
        return;
    }
    if (mod == 1) ins.displacement = static_cast<int16_t>(r.bytes(1));
    if (mod == 2 || (mod == 0 && rm == 6)) ins.displacement = static_cast<int16_t>(r.bytes(2));
}

bool direct_address(const Instruction& ins) {
    return ins.memory && modrm_mod(ins.modrm) == 0 && modrm_rm(ins.modrm) == 6;
}

// The register form of an operation, when the ModR/M byte names a register.
void register_form(Instruction& ins) {
    if (ins.memory) return;
    if (ins.form == Form::mem || ins.form == Form::load) ins.form = Form::reg;
    if (ins.form == Form::mem_imm) ins.form = Form::reg_imm;
    if (ins.op == Op::push_mem) ins.op = Op::push_reg, ins.form = Form::plain;
    if (ins.op == Op::pop_mem) ins.op = Op::pop_reg, ins.form = Form::plain;
}

GroupEntry segment_move(Group g, uint8_t reg) {
    const Op o = g == Group::mov_to_sreg ? Op::mov_to_segment : Op::mov_from_segment;
    const Form form = g == Group::mov_to_sreg ? Form::load : Form::mem;
    // MOV to CS works on the 8086 alone, undocumented; 4 and 5 are FS and GS.
    if (g == Group::mov_to_sreg && reg == 1) return UNDEFINED;
    if (reg < 4) return of_8086("mov", o, form);
    if (reg < 6) return {"mov", Cpu::i80386, Op::none, form};
    return UNDEFINED;
}

GroupEntry shift(uint8_t opcode, uint8_t reg) {
    GroupEntry e =
        of_8086(SHIFT_NAMES[reg], opcode >= 0xD2 ? Op::shift_cl : Op::shift_1, Form::mem);
    if (reg == 6) e.cpu = Cpu::undefined;
    // C0h/C1h: the 80186's immediate count.
    if (opcode <= 0xC1 && reg != 6) e.cpu = Cpu::i80186;
    if (e.cpu != Cpu::i8086) e.op = Op::none;
    return e;
}

GroupEntry group_entry(Group g, uint8_t opcode, uint8_t reg, bool word) {
    switch (g) {
    case Group::none: break;
    case Group::g1: return GROUP_1[reg];
    case Group::g2: return shift(opcode, reg);
    case Group::g3: return word ? GROUP_3_WORD[reg] : GROUP_3_BYTE[reg];
    case Group::g4: return GROUP_4[reg];
    case Group::g5: return GROUP_5[reg];
    case Group::pop: return reg == 0 ? of_8086("pop", Op::pop_mem, Form::mem) : UNDEFINED;
    case Group::mov: return reg == 0 ? of_8086("mov", Op::mov, Form::mem_imm) : UNDEFINED;
    case Group::mov_from_sreg:
    case Group::mov_to_sreg: return segment_move(g, reg);
    }
    return UNDEFINED;
}

void apply_group(Instruction& ins, Group g, uint8_t opcode) {
    if (g == Group::none) return;
    const GroupEntry e = group_entry(g, opcode, modrm_reg(ins.modrm), ins.word);
    ins.mnemonic = e.name;
    ins.cpu = later_of(ins.cpu, e.cpu);
    ins.op = e.op;
    ins.form = e.form;
}

void decode_two_byte(Reader& r, Instruction& ins, bool operand32, bool address32) {
    const uint8_t second = r.byte();
    ins.op = Op::none;
    for (const TwoByteRange& t : TWO_BYTE) {
        if (second < t.first || second > t.last) continue;
        ins.mnemonic = t.name;
        ins.cpu = later_of(ins.cpu, t.cpu);
        if (t.format == Format::modrm || t.format == Format::modrm_i8)
            read_modrm(r, ins, address32);
        if (t.format == Format::modrm_i8) r.bytes(1);
        if (t.format == Format::relv) r.bytes(operand32 ? 4 : 2);
        for (const TwoByteGroup& g : TWO_BYTE_GROUPS) {
            if (g.second != second) continue;
            ins.mnemonic = g.names[modrm_reg(ins.modrm)];
            if (*ins.mnemonic == '\0') ins.mnemonic = "(bad)", ins.cpu = Cpu::undefined;
        }
        return;
    }
    ins.mnemonic = "(bad)";
    ins.cpu = Cpu::undefined;
}

// An instruction that the 8086 runs differently from its successors.
bool differs(const Instruction& ins, const uint8_t* code, uint32_t opcode_at) {
    const uint8_t opcode = code[opcode_at];
    if (opcode == 0x54) return true; // push sp
    if (ins.op == Op::push_reg && ins.has_modrm && !ins.memory && modrm_rm(ins.modrm) == 4)
        return true;
    // A word at the fixed offset FFFFh, or a pointer across it.
    if (ins.operand_bytes > 1) {
        int32_t offset = -1;
        if (direct_address(ins)) offset = static_cast<uint16_t>(ins.displacement);
        if (ins.op == Op::mov_acc_load || ins.op == Op::mov_acc_store)
            offset = code[opcode_at + 1] | code[opcode_at + 2] << 8;
        if (offset >= 0 && offset + ins.operand_bytes > 0x10000) return true;
    }
    return false;
}

uint8_t operand_bytes(const Instruction& ins) {
    if (ins.cpu != Cpu::i8086) return 0;
    if (ins.op == Op::load_pointer || ins.op == Op::call_far_indirect ||
        ins.op == Op::jmp_far_indirect)
        return 4;
    if (ins.op == Op::lea || ins.op == Op::esc) return 0;
    if (ins.memory || ins.op == Op::mov_acc_load || ins.op == Op::mov_acc_store)
        return ins.word ? 2 : 1;
    return 0;
}

} // namespace

const char* cpu_name(Cpu cpu) {
    switch (cpu) {
    case Cpu::i8086: return "8086";
    case Cpu::i8087: return "8087";
    case Cpu::i80186: return "80186";
    case Cpu::i80286: return "80286";
    case Cpu::i80386: return "80386";
    case Cpu::undefined: return "no processor (undefined)";
    }
    return "?";
}

Instruction decode_instruction(const uint8_t* code, uint32_t available) {
    Instruction ins;
    Reader r{code, available};
    bool operand32 = false, address32 = false;
    OpcodeEntry e = ONE_BYTE[0];
    uint8_t opcode = 0;
    uint32_t opcode_at = 0;
    for (;;) {
        opcode_at = r.at;
        opcode = r.byte();
        if (r.short_of_bytes) return Instruction{};
        e = ONE_BYTE[opcode];
        if (e.format != Format::prefix) break;
        ins.cpu = later_of(ins.cpu, e.cpu);
        if (is_segment_prefix(opcode)) ins.segment = opcode;
        if (opcode == 0x66) operand32 = true;
        if (opcode == 0x67) address32 = true;
        if (opcode == 0xF0) ins.lock = true;
        if (opcode == 0xF2 || opcode == 0xF3) ins.repeat = opcode;
    }
    ins.mnemonic = e.name;
    ins.cpu = later_of(ins.cpu, e.cpu);
    ins.op = e.op;
    ins.form = e.form;
    ins.word = e.word;
    const uint32_t v = operand32 ? 4 : 2;
    switch (e.format) {
    case Format::none:
    case Format::prefix: break;
    case Format::modrm: read_modrm(r, ins, address32); break;
    case Format::modrm_i8: read_modrm(r, ins, address32), r.bytes(1); break;
    case Format::modrm_iv: read_modrm(r, ins, address32), r.bytes(v); break;
    case Format::i8:
    case Format::rel8: r.bytes(1); break;
    case Format::i16: r.bytes(2); break;
    case Format::iv:
    case Format::relv: r.bytes(v); break;
    case Format::i16_i8: r.bytes(2), r.bytes(1); break;
    case Format::far: r.bytes(v), r.bytes(2); break;
    case Format::moffs: r.bytes(address32 ? 4 : 2); break;
    case Format::group3:
        read_modrm(r, ins, address32);
        if (modrm_reg(ins.modrm) < 2) r.bytes(ins.word ? v : 1);
        break;
    case Format::escape_0f: decode_two_byte(r, ins, operand32, address32); break;
    }
    if (r.short_of_bytes) return Instruction{};
    ins.length = static_cast<uint8_t>(r.at);
    apply_group(ins, e.group, opcode);
    if (opcode >= 0xD8 && opcode <= 0xDF) ins.cpu = later_of(ins.cpu, Cpu::i8087);
    // Register operands where memory ones are impossible.
    const bool needs_memory = ins.op == Op::lea || ins.op == Op::load_pointer ||
                              ins.op == Op::call_far_indirect || ins.op == Op::jmp_far_indirect;
    if (needs_memory && !ins.memory) ins.cpu = Cpu::undefined, ins.mnemonic = "(bad)";
    if (opcode == 0x62 && !ins.memory) ins.cpu = Cpu::undefined; // BOUND
    if (ins.cpu != Cpu::i8086 && ins.cpu != Cpu::i8087) ins.op = Op::none;
    register_form(ins);
    ins.operand_bytes = operand_bytes(ins);
    ins.differs_on_8086 = ins.cpu == Cpu::i8086 && differs(ins, code, opcode_at);
    return ins;
}

AddressRegisters address_registers(const Instruction& ins) {
    if (!ins.memory || direct_address(ins)) return {AddressRegister::none, AddressRegister::none};
    return RM_REGISTERS[modrm_rm(ins.modrm)];
}
