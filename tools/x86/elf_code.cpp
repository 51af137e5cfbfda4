#include "elf_code.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// ELF32 offsets: the file header, a section header, a symbol.
constexpr size_t SECTION_HEADERS_AT = 32, SECTION_COUNT_AT = 48, SECTION_NAMES_AT = 50;
constexpr size_t SECTION_HEADER_BYTES = 40, SYMBOL_BYTES = 16;
constexpr uint32_t SHT_SYMTAB = 2, SHT_NOBITS = 8;
constexpr uint8_t STT_FUNC = 2, STT_SECTION = 3, STT_FILE = 4;

struct File {
    std::vector<uint8_t> data;
    bool has(size_t at, size_t n) const { return at <= data.size() && n <= data.size() - at; }
    uint32_t u32(size_t at) const {
        uint32_t v = 0;
        if (has(at, 4)) std::memcpy(&v, &data[at], 4);
        return v;
    }
    uint16_t u16(size_t at) const {
        uint16_t v = 0;
        if (has(at, 2)) std::memcpy(&v, &data[at], 2);
        return v;
    }
    std::string text(size_t at) const {
        std::string s;
        while (has(at, 1) && data[at] != 0) s += static_cast<char>(data[at++]);
        return s;
    }
};

struct Section {
    uint32_t name, type, address, offset, size, link;
};

Section section(const File& f, uint32_t index) {
    const size_t at = f.u32(SECTION_HEADERS_AT) + size_t{index} * SECTION_HEADER_BYTES;
    return {f.u32(at),      f.u32(at + 4),  f.u32(at + 12),
            f.u32(at + 16), f.u32(at + 20), f.u32(at + 24)};
}

File read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return File{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
}

bool is_elf32_le(const File& f) {
    return f.has(0, 52) && std::memcmp(f.data.data(),
                                       "\x7F"
                                       "ELF\x01\x01",
                                       6) == 0;
}

struct Symbol {
    std::string name;
    uint32_t value;
    uint16_t section; // the index of its section
    uint8_t type;     // STT_FUNC, STT_SECTION and the rest
};

// Every named symbol of every symbol table, in the tables' order.
std::vector<Symbol> read_symbols(const File& f) {
    std::vector<Symbol> symbols;
    const uint16_t count = f.u16(SECTION_COUNT_AT);
    for (uint16_t i = 0; i < count; ++i) {
        const Section table = section(f, i);
        if (table.type != SHT_SYMTAB || !f.has(table.offset, table.size)) continue;
        const Section strings = section(f, table.link);
        for (uint32_t at = table.offset; at + SYMBOL_BYTES <= table.offset + table.size;
             at += SYMBOL_BYTES) {
            std::string name = f.text(strings.offset + f.u32(at));
            if (!name.empty())
                symbols.push_back({std::move(name), f.u32(at + 4), f.u16(at + 14),
                                   static_cast<uint8_t>(f.data[at + 12] & 0xF)});
        }
    }
    return symbols;
}

} // namespace

ElfCode read_elf_code(const std::string& path) {
    ElfCode code;
    const File f = read_file(path);
    if (!is_elf32_le(f)) {
        code.error = path + " is no little-endian ELF32 file";
        return code;
    }
    const uint16_t count = f.u16(SECTION_COUNT_AT);
    const Section names = section(f, f.u16(SECTION_NAMES_AT));
    int32_t text = -1;
    for (uint16_t i = 0; i < count; ++i)
        if (f.text(names.offset + section(f, i).name) == ".text") text = i;
    const Section t = text >= 0 ? section(f, static_cast<uint32_t>(text)) : Section{};
    if (text < 0 || t.type == SHT_NOBITS || !f.has(t.offset, t.size)) {
        code.error = path + " has no .text section with contents";
        return code;
    }
    code.bytes.assign(f.data.begin() + t.offset, f.data.begin() + t.offset + t.size);
    code.address = t.address;
    for (const Symbol& s : read_symbols(f))
        if (s.section == text && s.type != STT_SECTION && s.type != STT_FILE)
            code.symbols.push_back({s.name, s.value, s.type == STT_FUNC});
    std::stable_sort(code.symbols.begin(), code.symbols.end(),
                     [](const CodeSymbol& a, const CodeSymbol& b) { return a.value < b.value; });
    return code;
}

std::map<std::string, uint32_t> read_elf_symbols(const std::string& path) {
    std::map<std::string, uint32_t> symbols;
    const File f = read_file(path);
    if (!is_elf32_le(f)) return symbols;
    for (const Symbol& s : read_symbols(f)) symbols[s.name] = s.value;
    return symbols;
}
