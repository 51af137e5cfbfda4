/* A .COM: one segment, loaded at offset 100h after the PSP. The file holds
   code, constants and initialised data; the BSS, the heap and the stack
   follow it in the segment. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __heap_start = ALIGN(16);
    /DISCARD/ : {
        *(.comment)
        *(.note .note.*)
        *(.eh_frame .eh_frame_hdr)
    }
    ASSERT(__heap_start < 0x10000, "the program does not fit one segment")
    /* The disk buffer (BUFFER_BYTES of disk/test_file.h) and the stack's
       reserve (STACK_RESERVE of runtime_start.cpp) must fit between the
       program and the top of the segment, where DOS puts the stack: a build
       that leaves less would end every disk run with "No memory for disk
       buffer". */
    ASSERT(__heap_start + 32256 + 10240 <= 0xFFFE,
           "no room left in the segment for the disk buffer and the stack")
}
