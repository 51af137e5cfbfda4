// The guest's registers as the host's services read and change them, and
// their text in the machine's messages.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <string>

struct Registers {
    uint16_t ax, bx, cx, dx, si, di, bp, sp, ds, es, ss, cs, ip;
    uint32_t flags;
};

inline constexpr uint32_t CARRY = 0x0001;
inline constexpr uint32_t ZERO = 0x0040;

Registers read_registers(uc_engine* uc);
// Writes only the registers that changed, and never the flags: a write of
// EFLAGS makes unicorn throw away its translated code (machine.cpp's
// return_flags sets them in the guest instead).
void write_registers(uc_engine* uc, const Registers& r);

// The registers at a service's "int n": IP back over its two bytes.
Registers call_site(const Registers& r);
// CS:IP, as "0800:0123".
std::string where(const Registers& r);
std::string hex(uint32_t value, int digits);
