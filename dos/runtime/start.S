// Start-up of the .COM. DOS loads the file at offset 100h of one segment,
// with cs, ds, es and ss all that segment and sp at its top, and jumps to
// its first byte.
//
// The checks for a 386 and an x87 come first and use 8086 instructions
// only, so that an older machine gets the message instead of a crash.

    .code16
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
    // An 8086 or 80186 keeps flags 12-15 set; a 286 in real mode keeps
    // them clear. DOS's own flags are put back after each try.
    pushfw
    popw %bx
    xorw %ax, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %bx
    popfw
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je unsuitable
    movw $0xF000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %bx
    popfw
    testw $0xF000, %ax
    jz unsuitable

    // Without an x87 fnstsw stores nothing, and the marker stays.
    fninit
    pushw $0x5A5A
    movw %sp, %bp
    fnstsw (%bp)
    popw %ax
    testb %al, %al
    jnz unsuitable
    // Round to double precision, as the host build's arithmetic does.
    fldcw double_precision

    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    movzwl %sp, %esp
    xorl %ebp, %ebp
    movl %esp, %eax              // the stack's top, in a register like every argument
    calll dos_runtime_start
    movb $0x4C, %ah
    int $0x21

unsuitable:
    movb $0x40, %ah
    movw $2, %bx
    movw $unsuitable_text_end - unsuitable_text, %cx
    movw $unsuitable_text, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21

    .section .rodata.start,"a",@progbits
double_precision:
    .word 0x027F
unsuitable_text:
    .ascii "Quorvalen needs a 386 or later with a math coprocessor.\r\n"
unsuitable_text_end:
