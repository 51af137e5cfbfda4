// The compiler's 16-bit helpers, as clang calls them for the 16-bit target:
//   __mspabi_mpyi  R12 = R12 * R13 (the low word, signed or not alike)
//   __mspabi_divu  R12 = R12 / R13, __mspabi_remu R12 = R12 % R13, unsigned
//   __mspabi_divi  R12 = R12 / R13, __mspabi_remi R12 = R12 % R13, signed:
//                  the quotient truncated toward zero, the remainder with
//                  the dividend's sign
// (clang shifts 16-bit values inline, by a loop where the count varies.)
//
// C++ leaves division by zero undefined; here it does not trap (the
// 8086's DIV would raise interrupt 0) and gives all ones (FFFFh, -1) as
// the quotient and the dividend as the remainder. The most negative
// number divided by -1 wraps to itself, remainder 0. Signed division
// divides the magnitudes with DIV: IDIV traps on both, and the 8086's
// IDIV also on a quotient of -32768, which later processors give.
//
// The homes are those of registers.h, whichever they are: a helper reads
// its operands from them before it changes anything, keeps every 8086
// register but AX and BP, and writes its result last.
#include "dos/runtime/function.inc"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

    function __mspabi_mpyi
    pushw %dx
    movw R12_HOME, %ax
    mulw R13_HOME
    popw %dx
    movw %ax, R12_HOME
    ret
    .size __mspabi_mpyi, . - __mspabi_mpyi

// The four divisions: the operands in AX and BP, the quotient in AX and
// the remainder in DX, whichever the entry returns.
    .macro division name, divide, result
    function \name
    pushw %cx
    pushw %dx
    movw R12_HOME, %ax
    movw R13_HOME, %bp
    call \divide
    .ifc \result,remainder
    movw %dx, %ax
    .endif
    popw %dx
    popw %cx
    movw %ax, R12_HOME
    ret
    .size \name, . - \name
    .endm

    division __mspabi_divu, divide_unsigned16, quotient
    division __mspabi_remu, divide_unsigned16, remainder
    division __mspabi_divi, divide_signed16, quotient
    division __mspabi_remi, divide_signed16, remainder

// AX / BP unsigned: AX the quotient, DX the remainder.
    local_function divide_unsigned16
    xorw %dx, %dx
    testw %bp, %bp
    jz 1f
    divw %bp
    ret
1:  movw %ax, %dx
    movw $0xFFFF, %ax
    ret

// AX / BP signed: AX the quotient, DX the remainder; uses CX.
    local_function divide_signed16
    testw %bp, %bp
    jz divide_unsigned16
    pushw %ax                    // the dividend: its sign is the remainder's
    movw %ax, %cx
    xorw %bp, %cx                // the quotient's sign
    testw %ax, %ax
    jns 1f
    negw %ax
1:  testw %bp, %bp
    jns 2f
    negw %bp
2:  xorw %dx, %dx
    divw %bp
    testw %cx, %cx
    jns 3f
    negw %ax
3:  popw %cx
    testw %cx, %cx
    jns 4f
    negw %dx
4:  ret
