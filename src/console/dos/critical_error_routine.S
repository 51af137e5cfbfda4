// The int 24h routine. DOS calls it when a disk call meets a critical error
// (a write-protected, missing or failing disk) instead of asking the
// operator "Abort, Retry, Fail?": the program never aborts in the middle of
// its disk tests, and reports the failure itself.
//
// DOS calls it with ds its own, AH bit 3 set when it offers Fail (DOS 3.0
// and later) and the error code in the low byte of DI. The routine records
// the code in the program's data and answers in AL: Fail where DOS offers
// it, so that the call returns with an error; Ignore on DOS 2.x, where DOS
// then carries on as if the call had worked, and the record is what tells
// the program that it did not (dos_files.cpp). It calls no DOS function.

#include "runtime/data_segment.inc"

    .code16
    .arch i8086
    .section .text.dos_critical_error_routine,"ax",@progbits
    .globl dos_critical_error_routine
    .type dos_critical_error_routine,@function
dos_critical_error_routine:
    pushw %ds
    pushw %bx
    load_data_segment %ds, %bx
    movw %di, %bx
    movb %bl, dos_critical_error_code
    movb $1, dos_critical_error_seen
    popw %bx
    popw %ds
    testb $0x08, %ah             // Fail offered?
    movb $3, %al                 // Fail
    jnz 1f
    movb $0, %al                 // Ignore
1:  iretw
    .size dos_critical_error_routine, . - dos_critical_error_routine
