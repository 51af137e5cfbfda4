// Calls of the real-mode services: int 10h (BIOS video), int 16h (BIOS
// keyboard) and int 21h (DOS). A call loads the registers from the record,
// raises the interrupt and stores the registers and flags back. The record's
// ds and es are the segments that the call gets; the program's data segment
// (which holds its constants, data, stack and heap) is where every data
// pointer points, and its code segment where every function pointer does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/runtime/dos_regs_layout.h"

struct DosRegs {
    uint16_t ax, bx, cx, dx, si, di;
    uint16_t ds, es;
    uint16_t flags;
};
static_assert(offsetof(DosRegs, ax) == DOS_REGS_AX && offsetof(DosRegs, bx) == DOS_REGS_BX &&
                  offsetof(DosRegs, cx) == DOS_REGS_CX && offsetof(DosRegs, dx) == DOS_REGS_DX &&
                  offsetof(DosRegs, si) == DOS_REGS_SI && offsetof(DosRegs, di) == DOS_REGS_DI &&
                  offsetof(DosRegs, ds) == DOS_REGS_DS && offsetof(DosRegs, es) == DOS_REGS_ES &&
                  offsetof(DosRegs, flags) == DOS_REGS_FLAGS,
              "interrupts.S loads and stores the registers at these offsets");

inline constexpr uint16_t CARRY_FLAG = 0x0001;
inline constexpr uint16_t ZERO_FLAG = 0x0040;

extern "C" {
void dos_int10(DosRegs* regs);
void dos_int16(DosRegs* regs);
void dos_int21(DosRegs* regs);
// The program's code and data segments.
uint16_t dos_code_segment();
uint16_t dos_data_segment();
}

// A record for a call: ax to dx as given, the other registers 0, ds and es
// the program's data segment.
DosRegs dos_regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);

// The calls that take no more than ax to dx, with ds and es the program's
// data segment: they return the registers and flags after the call. Most
// services need nothing else, so most calls are one line.
DosRegs video_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);
DosRegs keyboard_call(uint16_t ax);
DosRegs dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);

inline uint8_t low_byte(uint16_t reg) {
    return static_cast<uint8_t>(reg & 0xFF);
}
inline uint8_t high_byte(uint16_t reg) {
    return static_cast<uint8_t>(reg >> 8);
}
// AH and AL together.
inline constexpr uint16_t ah_al(uint8_t ah, uint8_t al) {
    return static_cast<uint16_t>(ah << 8 | al);
}
// A pointer's offset in its segment: all its addresses are below 64 KB.
inline uint16_t offset_of(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}
