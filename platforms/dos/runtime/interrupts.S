// The real-mode service calls of interrupts.h, each taking its DosRegs
// record's address in R12 (registers.h). Every entry point calls the
// common body from just before its own "int n; ret", so that the body
// finds that stub as its return address: the body loads the registers from
// the record, calls the stub, and stores the registers and flags back.
//
// The body keeps every register but AX and BP, so that it holds for any
// homes of registers.h, and it reaches the record through BP, whose
// addresses lie in SS, the program's data segment, while DS is the call's.
// A service may leave the direction flag set; the body clears it again.
#include "dos/runtime/dos_regs_layout.h"
#include "dos/runtime/dos_services.h"
#include "dos/runtime/function.inc"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

    .macro service name, vector
    function \name
    call call_service
    int $\vector
    ret
    .size \name, . - \name
    .endm

    service dos_int10, BIOS_VIDEO
    service dos_int16, BIOS_KEYBOARD
    service dos_int21, DOS_SERVICES

    local_function call_service
    popw %ax                     // the entry's "int n; ret"
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    pushw %ds
    pushw %es
    movw R12_HOME, %bp           // the record, kept on the stack too
    pushw %bp
    pushw %ax
    movw DOS_REGS_BX(%bp), %bx
    movw DOS_REGS_CX(%bp), %cx
    movw DOS_REGS_DX(%bp), %dx
    movw DOS_REGS_SI(%bp), %si
    movw DOS_REGS_DI(%bp), %di
    movw DOS_REGS_ES(%bp), %es
    movw DOS_REGS_AX(%bp), %ax
    movw DOS_REGS_DS(%bp), %ds
    movw %sp, %bp
    call *(%bp)
    cld
    popw %bp                     // the stub's address
    popw %bp                     // the record
    pushfw
    movw %ax, DOS_REGS_AX(%bp)
    movw %bx, DOS_REGS_BX(%bp)
    movw %cx, DOS_REGS_CX(%bp)
    movw %dx, DOS_REGS_DX(%bp)
    movw %si, DOS_REGS_SI(%bp)
    movw %di, DOS_REGS_DI(%bp)
    movw %ds, DOS_REGS_DS(%bp)
    movw %es, DOS_REGS_ES(%bp)
    popw DOS_REGS_FLAGS(%bp)
    popw %es
    popw %ds
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
    ret

    function dos_code_segment
    movw %cs, R12_HOME
    ret
    .size dos_code_segment, . - dos_code_segment

// The data segment follows the code in the image (exe.ld), so it is found
// from CS alone; the break and critical-error routines find it the same
// way (data_segment.inc), whatever DS and SS hold when they are called.
    function dos_data_segment
    movw %cs, %ax
    addw $__data_paragraph, %ax
    movw %ax, R12_HOME
    ret
    .size dos_data_segment, . - dos_data_segment
