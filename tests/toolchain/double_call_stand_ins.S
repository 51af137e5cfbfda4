// Stand-ins for the C++ functions that double_calls.S calls: ordinary
// functions of two 64-bit arguments (the first in R12-R15, the second at
// 2(SP)) that return first - second + k in R12-R15, a k of their own, so
// that the test sees which function ran and which argument came where.
#include "dos/runtime/function.inc"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

    .macro stand_in name, k
    function \name
    movw %sp, %bp
    movw R12_HOME, %ax
    subw 2(%bp), %ax
    movw %ax, R12_HOME
    movw R13_HOME, %ax
    sbbw 4(%bp), %ax
    movw %ax, R13_HOME
    movw R14_HOME, %ax
    sbbw 6(%bp), %ax
    movw %ax, R14_HOME
    movw R15_HOME, %ax
    sbbw 8(%bp), %ax
    movw %ax, R15_HOME
    addw $\k, R12_HOME
    adcw $0, R13_HOME
    adcw $0, R14_HOME
    adcw $0, R15_HOME
    ret
    .endm

    stand_in dos_double_add, 1
    stand_in dos_double_subtract, 2
    stand_in dos_double_multiply, 3
    stand_in dos_double_divide, 4
    stand_in dos_double_compare, 5
