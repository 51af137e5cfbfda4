// The compiler's 32-bit helpers, as clang calls them for the 16-bit target;
// a 32-bit value is a register pair, low word first:
//   __mspabi_mpyl   R12:R13 = R12:R13 * R14:R15 (the low 32 bits)
//   __mspabi_divul  R12:R13 = R12:R13 / R14:R15, __mspabi_remul the
//                   remainder, unsigned
//   __mspabi_divli  R12:R13 = R12:R13 / R14:R15, __mspabi_remli the
//                   remainder, signed: the quotient truncated toward zero,
//                   the remainder with the dividend's sign
//   __mspabi_slll   R12:R13 = R12:R13 << R14
//   __mspabi_srll   R12:R13 = R12:R13 >> R14, zeros in at the top
//   __mspabi_sral   R12:R13 = R12:R13 >> R14, copies of the sign in
// clang gives the shift count as a byte in R14 (0 to 255); counts of 32
// and more shift every bit out.
//
// Division by zero gives all ones as the quotient and the dividend as the
// remainder, and the most negative number divided by -1 wraps to itself
// with remainder 0, as in arith16.S; nothing traps. Signed division
// divides the magnitudes.
//
// Like arith16.S, the helpers take their operands from the homes of
// registers.h before they change anything, keep every 8086 register but
// AX and BP, and store their results last, so that they hold whichever
// the homes are.
#include "dos/runtime/function.inc"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

// The operands on the stack, the work registers saved above them: after
// enter_pair_helper the first operand's words are at A_LOW(%bp) and
// A_HIGH(%bp), the second's at B_LOW(%bp) and B_HIGH(%bp).
    SAVED_BYTES = 10
    A_LOW = SAVED_BYTES
    A_HIGH = SAVED_BYTES + 2
    B_LOW = SAVED_BYTES + 4
    B_HIGH = SAVED_BYTES + 6

    .macro enter_pair_helper
    pushw R15_HOME
    pushw R14_HOME
    pushw R13_HOME
    pushw R12_HOME
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    movw %sp, %bp
    .endm

// The result in BP:AX goes to R12:R13 once the registers are back.
    .macro leave_pair_helper
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
    addw $8, %sp
    movw %ax, R12_HOME
    movw %bp, R13_HOME
    ret
    .endm

// The low 32 bits of the product: a0 * b0 in full, and the low words of
// a0 * b1 and a1 * b0 added to its high word.
    function __mspabi_mpyl
    enter_pair_helper
    movw A_LOW(%bp), %ax
    mulw B_HIGH(%bp)
    movw %ax, %cx
    movw A_HIGH(%bp), %ax
    mulw B_LOW(%bp)
    addw %ax, %cx
    movw A_LOW(%bp), %ax
    mulw B_LOW(%bp)
    addw %dx, %cx
    movw %cx, %bp
    leave_pair_helper
    .size __mspabi_mpyl, . - __mspabi_mpyl

    .macro division name, divide, result
    function \name
    enter_pair_helper
    movw A_LOW(%bp), %ax
    movw A_HIGH(%bp), %dx
    movw B_LOW(%bp), %bx
    movw B_HIGH(%bp), %cx
    call \divide
    .ifc \result,quotient
    movw %dx, %bp
    .else
    movw %bx, %ax
    movw %cx, %bp
    .endif
    leave_pair_helper
    .size \name, . - \name
    .endm

    division __mspabi_divul, divide_unsigned32, quotient
    division __mspabi_remul, divide_unsigned32, remainder
    division __mspabi_divli, divide_signed32, quotient
    division __mspabi_remli, divide_signed32, remainder

// DX:AX / CX:BX unsigned: DX:AX the quotient, CX:BX the remainder. Uses SI,
// DI and BP. A divisor below 65536 takes two DIVs, the first of the
// dividend's high word, the second of the remainder and the low word. A
// larger one leaves a quotient below 65536, found a bit at a time: the
// dividend's high word is the remainder to start with, and its low word's
// bits come in one by one while the quotient's go in at the bottom of AX.
// The remainder never outgrows 32 bits: before the last bit comes in it is
// at most the dividend's top 31 bits.
    local_function divide_unsigned32
    testw %cx, %cx
    jnz 3f
    testw %bx, %bx
    jz 2f
    movw %ax, %si
    movw %dx, %ax
    xorw %dx, %dx
    divw %bx
    movw %ax, %di
    movw %si, %ax
    divw %bx
    movw %dx, %bx
    movw %di, %dx
    ret
2:  movw %ax, %bx                // by zero
    movw %dx, %cx
    movw $0xFFFF, %ax
    movw %ax, %dx
    ret
3:  movw %dx, %si                // DI:SI the remainder
    xorw %di, %di
    movw $16, %bp
4:  shlw %ax
    rclw %si
    rclw %di
    cmpw %cx, %di
    jb 6f
    ja 5f
    cmpw %bx, %si
    jb 6f
5:  subw %bx, %si
    sbbw %cx, %di
    incw %ax
6:  decw %bp
    jnz 4b
    movw %si, %bx
    movw %di, %cx
    xorw %dx, %dx
    ret

// reg_high:reg_low = -reg_high:reg_low
    .macro negate32 high, low
    negw \high
    negw \low
    sbbw $0, \high
    .endm

// DX:AX / CX:BX signed, as divide_unsigned32 returns them; a divisor of
// zero gives what divide_unsigned32 gives.
    local_function divide_signed32
    movw %cx, %bp
    orw %bx, %bp
    jz divide_unsigned32
    pushw %dx                    // the dividend's sign: the remainder's
    movw %dx, %bp
    xorw %cx, %bp
    pushw %bp                    // the quotient's sign
    testw %dx, %dx
    jns 1f
    negate32 %dx, %ax
1:  testw %cx, %cx
    jns 2f
    negate32 %cx, %bx
2:  call divide_unsigned32
    popw %bp
    testw %bp, %bp
    jns 3f
    negate32 %dx, %ax
3:  popw %bp
    testw %bp, %bp
    jns 4f
    negate32 %cx, %bx
4:  ret

// The shifts: R12:R13 in DX:AX and the count in CX while the bits move,
// whole words first. Only shifts by one are 8086 code; a count in CL would
// be taken whole by an 8086 and modulo 32 by later processors.
    .macro shift32 name, whole_word, one_bit_high, one_bit_low
    function \name
    pushw R14_HOME
    pushw R13_HOME
    pushw R12_HOME
    pushw %cx
    pushw %dx
    movw %sp, %bp
    movw 4(%bp), %ax
    movw 6(%bp), %dx
    movw 8(%bp), %cx
1:  cmpw $16, %cx
    jb 2f
    \whole_word
    subw $16, %cx
    jmp 1b
2:  jcxz 4f
3:  \one_bit_high
    \one_bit_low
    loop 3b
4:  movw %dx, %bp
    popw %dx
    popw %cx
    addw $6, %sp
    movw %ax, R12_HOME
    movw %bp, R13_HOME
    ret
    .size \name, . - \name
    .endm

    .macro word_left
    movw %ax, %dx
    xorw %ax, %ax
    .endm
    .macro word_right_logical
    movw %dx, %ax
    xorw %dx, %dx
    .endm
    .macro word_right_arithmetic
    movw %dx, %ax
    cwd
    .endm

    shift32 __mspabi_slll, word_left, "shlw %ax", "rclw %dx"
    shift32 __mspabi_srll, word_right_logical, "shrw %dx", "rcrw %ax"
    shift32 __mspabi_sral, word_right_arithmetic, "sarw %dx", "rcrw %ax"
