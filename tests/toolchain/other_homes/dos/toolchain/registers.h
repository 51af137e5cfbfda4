/* Other homes for the registers of the 16-bit target than those of
   platforms/dos/toolchain/registers.h, for a second build of the toolchain tests'
   snippet: the runtime's assembly must hold for any homes, so here the
   callee-saved R4 and R5 live in DX and CX, which MUL, DIV and LOOP use,
   R8 and R11 in registers, and the argument and result registers R12, R14
   and R15 in memory. */
#ifndef QUORVALEN_DOS_REGISTERS_H
#define QUORVALEN_DOS_REGISTERS_H

/* The homes are assembly operands, not C. */
/* clang-format off */
#define R4_HOME %dx
#define R5_HOME %cx
#define R6_HOME msp430_r6
#define R7_HOME msp430_r7
#define R8_HOME %bx
#define R9_HOME msp430_r9
#define R10_HOME msp430_r10
#define R11_HOME %si
#define R12_HOME msp430_r12
#define R13_HOME %di
#define R14_HOME msp430_r14
#define R15_HOME msp430_r15
/* clang-format on */

#endif
