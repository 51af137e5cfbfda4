// The symbol table of an ELF32 file: the linker's map of the DOS build,
// read for the addresses its linker script puts there (the stack's ends).
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Name to value of every named symbol; empty when the file cannot be read
// or is no little-endian ELF32 file with a symbol table.
std::map<std::string, uint32_t> read_elf_symbols(const std::string& path);
