// The decoder against GNU as and objdump: a corpus of every 8086 opcode (in
// the forms that tell its clocks apart) and of the later processors'
// additions is assembled in 16-bit mode; each instruction's length must be
// objdump's, each 8086 line must be taken by "as" under .arch i8086 and be
// 8086 code to the decoder, and each later line must be refused by "as"
// under .arch i8086 and be named with its processor by the decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clocks8086.h"
#include "decode8086.h"

namespace {

struct Line {
    std::string source;
    Cpu cpu;
    bool differs = false;
};

constexpr const char* ALU_NAMES[] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
// Every addressing mode of the ModR/M byte, and the segment overrides.
constexpr const char* OPERANDS[] = {"(%bx,%si)",  "(%bx,%di)",   "(%bp,%si)",     "(%bp,%di)",
                                    "(%si)",      "(%di)",       "0x1234",        "(%bx)",
                                    "5(%bx,%si)", "-3(%bx,%di)", "0x40(%bp,%si)", "0x1234(%bp,%di)",
                                    "-0x80(%si)", "0x7F(%di)",   "2(%bp)",        "0x1234(%bx)",
                                    "%es:(%bx)",  "%cs:0x10",    "%ss:(%si)",     "%ds:4(%bp)"};

std::vector<Line> lines_8086() {
    std::vector<Line> v;
    auto add = [&](const std::string& s, Cpu cpu = Cpu::i8086) { v.push_back({s, cpu}); };
    for (const char* n : ALU_NAMES) {
        const std::string name = n;
        add(name + " %bl,%al");
        add(name + " %bx,%ax");
        add(name + " %al,(%bx,%si)");
        add(name + " %ax,0x10(%bp)");
        add(name + " (%di),%dl");
        add(name + " 0x1234(%bx,%di),%si");
        add(name + " $0x12,%al");
        add(name + " $0x1234,%ax");
        add(name + " $0x12,%bl");
        add(name + "w $0x1234,%bx");
        add(name + "w $-2,%bx"); // 83h
        add(name + "b $0x12,(%bx)");
        add(name + "w $0x1234,4(%si)");
        add(name + "w $3,(%bp,%di)");
    }
    for (const char* operand : OPERANDS) {
        add(std::string("mov ") + operand + ",%ax");
        add(std::string("movb %cl,") + operand);
    }
    for (const char* s : {"push %es",
                          "pop %es",
                          "push %cs",
                          "push %ss",
                          "pop %ss",
                          "push %ds",
                          "pop %ds",
                          "daa",
                          "das",
                          "aaa",
                          "aas",
                          "inc %ax",
                          "inc %cx",
                          "inc %dx",
                          "inc %bx",
                          "inc %sp",
                          "inc %bp",
                          "inc %si",
                          "inc %di",
                          "dec %ax",
                          "dec %cx",
                          "dec %dx",
                          "dec %bx",
                          "dec %sp",
                          "dec %bp",
                          "dec %si",
                          "dec %di",
                          "push %ax",
                          "push %cx",
                          "push %dx",
                          "push %bx",
                          "push %bp",
                          "push %si",
                          "push %di",
                          "pop %ax",
                          "pop %cx",
                          "pop %dx",
                          "pop %bx",
                          "pop %sp",
                          "pop %bp",
                          "pop %si",
                          "pop %di",
                          "1: jo 1b",
                          "jno 1b",
                          "jb 1b",
                          "jae 1b",
                          "je 1b",
                          "jne 1b",
                          "jbe 1b",
                          "ja 1b",
                          "js 1b",
                          "jns 1b",
                          "jp 1b",
                          "jnp 1b",
                          "jl 1b",
                          "jge 1b",
                          "jle 1b",
                          "jg 1b",
                          ".byte 0x82, 0xc0, 0x05",
                          "test %al,%bl",
                          "test %ax,(%bx)",
                          "xchg %al,%bl",
                          "xchg %ax,(%si)",
                          "xchg %bx,%dx",
                          "mov %bl,%al",
                          "mov %bx,%ax",
                          "mov (%bx),%cl",
                          "mov %es,%ax",
                          "mov %ds,(%bx)",
                          "lea 4(%bp,%si),%ax",
                          "mov %ax,%es",
                          "mov (%bx),%ss",
                          "popw (%bx)",
                          "popw 0x1234",
                          "nop",
                          "xchg %ax,%cx",
                          "xchg %ax,%dx",
                          "xchg %ax,%bx",
                          "xchg %ax,%sp",
                          "xchg %ax,%bp",
                          "xchg %ax,%si",
                          "xchg %ax,%di",
                          "cbw",
                          "cwd",
                          "lcall $0x1234,$0x5678",
                          "wait",
                          "pushf",
                          "popf",
                          "sahf",
                          "lahf",
                          "mov 0x1234,%al",
                          "mov 0x1234,%ax",
                          "mov %al,0x1234",
                          "mov %ax,0x1234",
                          "movsb",
                          "movsw",
                          "cmpsb",
                          "cmpsw",
                          "test $0x12,%al",
                          "test $0x1234,%ax",
                          "stosb",
                          "stosw",
                          "lodsb",
                          "lodsw",
                          "scasb",
                          "scasw",
                          "rep movsb",
                          "repe cmpsb",
                          "repne scasb",
                          "rep stosw",
                          "rep lodsw",
                          "movsb %es:(%si),%es:(%di)",
                          "mov $1,%al",
                          "mov $1,%cl",
                          "mov $1,%dl",
                          "mov $1,%bl",
                          "mov $1,%ah",
                          "mov $1,%ch",
                          "mov $1,%dh",
                          "mov $1,%bh",
                          "mov $0x1234,%ax",
                          "mov $0x1234,%cx",
                          "mov $0x1234,%dx",
                          "mov $0x1234,%bx",
                          "mov $0x1234,%sp",
                          "mov $0x1234,%bp",
                          "mov $0x1234,%si",
                          "mov $0x1234,%di",
                          "ret $4",
                          "ret",
                          "les (%bx),%ax",
                          "lds 2(%si),%bx",
                          "movb $5,(%bx)",
                          "movw $0x1234,(%bx,%si)",
                          "lret $4",
                          "lret",
                          "int3",
                          "int $0x21",
                          "into",
                          "iret",
                          "rolb (%bx)",
                          "ror %ax",
                          "rcl %bl",
                          "rcrw 4(%bp)",
                          "shl %al",
                          "shr %si",
                          "sar %dx",
                          "rolb %cl,(%bx)",
                          "ror %cl,%ax",
                          "rcl %cl,%bl",
                          "rcrw %cl,4(%bp)",
                          "shl %cl,%al",
                          "shr %cl,%si",
                          "sar %cl,%dx",
                          "aam",
                          "aad",
                          "xlat",
                          "2: loopne 2b",
                          "loope 2b",
                          "loop 2b",
                          "jcxz 2b",
                          "in $0x60,%al",
                          "in $0x60,%ax",
                          "out %al,$0x20",
                          "out %ax,$0x20",
                          "call 2b",
                          ".byte 0xe9, 0x00, 0x01",
                          "ljmp $0x1234,$0x5678",
                          "jmp 2b",
                          "in (%dx),%al",
                          "in (%dx),%ax",
                          "out %al,(%dx)",
                          "out %ax,(%dx)",
                          "lock addw %ax,(%bx)",
                          "hlt",
                          "cmc",
                          "testb $1,(%bx)",
                          "testw $0x1234,%bx",
                          "notb (%bx)",
                          "neg %ax",
                          "mulb (%si)",
                          "mul %bx",
                          "mul %cl",
                          "mulw (%bx)",
                          "imul %cl",
                          "imul %dx",
                          "imulb (%bx)",
                          "imulw (%bx,%di)",
                          "div %bl",
                          "div %cx",
                          "divb (%bx)",
                          "divw 2(%bp)",
                          "idivb (%di)",
                          "idiv %dl",
                          "idiv %si",
                          "idivw (%si)",
                          "clc",
                          "stc",
                          "cli",
                          "sti",
                          "cld",
                          "std",
                          "incb (%bx)",
                          "dec %bl",
                          "incw (%bx)",
                          "decw 0x1234",
                          "call *%bx",
                          "call *(%bx)",
                          "lcall *(%bx)",
                          "jmp *%ax",
                          "jmp *2(%si)",
                          "ljmp *(%di)",
                          "pushw (%bx)",
                          "pushw 0x1234"})
        add(s);
    v.push_back({"push %sp", Cpu::i8086, true});
    v.push_back({"mov 0xFFFF,%ax", Cpu::i8086, true}); // a word across 64 KB
    for (const char* s :
         {"fadds (%bx)", "fld %st(1)", "fiaddl 4(%bp)", "fninit", ".byte 0xdc, 0x04", // faddl (%si)

          ".byte 0xdd, 0x00", // fldl (%bx,%si)
          "fiadds (%di)", "fildll 0x1234"})
        add(s, Cpu::i8087);
    return v;
}

const std::vector<Line> LATER = {
    {"pusha", Cpu::i80186},
    {"popa", Cpu::i80186},
    {"bound %ax,(%bx)", Cpu::i80186},
    {"push $0x1234", Cpu::i80186},
    {"imul $0x1234,%bx,%ax", Cpu::i80186},
    {"push $5", Cpu::i80186},
    {"imul $5,(%bx),%ax", Cpu::i80186},
    {"insb", Cpu::i80186},
    {"insw", Cpu::i80186},
    {"outsb", Cpu::i80186},
    {"outsw", Cpu::i80186},
    {"shl $3,%ax", Cpu::i80186},
    {"shrb $3,(%bx)", Cpu::i80186},
    {"enter $8,$0", Cpu::i80186},
    {"leave", Cpu::i80186},
    {"arpl %ax,(%bx)", Cpu::i80286},
    {"lar (%bx),%ax", Cpu::i80286},
    {"lsl %bx,%ax", Cpu::i80286},
    {"clts", Cpu::i80286},
    {"sldt %ax", Cpu::i80286},
    {"ltr %ax", Cpu::i80286},
    {"verw %ax", Cpu::i80286},
    {"sgdt (%bx)", Cpu::i80286},
    {"lidt 4(%si)", Cpu::i80286},
    {"smsw %ax", Cpu::i80286},
    {"lmsw %ax", Cpu::i80286},
    {"addl %eax,%ebx", Cpu::i80386},
    {"mov (%esi),%ax", Cpu::i80386},
    {"movl $0x12345678,%eax", Cpu::i80386},
    {"mov %fs:(%bx),%ax", Cpu::i80386},
    {"mov %gs:4(%bx),%ax", Cpu::i80386},
    {"mov %fs,%ax", Cpu::i80386},
    {"push %fs", Cpu::i80386},
    {"pop %gs", Cpu::i80386},
    {"movzbw %al,%ax", Cpu::i80386},
    {"movsbw (%bx),%ax", Cpu::i80386},
    {"movzwl %ax,%eax", Cpu::i80386},
    {"setc %al", Cpu::i80386},
    {"bt %ax,%bx", Cpu::i80386},
    {"btsw $3,(%bx)", Cpu::i80386},
    {"shld $4,%ax,%bx", Cpu::i80386},
    {"shrd %cl,%ax,(%bx)", Cpu::i80386},
    {"imul %bx,%ax", Cpu::i80386},
    {"bsf (%bx),%ax", Cpu::i80386},
    {"lss (%bx),%sp", Cpu::i80386},
    {"lfs (%bx),%ax", Cpu::i80386},
    {"mov %cr0,%eax", Cpu::i80386},
    {"mov %eax,%dr7", Cpu::i80386},
    {".byte 0x0f, 0x82, 0x00, 0x01", Cpu::i80386},       // jb with a 16-bit displacement
    {".byte 0x66, 0xe8, 0, 0, 0, 0", Cpu::i80386},       // calll
    {".byte 0x66, 0xea, 0, 0, 0, 0, 0, 0", Cpu::i80386}, // ljmpl
    {"lea (%eax,%ebx,4),%ax", Cpu::i80386},
    {"mov 0x12345678(,%esi,2),%ax", Cpu::i80386},
    {"mov %ax,(%ebp)", Cpu::i80386},
    {"mov 0x12345678,%eax", Cpu::i80386},
    {"cwtl", Cpu::i80386},
    {"pushl $5", Cpu::i80386},
    {"bswap %eax", Cpu::i80386},
    {"cmpxchg %bx,(%si)", Cpu::i80386},
    {"cpuid", Cpu::i80386},
    {"cmovc %bx,%ax", Cpu::i80386},
};

struct Objdumped {
    uint32_t offset;
    std::vector<uint8_t> bytes;
    std::string text;
};

class Tools {
  public:
    Tools() {
        char pattern[] = "/tmp/decode8086_test.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made) dir_ = made;
    }
    ~Tools() {
        if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
    }
    static bool present() {
        return std::system("as --version >/dev/null 2>&1 && objdump --version >/dev/null 2>&1") ==
               0;
    }

