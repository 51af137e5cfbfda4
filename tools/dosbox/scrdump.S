// SCRDUMP [FILE]: writes the text page as it stands to FILE (SCREEN.BIN when
// no name is given): the 4000 bytes of page 0 (character and attribute of
// each of the 80x25 cells, row by row), then three bytes: the video mode, the
// cursor row and the cursor column. Exit code 0, or 1 when the file cannot be
// written. It writes nothing to the screen, so that the page stays as the
// program before it left it.
    .code16
    .text
    .globl _start
_start:
    cld
    call read_video_state
    call take_file_name
    mov $0x3c, %ah // create, or truncate, a normal file
    xor %cx, %cx
    int $0x21
    jc failed
    mov %ax, handle
    call write_page
    jc failed
    mov $info, %dx // mode and cursor
    mov $3, %cx
    call write_block
    jc failed
    mov handle, %bx
    mov $0x3e, %ah
    int $0x21
    mov $0x4c00, %ax
    int $0x21
failed:
    mov $0x4c01, %ax
    int $0x21

// The mode decides the text buffer: B000h for the monochrome mode 7, else
// B800h.
read_video_state:
    mov $0x0f, %ah
    int $0x10
    mov %al, info
    mov $0x03, %ah
    xor %bh, %bh
    int $0x10
    mov %dh, info + 1
    mov %dl, info + 2
    movw $0xb800, video_segment
    cmpb $7, info
    jne 1f
    movw $0xb000, video_segment
1:  ret

// DX = the first word of the command tail, NUL-terminated in place, or the
// default name.
take_file_name:
    mov 0x80, %bl
    xor %bh, %bh
    movb $0, 0x81(%bx) // over the CR that ends the tail
    mov $0x81, %si
1:  lodsb
    cmp $' ', %al
    je 1b
    cmp $'\t', %al
    je 1b
    dec %si
    mov $default_name, %dx
    test %al, %al
    jz 3f
    mov %si, %dx
2:  cmpb $' ', (%si)
    jbe 4f
    inc %si
    jmp 2b
4:  movb $0, (%si)
3:  ret

write_page:
    push %ds
    mov video_segment, %ax
    mov %ax, %ds
    xor %dx, %dx
    mov $4000, %cx
    call write_block
    pop %ds
    ret

// Writes CX bytes from DS:DX to the file; carry set unless all were written.
write_block:
    mov %cs:handle, %bx
    push %cx
    mov $0x40, %ah
    int $0x21
    pop %cx
    jc 1f
    cmp %cx, %ax
    je 1f
    stc
1:  ret

default_name: .asciz "SCREEN.BIN"
handle: .word 0
video_segment: .word 0
info: .byte 0, 0, 0
