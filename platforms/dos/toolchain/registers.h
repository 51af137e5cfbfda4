/* Where the 8086 code keeps the registers of the 16-bit compiler target.

   The C++ sources are compiled for the MSP430 (clang --target=msp430),
   whose data model is the DOS small model: 16-bit int and pointers, 32-bit
   long, 64-bit double. The translator (msp430_to_8086.py) turns that
   assembly into 8086 assembly, one instruction at a time, with each of the
   twelve general registers R4-R15 in a fixed home: an 8086 register, or a
   word of memory in the data segment. A leaf function with a loop may keep
   them in other homes that suit its body: its entry moves them there and
   each return moves them back, so that at every call and return they are
   here. Hand-written assembly (the runtime, the helpers) uses the same
   homes through these names; the translator and the tests' emulator read
   this file too.

   The calling convention is the compiler's:
   - arguments in R12, R13, R14, R15 (a 32-bit value in a pair, low word
     first: R12:R13, R14:R15; a 64-bit one in R12-R15, lowest word in R12),
     the rest on the stack, the first at 2(SP) on entry;
   - results in R12, R12:R13 or R12-R15;
   - R4-R10 and SP survive a call; R11-R15, AX, BP and the flags do not;
   - the 64-bit helpers of the compiler (__mspabi_addd, subd, mpyd, divd,
     cmpd, mpyll, divlli, divull, remlli, remull) take their first operand
     in R8-R11 (lowest word in R8) and their second in R12-R15, and return
     in R12-R15 (cmpd in R12); they too keep R4-R10.
   The stack pointer is SP itself (the target's R1). DS, ES and SS all hold
   the data segment, and the direction flag is clear, at every call.

   AX and BP belong to the translated code of each instruction: AX carries
   a value between two memory operands and a byte through AL, BP reaches
   memory through a register that cannot address it (CX, DX, a memory home)
   or mirrors SP for the frame's slots. Neither keeps a value across a
   call or from one function to the next. */
#ifndef QUORVALEN_DOS_REGISTERS_H
#define QUORVALEN_DOS_REGISTERS_H

/* The homes are assembly operands, not C. */
/* clang-format off */
#define R4_HOME msp430_r4
#define R5_HOME msp430_r5
#define R6_HOME msp430_r6
#define R7_HOME msp430_r7
#define R8_HOME msp430_r8
#define R9_HOME %dx
#define R10_HOME %di
#define R11_HOME msp430_r11
#define R12_HOME %bx
#define R13_HOME %si
#define R14_HOME %cx
#define R15_HOME msp430_r15
/* clang-format on */

#endif
