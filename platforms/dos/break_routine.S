// The int 23h routine. DOS calls it on the program's stack when it notices
// a Ctrl-C or Ctrl-Break; it hands the break to dos_break_entry and returns
// with IRET, which tells DOS to resume the interrupted call. That call may
// be anywhere in the program, so the routine keeps every 8086 register and
// the homes of the registers that a call may change (R11-R15 of
// registers.h; R4-R10 the callee keeps). A home that is an 8086 register
// is pushed twice, which costs a word and keeps the routine right for any
// homes. The C++ code needs DS and ES set to the program's data segment and
// the direction flag clear.
#include "dos/runtime/data_segment.inc"
#include "dos/runtime/function.inc"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

    function dos_break_routine
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    pushw %bp
    pushw %ds
    pushw %es
    load_data_segment %ds, %ax
    movw %ax, %es
    pushw R11_HOME
    pushw R12_HOME
    pushw R13_HOME
    pushw R14_HOME
    pushw R15_HOME
    cld
    call dos_break_entry
    popw R15_HOME
    popw R14_HOME
    popw R13_HOME
    popw R12_HOME
    popw R11_HOME
    popw %es
    popw %ds
    popw %bp
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
    popw %ax
    iretw
    .size dos_break_routine, . - dos_break_routine
