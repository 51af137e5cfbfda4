// The code section of an ELF32 file and the symbols in it: the DOS build's
// linker output (build-dos/quorvale.elf), whose .text is the code segment at
// offset 0, for the scan of its instructions.
#pragma once

#include <cstdint>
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
