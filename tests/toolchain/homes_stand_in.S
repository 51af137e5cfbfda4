// A word of storage for each home of registers.h that is no 8086 register,
// named as the home. The DOS build gets them from the translator
// (msp430_to_8086.py --homes); the snippets of the tests get them here.
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

    .macro memory_home home
    .set .Lhome_is_register, 0
    .irp register, %ax, %bx, %cx, %dx, %si, %di, %bp, %sp
    .ifc \home, \register
    .set .Lhome_is_register, 1
    .endif
    .endr
    .if .Lhome_is_register == 0
    .globl \home
    .type \home, @object
\home:
    .word 0
    .endif
    .endm

    // In the data, not the BSS: the start-up test clears the BSS, and the
    // runner checks the homes of R4-R9 across that call too.
    .section .data.homes,"aw",@progbits
    .balign 2
    memory_home R4_HOME
    memory_home R5_HOME
    memory_home R6_HOME
    memory_home R7_HOME
    memory_home R8_HOME
    memory_home R9_HOME
    memory_home R10_HOME
    memory_home R11_HOME
    memory_home R12_HOME
    memory_home R13_HOME
    memory_home R14_HOME
    memory_home R15_HOME
