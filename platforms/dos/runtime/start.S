// Start-up of the .EXE (exe.ld). DOS enters here with CS the code segment,
// SS:SP the top of the stack in the data segment, and DS and ES the
// program's PSP, whose word at offset 2 is the segment where the memory it
// gave ends.
//
// The memory check runs before anything is pushed: the stack may lie
// beyond the memory DOS gave, and a machine without the memory gets the
// message instead of a crash. The DOS version is asked next (function 30h,
// which DOS 1.x answers with AL = 0 as it answers every function it has
// not), before any function of DOS 2.0: DOS 1.x gets its message through
// function 09h and the end through int 20h. Like all of the program this is 8086 code,
// which every PC from the 8088 on runs, so there is no processor check.
#include "dos/runtime/dos_services.h"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
    movw %ss, %ax
    addw $__stack_paragraphs, %ax
    jc no_memory
    cmpw %ds:2, %ax
    ja no_memory
    call check_dos_version

    movw %ds:2, %bp              // the end of the memory, for the heap
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %bp, R12_HOME           // the argument, in its home
    call dos_runtime_start
    movw R12_HOME, %ax           // the exit code
    movb $DOS_EXIT, %ah
    int $DOS_SERVICES

// The stack does not fit: the command tail in the second half of the PSP,
// which the program does not read, holds the few words that printing the
// message takes. The text stays in the code segment, which the check can
// reach before the data segment is known to be there.
no_memory:
    movw %ds, %ax
    movw %ax, %ss
    movw $0x100, %sp
    call check_dos_version
    pushw %cs
    popw %ds
    movb $DOS_WRITE, %ah
    movw $ERROR_HANDLE, %bx
    movw $no_memory_text_end - no_memory_text, %cx
    movw $no_memory_text, %dx
    int $DOS_SERVICES
    movw $((DOS_EXIT << 8) | 1), %ax // code 1
    int $DOS_SERVICES

// Returns on DOS 2.0 and later; ES is the PSP, whose offset 0 holds the
// int 20h that ends the program on DOS 1.x (CS must be the PSP's there).
check_dos_version:
    movb $DOS_VERSION, %ah
    int $DOS_SERVICES
    cmpb $2, %al
    jb dos_1
    ret
dos_1:
    pushw %cs
    popw %ds
    movw $dos_1_text, %dx
    movb $DOS_PRINT_TEXT, %ah
    int $DOS_SERVICES
    pushw %es
    xorw %ax, %ax
    pushw %ax
    lretw

no_memory_text:
    .ascii "Not enough memory for Quorvalen.\r\n"
no_memory_text_end:
dos_1_text:
    .ascii "Quorvalen needs DOS 2.0 or later.\r\n$"
dos_1_text_end:
