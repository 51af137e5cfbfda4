// Where each register lies in a DosRegs record (interrupts.h), for the
// assembly that loads and stores them (interrupts.S); interrupts.h checks
// the record against these.
#pragma once

#define DOS_REGS_AX 0
#define DOS_REGS_BX 2
#define DOS_REGS_CX 4
#define DOS_REGS_DX 6
#define DOS_REGS_SI 8
#define DOS_REGS_DI 10
#define DOS_REGS_DS 12
#define DOS_REGS_ES 14
#define DOS_REGS_FLAGS 16
