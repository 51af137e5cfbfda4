// The int 24h routine. DOS calls it when a disk call meets a critical error
// (a write-protected, missing or failing disk) instead of asking the
// operator "Abort, Retry, Fail?": the program never aborts in the middle of
// its disk tests, and reports the failure itself.
//
// DOS calls it on the caller's stack, over the caller's registers AX, BX,
// CX, DX, SI, DI, BP, DS, ES and its int 21h frame, with ds its own, AH bit 3
// set when it offers Fail (DOS 3.0 and later), AH bits 1-2 the area of the
// disk (11b the data area) and bit 7 clear for a disk, and the error code in
// the low byte of DI. The routine records the code in the program's data
// (dos_files.cpp tells the call failed by it) and answers:
// - Fail where DOS offers it: the call returns with an error;
// - on DOS 2.x, which has no Fail, Ignore for the data area: DOS goes on as
//   if the transfer had worked, which harms nothing but the data;
// - on DOS 2.x elsewhere (the DOS area, the FAT, a directory, or no disk at
//   all), where Ignore would let DOS go on from a buffer it never read, it
//   returns straight to the program instead: it drops DOS's return and the
//   caller's AX, takes back the caller's BX to ES and returns through the
//   caller's int 21h frame with the carry set and AX the DOS error code of
//   the critical error (13h plus the code). The call fails; the program's
//   next call above 0Ch puts DOS right;
// - except when the call is 4Ch, where DOS closes the program's files at
//   its end and there is no program left to return to: Ignore, which lets
//   the program end with its code.
// It calls no DOS function.

#include "dos/runtime/data_segment.inc"
#include "dos/runtime/dos_services.h"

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
    jz 1f
    movb $3, %al                 // Fail
    iretw
1:  movb %ah, %al
    andb $0x86, %al
    cmpb $0x06, %al              // a disk's data area?
    je 2f
    pushw %bp
    movw %sp, %bp
    cmpb $DOS_EXIT, 9(%bp)       // the caller's AH, above bp and DOS's return
    popw %bp
    jne return_to_program
2:  movb $0, %al                 // Ignore
    iretw
return_to_program:
    movw %di, %ax
    xorb %ah, %ah
    addw $FIRST_CRITICAL_ERROR, %ax // the DOS error code of the critical error
    addw $8, %sp                 // DOS's return and flags, the caller's AX
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %bp
    popw %ds
    popw %es
    pushw %bp
    movw %sp, %bp
    orb $1, 6(%bp)               // the carry in the caller's flags
    popw %bp
    iretw
    .size dos_critical_error_routine, . - dos_critical_error_routine