    // Assembles the lines after the header; the messages of "as" go to errors.
    bool assemble(const std::string& name, const std::string& header,
                  const std::vector<Line>& lines, std::string& errors) {
        std::ofstream(path(name + ".s")) << header << source(lines);
        const int rc = std::system(("as --32 -o " + path(name + ".o") + " " + path(name + ".s") +
                                    " 2>" + path(name + ".err"))
                                       .c_str());
        errors = read(path(name + ".err"));
        return rc == 0;
    }

    std::vector<Objdumped> disassemble(const std::string& name) {
        const std::string listing = path(name + ".lst");
        std::system(("objdump -d -z -m i8086 --insn-width=16 " + path(name + ".o") + " >" + listing)
                        .c_str());
        std::vector<Objdumped> out;
        std::istringstream in(read(listing));
        const std::regex line(R"(^\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$)");
        for (std::string s; std::getline(in, s);) {
            std::smatch m;
            if (!std::regex_match(s, m, line)) continue;
            Objdumped o{static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)), {}, m[3]};
            std::istringstream bytes(m[2]);
            for (std::string b; bytes >> b;)
                o.bytes.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
            out.push_back(o);
        }
        return out;
    }

  private:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    static std::string source(const std::vector<Line>& lines) {
        std::string s;
        for (const Line& l : lines) s += l.source + "\n";
        return s;
    }
    static std::string read(const std::string& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir_;
};

