// The PC's memory: its map, and the host's reads and writes of it, which
// reach every byte (the guest writes only the program's block: machine.h).
// An address past the memory reads FFh and takes no write.
#pragma once

#include <cstdint>
#include <string>

struct Machine;

// 1 MB and the 64 KB above it, mapped to the guest in pages of 4 KB.
inline constexpr uint32_t MEMORY_BYTES = 0x110000;
inline constexpr uint32_t PAGE = 0x1000;

// The interrupt vectors at 0, DOS's segment, the program from the PSP up to
// the top segment of its memory, the text page at B800h (B000h in mode 7)
// and the BIOS.
inline constexpr uint16_t DOS_SEGMENT = 0x0060;
inline constexpr uint16_t PSP_SEGMENT = 0x0800;
inline constexpr uint16_t FULL_MEMORY_TOP = 0xA000; // 640 KB
inline constexpr uint16_t BIOS_SEGMENT = 0xF000;

// DOS's segment: its default int 23h and 24h handlers, the trap stubs that
// the program's routines return to (guest_calls.h), a block device header,
// the environment.
inline constexpr uint16_t DOS_BREAK_DEFAULT = 0x0010;
inline constexpr uint16_t DOS_CRITICAL_DEFAULT = 0x0014;
inline constexpr uint16_t BREAK_RETURN = 0x0018;
inline constexpr uint16_t CRITICAL_RETURN = 0x001C;
inline constexpr uint16_t DEVICE_HEADER = 0x0020;
inline constexpr uint16_t ENVIRONMENT = 0x0040;

uint32_t linear(uint16_t segment, uint16_t offset);
uint8_t peek8(const Machine& m, uint32_t address);
uint16_t peek16(const Machine& m, uint32_t address);
void poke8(Machine& m, uint32_t address, uint8_t value);
void poke16(Machine& m, uint32_t address, uint16_t value);
std::string peek_asciiz(const Machine& m, uint16_t segment, uint16_t offset);
// Points interrupt vector n at segment:offset.
void set_vector(Machine& m, uint8_t n, uint16_t segment, uint16_t offset);

// The byte at a linear address before the program is loaded: memory that
// DOS never cleared holds a pattern made from the seed.
uint8_t fill_byte(uint32_t seed, uint32_t address);
