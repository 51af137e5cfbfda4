// What the DOS routines (start.S, interrupts.S, break_routine.S,
// critical_error_routine.S) meet in the program, for their tests
// (dos_routines_test.cpp): stand-ins for the C++ functions they call, the
// variables they set, a DosRegs record, and a call of the critical-error
// routine as DOS makes it.
#include "dos/runtime/function.inc"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

    .section .bss.routine_stand_ins,"aw",@nobits
    .globl dos_critical_error_code, dos_critical_error_seen
dos_critical_error_code:
    .byte 0
dos_critical_error_seen:
    .byte 0
    .balign 2
    .globl test_record, seen_ds, seen_es, seen_flags, start_argument
test_record:
    .space 18
seen_ds:
    .word 0
seen_es:
    .word 0
seen_flags:
    .word 0
start_argument:
    .word 0

// The start-up's C++ side: records its argument and returns 42.
    function dos_runtime_start
    movw R12_HOME, %ax
    movw %ax, start_argument
    movw $42, R12_HOME
    ret

// The break's C++ side: records DS, ES and the flags it gets, through DS,
// and changes every register and home that a C++ function may.
    function dos_break_entry
    movw %ds, seen_ds
    movw %es, seen_es
    pushfw
    popw seen_flags
    .irp home, R11_HOME, R12_HOME, R13_HOME, R14_HOME, R15_HOME
    notw \home
    .endr
    movw $0x1111, %ax
    movw $0x2222, %bp
    ret

// R12 = AX after the critical-error routine, called as DOS calls it: with
// AX = R12, DI = R13, DS = R14 and FLAGS, CS and the return offset on the
// stack.
    function raise_critical_error
    pushw %di
    pushw %ds
    pushw R12_HOME
    pushw R13_HOME
    pushw R14_HOME
    popw %ds
    popw %di
    popw %ax
    pushfw
    pushw %cs
    call dos_critical_error_routine
    popw %ds
    popw %di
    movw %ax, R12_HOME
    ret

// The start-up as DOS runs it, the program's end made a return: the test's
// handler of int 21h, 4Ch continues at start_up_exited, which gives back
// the stack and the registers of the call (any may be a home that a
// function must keep).
    function run_start_up
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    movw %sp, %cs:start_up_sp
    jmp _start
    .globl start_up_exited
start_up_exited:
    movw %cs:start_up_sp, %sp
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
    ret

    .section .data.routine_stand_ins,"aw",@progbits
start_up_sp:
    .word 0
