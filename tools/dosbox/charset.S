// CHARSET: the calibration screen from which the emulator check learns how
// the emulator draws text. Page 0 is cleared to blanks in attribute 07h; rows
// 0 to 3 then hold the 256 character codes in order, 64 a row from column 0,
// in attribute 07h; rows 5 and 6 hold the attributes 00h to 7Fh, 64 a row, on
// the left half block (DDh), which shows the foreground colour in its left
// half and the background colour in its right half. The cursor is parked on
// the blank cell at row 8, column 0, so that its shape can be seen. Once the
// page is drawn, the file CHARSET.RDY is created in the current directory;
// then the program waits for a key and ends with code 0.
    .code16
    .text
    .globl _start
_start:
    cld
    mov $0x0f, %ah
    int $0x10
    mov $0xb800, %dx
    cmp $7, %al
    jne 1f
    mov $0xb000, %dx
1:  mov %dx, %es
    call clear_page
    call draw_codes
    call draw_attributes
    mov $0x02, %ah // cursor to row 8, column 0 of page 0
    xor %bh, %bh
    mov $0x0800, %dx
    int $0x10
    call signal_ready
    mov $0x08, %ah // wait for a key
    int $0x21
    mov $0x4c00, %ax
    int $0x21

clear_page:
    xor %di, %di
    mov $0x0720, %ax
    mov $2000, %cx
    rep stosw
    ret

// Codes 0 to 255 in attribute 07h: code c at row c / 64, column c % 64.
draw_codes:
    xor %bx, %bx
1:  mov %bl, %al
    mov $0x07, %ah
    mov $0, %dl
    call put_cell
    inc %bx
    cmp $256, %bx
    jb 1b
    ret

// Attributes 0 to 127 on DDh: attribute a at row 5 + a / 64, column a % 64.
draw_attributes:
    xor %bx, %bx
1:  mov $0xdd, %al
    mov %bl, %ah
    mov $5, %dl
    call put_cell
    inc %bx
    cmp $128, %bx
    jb 1b
    ret

// Stores AX (character, attribute) in the cell of index BX (0 to 255) of a
// block of 64-cell rows that starts at row DL.
put_cell:
    push %ax
    mov %bx, %ax
    mov $6, %cl
    shr %cl, %ax // row within the block
    add %dl, %al
    mov $160, %cl
    mul %cl // AX = row * 160
    mov %ax, %di
    mov %bx, %ax
    and $63, %ax
    shl $1, %ax
    add %ax, %di
    pop %ax
    stosw
    ret

signal_ready:
    mov $0x3c, %ah
    xor %cx, %cx
    mov $ready_name, %dx
    int $0x21
    jc 1f
    mov %ax, %bx
    mov $0x3e, %ah
    int $0x21
1:  ret

ready_name: .asciz "CHARSET.RDY"
