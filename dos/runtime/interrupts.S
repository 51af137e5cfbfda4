// The real-mode service calls of interrupts.h. Each entry point gives the
// common body the address of its own "int n; ret" in cx; the body loads the
// registers from the record (eax: the build passes arguments in registers),
// calls that, and stores them back.
//
// The C++ code is 32-bit code run in real mode, so the upper half of esp
// must stay zero: after each interrupt it is cleared again in case a
// service left something there. ebp-based addresses use ss, the program's
// segment, so the record stays reachable while ds is the call's.
//
// Record layout (DosRegs): ax 0, bx 2, cx 4, dx 6, si 8, di 10, ds 12,
// es 14, flags 16.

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
    movw 2(%ebp), %bx
    movw 4(%ebp), %cx
    movw 6(%ebp), %dx
    movw 8(%ebp), %si
    movw 10(%ebp), %di
    movw 14(%ebp), %es
    movw 0(%ebp), %ax
    movw 12(%ebp), %ds
    movw %sp, %bp
    callw *%ss:(%bp)
    movzwl %sp, %esp
    popw %bp                     // the stub's address
    popl %ebp
    pushfw
    movw %ax, 0(%ebp)
    movw %bx, 2(%ebp)
    movw %cx, 4(%ebp)
    movw %dx, 6(%ebp)
    movw %si, 8(%ebp)
    movw %di, 10(%ebp)
    movw %ds, 12(%ebp)
    movw %es, 14(%ebp)
    popw 16(%ebp)
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    .section .text.dos_program_segment,"ax",@progbits
    .globl dos_program_segment
    .type dos_program_segment,@function
dos_program_segment:
    movw %cs, %ax
    movzwl %ax, %eax
    retl
    .size dos_program_segment, . - dos_program_segment
