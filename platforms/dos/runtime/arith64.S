// The compiler's 64-bit integer helpers, as clang calls them for the 16-bit
// target; a 64-bit value lies in four registers, lowest word first.
// Multiplication and division take their first operand in R8-R11 and keep
// it there (R8-R10 survive every call):
//   __mspabi_mpyll   R12-R15 = R8-R11 * R12-R15 (the low 64 bits)
//   __mspabi_divull  R12-R15 = R8-R11 / R12-R15, __mspabi_remull the
//                    remainder, unsigned
//   __mspabi_divlli  R12-R15 = R8-R11 / R12-R15, __mspabi_remlli the
//                    remainder, signed: the quotient truncated toward zero,
//                    the remainder with the dividend's sign
// The shifts are ordinary calls, the value in R12-R15 and the count, an
// int, on the stack at 2(SP), where the caller leaves it:
//   __ashldi3  R12-R15 << count
//   __lshrdi3  R12-R15 >> count, zeros in at the top
//   __ashrdi3  R12-R15 >> count, copies of the sign in
// clang gives counts of 0 to 255; those of 64 and more shift every bit out.
//
// Division by zero gives all ones as the quotient and the dividend as the
// remainder, and the most negative number divided by -1 wraps to itself
// with remainder 0, as in arith16.S; nothing traps.
//
// Like arith16.S, the helpers take their operands from the homes of
// registers.h before they change anything, keep every 8086 register but
// AX and BP, and store their results last, so that they hold whichever
// the homes are.
#include "dos/runtime/function.inc"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

// After enter_quad_helper the first operand's words are at A0(%bp) to
// A3(%bp), lowest first, and the second's at B0(%bp) to B3(%bp), with the
// work registers saved below them. leave_quad_helper gives the words at
// B0-B3 to R12-R15 once the registers are back.
    SAVED_BYTES = 10
    A0 = SAVED_BYTES
    A1 = A0 + 2
    A2 = A0 + 4
    A3 = A0 + 6
    B0 = A0 + 8
    B1 = A0 + 10
    B2 = A0 + 12
    B3 = A0 + 14

    .macro save_work_registers
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    .endm

    .macro restore_work_registers
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
    .endm

    .macro enter_quad_helper
    pushw R15_HOME
    pushw R14_HOME
    pushw R13_HOME
    pushw R12_HOME
    pushw R11_HOME
    pushw R10_HOME
    pushw R9_HOME
    pushw R8_HOME
    save_work_registers
    movw %sp, %bp
    .endm

    .macro leave_quad_helper
    restore_work_registers
    addw $8, %sp
    popw R12_HOME
    popw R13_HOME
    popw R14_HOME
    popw R15_HOME
    ret
    .endm

// BX, CX, SI, DI into B0-B3.
    .macro registers_to_result
    movw %bx, B0(%bp)
    movw %cx, B1(%bp)
    movw %si, B2(%bp)
    movw %di, B3(%bp)
    .endm

// The low 64 bits of the product in BX, CX, SI, DI: each product of a word
// of one operand and a word of the other that reaches them, in full where
// its high word lands below the top. A carry out of the high word is added
// where there can be one: not after the first product into SI, as the high
// word of a product is at most FFFEh.
    .macro add_product a, b, low, high, carry
    movw \a(%bp), %ax
    mulw \b(%bp)
    addw %ax, \low
    adcw %dx, \high
    .ifnb \carry
    adcw $0, \carry
    .endif
    .endm

    .macro add_low_product a, b
    movw \a(%bp), %ax
    mulw \b(%bp)
    addw %ax, %di
    .endm

    function __mspabi_mpyll
    enter_quad_helper
    movw A0(%bp), %ax
    mulw B0(%bp)
    movw %ax, %bx
    movw %dx, %cx
    xorw %si, %si
    xorw %di, %di
    add_product A0, B1, %cx, %si
    add_product A1, B0, %cx, %si, %di
    add_product A0, B2, %si, %di
    add_product A1, B1, %si, %di
    add_product A2, B0, %si, %di
    add_low_product A0, B3
    add_low_product A1, B2
    add_low_product A2, B1
    add_low_product A3, B0
    registers_to_result
    leave_quad_helper
    .size __mspabi_mpyll, . - __mspabi_mpyll

    .macro division name, divide, result
    function \name
    enter_quad_helper
    call \divide
    .ifc \result,quotient
    .irp word, 0, 2, 4, 6
    movw A0+\word(%bp), %ax
    movw %ax, B0+\word(%bp)
    .endr
    .else
    registers_to_result
    .endif
    leave_quad_helper
    .size \name, . - \name
    .endm

    division __mspabi_divull, divide_unsigned64, quotient
    division __mspabi_remull, divide_unsigned64, remainder
    division __mspabi_divlli, divide_signed64, quotient
    division __mspabi_remlli, divide_signed64, remainder

// A0-A3 / B0-B3 unsigned: the quotient in A0-A3, the remainder in BX, CX,
// SI, DI. Uses AX and DX. A divisor below 65536 takes four DIVs, from the
// dividend's highest word down, each remainder the high word of the next
// dividend. A larger one is divided a bit at a time: the dividend's bits
// leave A0-A3 at the top into the remainder while the quotient's come in at
// the bottom. The remainder never outgrows 64 bits: before the last bit
// comes in it is at most the dividend's top 63 bits.
    local_function divide_unsigned64
    movw B1(%bp), %ax
    orw B2(%bp), %ax
    orw B3(%bp), %ax
    jnz 3f
    cmpw $0, B0(%bp)
    je 2f
    xorw %dx, %dx
    .irp word, 6, 4, 2, 0
    movw A0+\word(%bp), %ax
    divw B0(%bp)
    movw %ax, A0+\word(%bp)
    .endr
    movw %dx, %bx
    xorw %cx, %cx
    xorw %si, %si
    xorw %di, %di
    ret
