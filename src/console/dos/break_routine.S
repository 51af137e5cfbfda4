// The int 23h routine. DOS calls it on the program's stack when it notices
// a Ctrl-C or Ctrl-Break; it hands the break to dos_break_entry and returns
// with IRET, which tells DOS to resume the interrupted call. The C++ code
// needs ds and es set to the program's data segment and the upper half of
// esp clear; the full esp is kept in ebp, which the callee preserves.

#include "runtime/data_segment.inc"

    .code16
    .section .text.dos_break_routine,"ax",@progbits
    .globl dos_break_routine
    .type dos_break_routine,@function
dos_break_routine:
    pushal
    pushw %ds
    pushw %es
    movl %esp, %ebp
    movzwl %sp, %esp
    load_data_segment %ds, %ax
    movw %ax, %es
    cld
    calll dos_break_entry
    movl %ebp, %esp
    popw %es
    popw %ds
    popal
    iretw
    .size dos_break_routine, . - dos_break_routine
