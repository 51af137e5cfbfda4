/* A DOS .COM program: one flat segment whose image is loaded at offset 100h,
   after the program segment prefix. */
ENTRY(_start)
SECTIONS {
    . = 0x100;
    .text : { *(.text*) *(.rodata*) *(.data*) }
    .bss (NOLOAD) : { *(.bss*) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