2:  movw A0(%bp), %bx            // by zero
    movw A1(%bp), %cx
    movw A2(%bp), %si
    movw A3(%bp), %di
    movw $0xFFFF, %ax
    .irp word, 0, 2, 4, 6
    movw %ax, A0+\word(%bp)
    .endr
    ret
3:  xorw %bx, %bx
    xorw %cx, %cx
    xorw %si, %si
    xorw %di, %di
    movw $64, %dx
4:  shlw A0(%bp)
    rclw A1(%bp)
    rclw A2(%bp)
    rclw A3(%bp)
    rclw %bx
    rclw %cx
    rclw %si
    rclw %di
    cmpw B3(%bp), %di
    jb 6f
    ja 5f
    cmpw B2(%bp), %si
    jb 6f
    ja 5f
    cmpw B1(%bp), %cx
    jb 6f
    ja 5f
    cmpw B0(%bp), %bx
    jb 6f
5:  subw B0(%bp), %bx
    sbbw B1(%bp), %cx
    sbbw B2(%bp), %si
    sbbw B3(%bp), %di
    incw A0(%bp)
6:  decw %dx
    jnz 4b
    ret

// w3:w2:w1:w0 = -w3:w2:w1:w0, for registers or words of the frame: NEG
// leaves the carry clear exactly where the low word was 0, and only then
// does the +1 of the two's complement carry on.
    .macro negate64 w0, w1, w2, w3
    notw \w3
    notw \w2
    notw \w1
    negw \w0
    cmc
    adcw $0, \w1
    adcw $0, \w2
    adcw $0, \w3
    .endm

// A0-A3 / B0-B3 signed, as divide_unsigned64 returns them; a divisor of zero
// gives what divide_unsigned64 gives.
    local_function divide_signed64
    movw B0(%bp), %ax
    orw B1(%bp), %ax
    orw B2(%bp), %ax
    orw B3(%bp), %ax
    jz divide_unsigned64
    movw A3(%bp), %ax
    pushw %ax                    // the dividend's sign: the remainder's
    xorw B3(%bp), %ax
    pushw %ax                    // the quotient's sign
    testw $0x8000, A3(%bp)
    jz 1f
    negate64 A0(%bp), A1(%bp), A2(%bp), A3(%bp)
1:  testw $0x8000, B3(%bp)
    jz 2f
    negate64 B0(%bp), B1(%bp), B2(%bp), B3(%bp)
2:  call divide_unsigned64
    popw %ax
    testw %ax, %ax
    jns 3f
    negate64 A0(%bp), A1(%bp), A2(%bp), A3(%bp)
3:  popw %ax
    testw %ax, %ax
    jns 4f
    negate64 %bx, %cx, %si, %di
4:  ret

// The shifts: the value in AX, BX, DX, SI (lowest word first) and the count
// in CX while the bits move, whole words first. Only shifts by one are 8086
// code; a count in CL would be taken whole by an 8086 and modulo 32 by
// later processors.
    VALUE = SAVED_BYTES
    COUNT = SAVED_BYTES + 10     // beyond the value and the return address

    .macro shift64 name, whole_word, one_bit
    function \name
    pushw R15_HOME
    pushw R14_HOME
    pushw R13_HOME
    pushw R12_HOME
    save_work_registers
    movw %sp, %bp
    movw VALUE(%bp), %ax
    movw VALUE+2(%bp), %bx
    movw VALUE+4(%bp), %dx
    movw VALUE+6(%bp), %si
    movw COUNT(%bp), %cx
1:  cmpw $16, %cx
    jb 2f
    \whole_word
    subw $16, %cx
    jmp 1b
2:  jcxz 4f
3:  \one_bit
    loop 3b
4:  movw %ax, VALUE(%bp)
    movw %bx, VALUE+2(%bp)
    movw %dx, VALUE+4(%bp)
    movw %si, VALUE+6(%bp)
    restore_work_registers
    popw R12_HOME
    popw R13_HOME
    popw R14_HOME
    popw R15_HOME
    ret
    .size \name, . - \name
    .endm

    .macro word_left
    movw %dx, %si
    movw %bx, %dx
    movw %ax, %bx
    xorw %ax, %ax
    .endm
    .macro bit_left
    shlw %ax
    rclw %bx
    rclw %dx
    rclw %si
    .endm

    .macro word_right
    movw %bx, %ax
    movw %dx, %bx
    movw %si, %dx
    .endm
    .macro word_right_logical
    word_right
    xorw %si, %si
    .endm
    .macro word_right_arithmetic
    word_right
    shlw %si                     // the sign into the carry, and SI all of it
    sbbw %si, %si
    .endm
    .macro bit_right_logical
    shrw %si
    rcrw %dx
    rcrw %bx
    rcrw %ax
    .endm
    .macro bit_right_arithmetic
    sarw %si
    rcrw %dx
    rcrw %bx
    rcrw %ax
    .endm

    shift64 __ashldi3, word_left, bit_left
    shift64 __lshrdi3, word_right_logical, bit_right_logical
    shift64 __ashrdi3, word_right_arithmetic, bit_right_arithmetic
