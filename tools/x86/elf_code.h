// The DOS build's linker output (build-dos/quorvale.elf, an ELF32 file):
// its code section with the symbols in it, whose .text is the code segment
// at offset 0, for the scan of its instructions; and all its symbols, for the
// addresses that the linker script and the program's globals have.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CodeSymbol {
    std::string name;
    uint32_t value;   // its offset in the code section
    bool is_function; // STT_FUNC; else a label
};

struct ElfCode {
    std::string error; // empty when the file was read
    std::vector<uint8_t> bytes;
    uint32_t address = 0;            // the section's address: its first byte's offset
    std::vector<CodeSymbol> symbols; // in the section, by value
};

// Reads the section named .text and its named symbols.
ElfCode read_elf_code(const std::string& path);

// Name to value of every named symbol; empty when the file cannot be read
// or is no little-endian ELF32 file with a symbol table.
std::map<std::string, uint32_t> read_elf_symbols(const std::string& path);
