#include "memory.h"

#include "machine.h"

uint32_t linear(uint16_t segment, uint16_t offset) {
    return uint32_t{segment} * 16 + offset;
}

uint8_t peek8(const Machine& m, uint32_t address) {
    return address < m.memory.size() ? m.memory[address] : 0xFF;
}

uint16_t peek16(const Machine& m, uint32_t address) {
    return static_cast<uint16_t>(peek8(m, address) | peek8(m, address + 1) << 8);
}

void poke8(Machine& m, uint32_t address, uint8_t value) {
    if (address < m.memory.size()) m.memory[address] = value;
}

void poke16(Machine& m, uint32_t address, uint16_t value) {
    poke8(m, address, static_cast<uint8_t>(value));
    poke8(m, address + 1, static_cast<uint8_t>(value >> 8));
}

std::string peek_asciiz(const Machine& m, uint16_t segment, uint16_t offset) {
    std::string s;
    for (uint16_t i = 0; i < 128; ++i) {
        uint8_t c = peek8(m, linear(segment, static_cast<uint16_t>(offset + i)));
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}

void set_vector(Machine& m, uint8_t n, uint16_t segment, uint16_t offset) {
    poke16(m, n * 4u, offset);
    poke16(m, n * 4u + 2, segment);
}

// A hash of the seed and the address, so that no two runs of different
// seeds and no two neighbouring bytes agree by design.
uint8_t fill_byte(uint32_t seed, uint32_t address) {
    uint32_t x = address * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return static_cast<uint8_t>(x >> 24);
}
