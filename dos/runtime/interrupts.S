// The real-mode service calls of interrupts.h. Each entry point gives the
// common body the address of its own "int n; ret" in cx; the body loads the
// registers from the record (eax: the build passes arguments in registers),
// calls that, and stores them back.
//
// The C++ code is 32-bit code run in real mode, so the upper half of esp
// must stay zero: after each interrupt it is cleared again in case a
// service left something there. ebp-based addresses use ss, the program's
// data segment, so the record stays reachable while ds is the call's.

#include "dos_regs_layout.h"

    .code16

    .macro service name, vector
    .section .text.\name,"ax",@progbits
    .globl \name
    .type \name,@function
\name:
    movw $1f, %cx
    jmp call_service
1:  int $\vector
    retw
    .size \name, . - \name
    .endm

    service dos_int10, 0x10
    service dos_int16, 0x16
    service dos_int21, 0x21

    .section .text.call_service,"ax",@progbits
call_service:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl %eax, %ebp              // the record
    pushl %ebp
    pushw %cx                    // the interrupt stub
    movw DOS_REGS_BX(%ebp), %bx
    movw DOS_REGS_CX(%ebp), %cx
    movw DOS_REGS_DX(%ebp), %dx
    movw DOS_REGS_SI(%ebp), %si
    movw DOS_REGS_DI(%ebp), %di
    movw DOS_REGS_ES(%ebp), %es
    movw DOS_REGS_AX(%ebp), %ax
    movw DOS_REGS_DS(%ebp), %ds
    movw %sp, %bp
    callw *%ss:(%bp)
    movzwl %sp, %esp
    popw %bp                     // the stub's address
    popl %ebp
    pushfw
    movw %ax, DOS_REGS_AX(%ebp)
    movw %bx, DOS_REGS_BX(%ebp)
    movw %cx, DOS_REGS_CX(%ebp)
    movw %dx, DOS_REGS_DX(%ebp)
    movw %si, DOS_REGS_SI(%ebp)
    movw %di, DOS_REGS_DI(%ebp)
    movw %ds, DOS_REGS_DS(%ebp)
    movw %es, DOS_REGS_ES(%ebp)
    popw DOS_REGS_FLAGS(%ebp)
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    .section .text.dos_code_segment,"ax",@progbits
    .globl dos_code_segment
    .type dos_code_segment,@function
dos_code_segment:
    movw %cs, %ax
    movzwl %ax, %eax
    retl
    .size dos_code_segment, . - dos_code_segment

// The data segment follows the code in the image (exe.ld), so it is found
// from cs alone; the break and critical-error routines find it the same
// way (data_segment.inc), whatever ds and ss hold when they are called.
    .section .text.dos_data_segment,"ax",@progbits
    .globl dos_data_segment
    .type dos_data_segment,@function
dos_data_segment:
    movw %cs, %ax
    addw $__data_paragraph, %ax
    movzwl %ax, %eax
    retl
    .size dos_data_segment, . - dos_data_segment
