#include "elf_symbols.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t SHT_SYMTAB = 2;
constexpr size_t SECTION_HEADER_BYTES = 40;
constexpr size_t SYMBOL_BYTES = 16;

struct Bytes {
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
};

struct Section {
    uint32_t type, offset, size, link;
};

Section section(const Bytes& f, uint32_t index) {
    size_t at = f.u32(32) + size_t{index} * SECTION_HEADER_BYTES;
    return Section{f.u32(at + 4), f.u32(at + 16), f.u32(at + 20), f.u32(at + 24)};
}

std::string name_at(const Bytes& f, const Section& strings, uint32_t offset) {
    std::string name;
    for (size_t at = size_t{strings.offset} + offset;
         at < size_t{strings.offset} + strings.size && f.has(at, 1) && f.data[at] != 0; ++at)
        name += static_cast<char>(f.data[at]);
    return name;
}

} // namespace

std::map<std::string, uint32_t> read_elf_symbols(const std::string& path) {
    std::map<std::string, uint32_t> symbols;
    std::ifstream in(path, std::ios::binary);
    Bytes f{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
    const bool elf32_le = f.has(0, 52) && std::memcmp(f.data.data(),
                                                      "\x7F"
                                                      "ELF\x01\x01",
                                                      6) == 0;
    if (!elf32_le) return symbols;
    const uint16_t count = f.u16(48);
    for (uint16_t i = 0; i < count; ++i) {
        Section table = section(f, i);
        if (table.type != SHT_SYMTAB || !f.has(table.offset, table.size)) continue;
        Section strings = section(f, table.link);
        for (uint32_t at = 0; at + SYMBOL_BYTES <= table.size; at += SYMBOL_BYTES) {
            std::string name = name_at(f, strings, f.u32(table.offset + at));
            if (!name.empty()) symbols[name] = f.u32(table.offset + at + 4);
        }
    }
    return symbols;
}