constexpr const char* HEADER_8086 = ".code16\n.arch i8086\n.arch .8087\n";
constexpr const char* HEADER_LATER = ".code16\n.arch i686\n";
constexpr const char* HEADER_REFUSED = ".code16\n.arch i8086\n";
constexpr int REFUSED_HEADER_LINES = 2;
// The 8086's prefixes: segment overrides, LOCK, REPNE and REP.
constexpr uint8_t PREFIXES_8086[] = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3};

bool is_prefix_8086(uint8_t b) {
    for (uint8_t p : PREFIXES_8086)
        if (b == p) return true;
    return false;
}

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t x : bytes) std::snprintf(b, sizeof b, "%02X ", x), s += b;
    return s;
}

// Each line of the corpus as one instruction, objdump's, with the decoder's
// reading of its bytes.
void expect_decoded_like_objdump(const std::vector<Line>& lines,
                                 const std::vector<Objdumped>& dumped,
                                 std::vector<Instruction>* decoded = nullptr) {
    ASSERT_EQ(dumped.size(), lines.size()) << "every line of the corpus is one instruction";
    for (size_t i = 0; i < lines.size(); ++i) {
        const Objdumped& o = dumped[i];
        std::vector<uint8_t> padded = o.bytes;
        padded.resize(o.bytes.size() + 16, 0x90);
        const Instruction ins =
            decode_instruction(padded.data(), static_cast<uint32_t>(padded.size()));
        SCOPED_TRACE(lines[i].source + " = " + hex_bytes(o.bytes) + "(objdump: " + o.text + ")");
        EXPECT_EQ(ins.length, o.bytes.size());
        EXPECT_EQ(cpu_name(ins.cpu), std::string(cpu_name(lines[i].cpu)));
        EXPECT_EQ(ins.differs_on_8086, lines[i].differs);
        if (decoded) decoded->push_back(ins);
    }
}

