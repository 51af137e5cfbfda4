// The real-mode service calls of interrupts.h. The C++ code is 32-bit code
// run in real mode, so the upper halves of esp and ebp must stay zero: after
// each interrupt esp's upper half is cleared again in case a service left
// something there.
//
// Record layout (DosRegs): ax 0, bx 4, cx 8, dx 12, si 16, di 20, ds 24,
// es 26, flags 28. ebp-based addresses use ss, which is the program's
// segment, so the record stays reachable while ds is the call's.

    .code16

    .macro service name, vector
    .section .text.\name,"ax",@progbits
    .globl \name
    .type \name,@function
\name:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl 24(%esp), %ebp
    pushl %ebp
    movl 4(%ebp), %ebx
    movl 8(%ebp), %ecx
    movl 12(%ebp), %edx
    movl 16(%ebp), %esi
    movl 20(%ebp), %edi
    movl 0(%ebp), %eax
    movw 26(%ebp), %es
    movw 24(%ebp), %ds
    int $\vector
    movzwl %sp, %esp
    popl %ebp
    pushfw
    movl %eax, 0(%ebp)
    movl %ebx, 4(%ebp)
    movl %ecx, 8(%ebp)
    movl %edx, 12(%ebp)
    movl %esi, 16(%ebp)
    movl %edi, 20(%ebp)
    movw %ds, 24(%ebp)
    movw %es, 26(%ebp)
    popw 28(%ebp)
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .size \name, . - \name
    .endm

    service dos_int10, 0x10
    service dos_int16, 0x16
    service dos_int21, 0x21

    .section .text.dos_program_segment,"ax",@progbits
    .globl dos_program_segment
    .type dos_program_segment,@function
dos_program_segment:
    movw %cs, %ax
    movzwl %ax, %eax
    retl
    .size dos_program_segment, . - dos_program_segment
