/* The tests' snippets of 16-bit code (runner.h): code, data and stack in
   one segment, which the runner loads at SNIPPET_SEGMENT with CS = DS = ES
   = SS. Offset 0 is no object's address; every call the runner makes
   returns to the HLT at __snippet_stop, where the run ends. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(__snippet_stop)

STACK_BYTES = 4096;

SECTIONS
{
    .stop 0x10 : {
        __snippet_stop = .;
        BYTE(0xF4)
    }
    .text 0x100 : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    .stack (NOLOAD) : ALIGN(16) {
        __stack_bottom = .;
        . += STACK_BYTES;
        __stack_top = .;
    }
    /* The data segment is the code segment, and the start-up's memory check
       counts the stack's paragraphs from it. */
    __data_paragraph = 0;
    __stack_paragraphs = (__stack_top + 15) / 16;

    /DISCARD/ : { *(.note .note.*) *(.comment) }
}