TEST(Decoder, EveryEightySixInstructionHasObjdumpsLengthAndIsEightySixCode) {
    if (!Tools::present()) GTEST_SKIP() << "GNU as and objdump (binutils) are not installed";
    Tools tools;
    const std::vector<Line> lines = lines_8086();
    std::string errors;
    ASSERT_TRUE(tools.assemble("corpus86", HEADER_8086, lines, errors))
        << "as refused 8086 code under .arch i8086:\n"
        << errors;
    std::vector<Instruction> decoded;
    expect_decoded_like_objdump(lines, tools.disassemble("corpus86"), &decoded);

    // The corpus holds every 8086 opcode byte, and every form that has its
    // own clocks.
    std::set<uint8_t> opcodes_seen;
    std::set<std::pair<Op, Form>> forms_seen;
    for (size_t i = 0; i < decoded.size(); ++i) forms_seen.insert({decoded[i].op, decoded[i].form});
    for (const Objdumped& o : tools.disassemble("corpus86")) {
        size_t at = 0;
        while (at + 1 < o.bytes.size() && is_prefix_8086(o.bytes[at])) ++at;
        opcodes_seen.insert(o.bytes[at]);
    }
    for (int b = 0; b < 256; ++b) {
        const uint8_t code[16] = {static_cast<uint8_t>(b), 0x07}; // ModR/M [bx]
        const Instruction ins = decode_instruction(code, sizeof code);
        if ((ins.cpu == Cpu::i8086 || ins.cpu == Cpu::i8087) && !is_prefix_8086(code[0])) {
            EXPECT_TRUE(opcodes_seen.count(static_cast<uint8_t>(b)))
                << "no opcode " << std::hex << b;
        }
    }
    for (int o = 0; o <= static_cast<int>(Op::esc); ++o)
        for (int f = 0; f <= static_cast<int>(Form::acc_imm); ++f) {
            Instruction ins;
            ins.op = static_cast<Op>(o), ins.form = static_cast<Form>(f), ins.length = 1;
            if (instruction_clocks(ins, PcModel::pc_xt, {}) != 0) {
                EXPECT_TRUE(forms_seen.count({ins.op, ins.form}))
                    << "no instruction of op " << o << " form " << f;
            }
        }
}

