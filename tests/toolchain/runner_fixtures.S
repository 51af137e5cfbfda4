// Small functions for the runner's own tests (runner_test.cpp): some that
// show where the arguments arrived, and some that break the convention or
// the machine in one way each, which the runner must report.
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

    .macro function name
    .section .text.\name,"ax",@progbits
    .globl \name
    .type \name,@function
\name:
    .endm

// R12 = a home; R12 = the word at 2n(SP) at entry.
    .macro give_home name, home
    function \name
    movw \home, %ax
    movw %ax, R12_HOME
    ret
    .endm
    give_home give_r8, R8_HOME
    give_home give_r11, R11_HOME
    give_home give_r13, R13_HOME
    give_home give_r14, R14_HOME
    give_home give_r15, R15_HOME

    .macro give_stack_word n
    function give_stack_word_\n
    movw %sp, %bp
    movw 2*\n(%bp), %ax
    movw %ax, R12_HOME
    ret
    .endm
    give_stack_word 1
    give_stack_word 2
    give_stack_word 3

// R12-R15 = R12-R15 + 1 as a 64-bit number, so that a result of each width
// has every word of its own.
    function increment64
    addw $1, R12_HOME
    adcw $0, R13_HOME
    adcw $0, R14_HOME
    adcw $0, R15_HOME
    ret

    function change_r4
    incw R4_HOME
    ret

    function change_r10
    incw R10_HOME
    ret

    function leave_direction_set
    std
    ret

    function pop_its_arguments
    ret $2

    function change_ds
    pushw %cs
    popw %ax
    incw %ax
    movw %ax, %ds
    ret

    function divide_by_zero
    xorw %ax, %ax
    xorw %dx, %dx
    divw %ax
    ret

    function raise_int_21h
    movb $0x30, %ah
    int $0x21
    movw %ax, R12_HOME
    ret

    function read_beyond_the_segment
    movw %ds, %ax
    addw $0x1000, %ax
    movw %ax, %es
    movw %es:0, %ax
    ret

    function loop_forever
1:  jmp 1b

// An interrupt routine that keeps everything, and one that loses BP.
    function keep_everything
    iret

    function lose_bp
    incw %bp
    iret

    function toggle_the_carry
    pushw %bp
    movw %sp, %bp
    xorw $1, 6(%bp)              // the flags that IRET takes
    popw %bp
    iret
