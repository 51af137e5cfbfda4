// scan_8086 FILE.elf: decodes the whole code section (.text) of the DOS
// build's linker output and fails on any instruction that an 8086 or 8088
// does not run as documented: one of a later processor (the 80186's, the
// 80286's, the 80386's opcodes and prefixes), a coprocessor's, an undefined
// one, or one that the 8086 runs differently (PUSH SP, a word at FFFFh).
// Each offender is printed with its offset, bytes and nearest symbol.
//
// The bytes are read in order from each symbol on, so a symbol is always an
// instruction's start; an instruction that runs into the next symbol is an
// offender too, for the decoding has lost step there. Data in the code
// segment (the start-up's messages) lies between a label and the label of
// the same name with "_end" after it, and is skipped.
//
// Exit code: 0 all 8086 code, 1 offenders, 2 the file could not be read.
// With --stretches it prints the stretches of code it would decode, as
// "begin:end" offsets in the section, for a second decoder to read alike.
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decode8086.h"
#include "elf_code.h"

namespace {

constexpr const char* DATA_END_SUFFIX = "_end";
constexpr int SHOWN_BYTES = 8;

struct Scan {
    const ElfCode& code;
    std::map<uint32_t, uint32_t> data = {}; // offset of a data range to its end
    uint32_t instructions = 0, offenders = 0, data_bytes = 0;
    std::map<std::string, uint32_t> by_reason = {};
};

void find_data_ranges(Scan& s) {
    std::map<std::string, uint32_t> at;
    for (const CodeSymbol& sym : s.code.symbols) at[sym.name] = sym.value;
    for (const auto& [name, value] : at) {
        auto end = at.find(name + DATA_END_SUFFIX);
        if (end != at.end() && end->second > value) s.data[value] = end->second;
    }
}

std::string nearest_symbol(const ElfCode& code, uint32_t offset) {
    const CodeSymbol* best = nullptr;
    for (const CodeSymbol& sym : code.symbols)
        if (sym.value <= offset && (!best || sym.value >= best->value)) best = &sym;
    if (!best) return "no symbol";
    char text[32];
    std::snprintf(text, sizeof text, "+0x%X", offset - best->value);
    return best->name + (offset == best->value ? "" : text);
}

// Why the instruction is no 8086 code, or empty.
std::string offence(const Instruction& ins) {
    if (ins.length == 0) return "cut short";
    if (ins.cpu == Cpu::i8087) return "a coprocessor's instruction";
    if (ins.cpu == Cpu::undefined) return "undefined on every processor";
    if (ins.cpu != Cpu::i8086) return std::string("needs an ") + cpu_name(ins.cpu);
    if (ins.differs_on_8086) return "runs differently on the 8086";
    return "";
}

void report(Scan& s, uint32_t offset, uint32_t length, const char* mnemonic,
            const std::string& why) {
    const uint32_t address = s.code.address + offset;
    std::printf("%04X: ", address);
    for (uint32_t i = 0; i < SHOWN_BYTES; ++i) {
        if (i < length && offset + i < s.code.bytes.size())
            std::printf("%02X ", s.code.bytes[offset + i]);
        else
            std::printf("   ");
    }
    std::printf("%-8s %s, in %s\n", mnemonic, why.c_str(), nearest_symbol(s.code, address).c_str());
    ++s.offenders;
    ++s.by_reason[why];
}

struct Stretch {
    uint32_t begin, end; // offsets in the section
};

// Whether the address lies in a data range (whose labels may hold more
// labels).
bool in_data(const Scan& s, uint32_t address) {
    auto after = s.data.upper_bound(address);
    return after != s.data.begin() && address < std::prev(after)->second;
}

// The code between symbols, without the data ranges.
std::vector<Stretch> code_stretches(Scan& s) {
    std::set<uint32_t> cuts = {0, static_cast<uint32_t>(s.code.bytes.size())};
    for (const CodeSymbol& sym : s.code.symbols) cuts.insert(sym.value - s.code.address);
    for (const auto& [begin, end] : s.data) cuts.insert(end - s.code.address);
    std::vector<Stretch> stretches;
    for (auto it = cuts.begin(); std::next(it) != cuts.end(); ++it) {
        const uint32_t begin = *it, end = *std::next(it);
        if (in_data(s, s.code.address + begin)) {
            s.data_bytes += end - begin;
            continue;
        }
        if (end > begin && end <= s.code.bytes.size()) stretches.push_back({begin, end});
    }
    return stretches;
}

void scan(Scan& s, const Stretch& stretch) {
    uint32_t offset = stretch.begin;
    while (offset < stretch.end) {
        const Instruction ins = decode_instruction(&s.code.bytes[offset], stretch.end - offset);
        ++s.instructions;
        if (ins.length == 0) {
            report(s, offset, stretch.end - offset, "(bad)",
                   "cut short by the next symbol or the end of the code");
            return;
        }
        const std::string why = offence(ins);
        if (!why.empty()) report(s, offset, ins.length, ins.mnemonic, why);
        offset += ins.length;
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool list_stretches = argc == 3 && std::string(argv[1]) == "--stretches";
    if (argc != 2 && !list_stretches) {
        std::fprintf(stderr, "usage: scan_8086 [--stretches] FILE.elf\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    const ElfCode code = read_elf_code(path);
    if (!code.error.empty()) {
        std::fprintf(stderr, "scan_8086: %s\n", code.error.c_str());
        return 2;
    }
    Scan s{code};
    find_data_ranges(s);
    const std::vector<Stretch> stretches = code_stretches(s);
    if (list_stretches) {
        for (const Stretch& st : stretches) std::printf("%u:%u\n", st.begin, st.end);
        return 0;
    }
    for (const Stretch& st : stretches) scan(s, st);
    std::printf("scan_8086: %s: %u instructions in %zu bytes of code (%u bytes of data skipped)",
                path, s.instructions, code.bytes.size(), s.data_bytes);
    if (s.offenders == 0) {
        std::printf(", all 8086 code\n");
        return 0;
    }
    std::printf(", %u not 8086 code:\n", s.offenders);
    for (const auto& [why, n] : s.by_reason) std::printf("  %6u %s\n", n, why.c_str());
    return 1;
}
