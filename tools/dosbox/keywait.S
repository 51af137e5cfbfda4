// KEYWAIT: waits for one key, without echo, and ends with code 0. It writes
// nothing, so that the screen stays as the program before it left it while
// the emulator check looks at the window.
    .code16
    .text
    .globl _start
_start:
    mov $0x08, %ah
    int $0x21
    mov $0x4c00, %ax
    int $0x21