TEST(Decoder, EveryLaterInstructionHasObjdumpsLengthAndItsProcessor) {
    if (!Tools::present()) GTEST_SKIP() << "GNU as and objdump (binutils) are not installed";
    Tools tools;
    std::string errors;
    ASSERT_TRUE(tools.assemble("later", HEADER_LATER, LATER, errors)) << errors;
    expect_decoded_like_objdump(LATER, tools.disassemble("later"));

    // GNU as's own judgement: under .arch i8086 it refuses every line (the
    // .byte lines aside, which it takes as data).
    ASSERT_FALSE(tools.assemble("refused", HEADER_REFUSED, LATER, errors));
    std::set<int> refused;
    const std::regex error(R"(refused\.s:(\d+): Error)");
    for (std::sregex_iterator it(errors.begin(), errors.end(), error), end; it != end; ++it)
        refused.insert(std::stoi((*it)[1]));
    for (size_t i = 0; i < LATER.size(); ++i)
        if (LATER[i].source.rfind(".byte", 0) != 0) {
            EXPECT_TRUE(refused.count(static_cast<int>(i) + 1 + REFUSED_HEADER_LINES))
                << LATER[i].source;
        }
}

struct RawCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t length;
    Cpu cpu;
    bool differs;
};

// Bytes that no assembler writes: the 8086's undocumented opcodes and
// forms, which later processors fault on or read otherwise, and the
// instructions whose bytes run out.
const RawCase RAW[] = {
    {"salc", {0xD6}, 1, Cpu::undefined, false},
    {"F1h", {0xF1}, 1, Cpu::undefined, false},
    {"0Fh 05h (POP CS on the 8086 alone)", {0x0F, 0x05}, 2, Cpu::undefined, false},
    {"8Fh /1", {0x8F, 0xC8}, 2, Cpu::undefined, false},
    {"FEh /2", {0xFE, 0xD0}, 2, Cpu::undefined, false},
    {"FFh /7", {0xFF, 0xF8}, 2, Cpu::undefined, false},
    {"C6h /1", {0xC6, 0xC8, 0x05}, 3, Cpu::undefined, false},
    {"shift /6", {0xD0, 0xF0}, 2, Cpu::undefined, false},
    {"F6h /1", {0xF6, 0xC8, 0x05}, 3, Cpu::undefined, false},
    {"mov cs,ax", {0x8E, 0xC8}, 2, Cpu::undefined, false},
    {"lea of a register", {0x8D, 0xC0}, 2, Cpu::undefined, false},
    {"les of a register", {0xC4, 0xC0}, 2, Cpu::undefined, false},
    {"far call through a register", {0xFF, 0xD8}, 2, Cpu::undefined, false},
    {"push sp by FFh /6", {0xFF, 0xF4}, 2, Cpu::i8086, true},
    {"a byte at FFFFh", {0xA0, 0xFF, 0xFF}, 3, Cpu::i8086, false},
    {"a word at FFFFh", {0xA3, 0xFF, 0xFF}, 3, Cpu::i8086, true},
    {"a pointer across FFFFh", {0xC4, 0x1E, 0xFE, 0xFF}, 4, Cpu::i8086, true},
    {"a word at FFFEh", {0x8B, 0x06, 0xFE, 0xFF}, 4, Cpu::i8086, false},
    {"an immediate cut short", {0x81, 0xC0, 0x05}, 0, Cpu::i8086, false},
    {"a lone prefix", {0x26}, 0, Cpu::i8086, false},
    {"a displacement cut short", {0x8B, 0x86, 0x12}, 0, Cpu::i8086, false},
};

