#include "dos/runtime/interrupts.h"

DosRegs dos_regs(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    const uint16_t segment = dos_data_segment();
    return DosRegs{ax, bx, cx, dx, 0, 0, segment, segment, 0};
}

DosRegs video_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    DosRegs regs = dos_regs(ax, bx, cx, dx);
    dos_int10(&regs);
    return regs;
}

DosRegs keyboard_call(uint16_t ax) {
    DosRegs regs = dos_regs(ax);
    dos_int16(&regs);
    return regs;
}

DosRegs dos_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    DosRegs regs = dos_regs(ax, bx, cx, dx);
    dos_int21(&regs);
    return regs;
}