TEST(Decoder, UndocumentedOpcodesAndTruncatedBytes) {
    for (const RawCase& c : RAW) {
        SCOPED_TRACE(c.name);
        const Instruction ins =
            decode_instruction(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(ins.length, c.length);
        if (c.length == 0) continue;
        EXPECT_EQ(cpu_name(ins.cpu), std::string(cpu_name(c.cpu)));
        EXPECT_EQ(ins.differs_on_8086, c.differs);
    }
}

TEST(Decoder, MemoryOperandsNameTheirRegistersAndSize) {
    // es: mov ax,[bp+di-2]; then mov [1234h],al; then les bx,[si]
    const uint8_t a[] = {0x26, 0x8B, 0x43, 0xFE};
    const Instruction ins = decode_instruction(a, sizeof a);
    EXPECT_EQ(ins.length, 4);
    EXPECT_EQ(ins.segment, 0x26);
    EXPECT_TRUE(ins.memory);
    EXPECT_EQ(ins.displacement, -2);
    EXPECT_EQ(ins.operand_bytes, 2);
    EXPECT_EQ(address_registers(ins).base, AddressRegister::bp);
    EXPECT_EQ(address_registers(ins).index, AddressRegister::di);
    const uint8_t b[] = {0x88, 0x06, 0x34, 0x12};
    const Instruction direct = decode_instruction(b, sizeof b);
    EXPECT_EQ(direct.operand_bytes, 1);
    EXPECT_EQ(direct.displacement, 0x1234);
    EXPECT_EQ(address_registers(direct).base, AddressRegister::none);
    EXPECT_EQ(address_registers(direct).index, AddressRegister::none);
    const uint8_t c[] = {0xC4, 0x1C};
    EXPECT_EQ(decode_instruction(c, sizeof c).operand_bytes, 4);
}

} // namespace
