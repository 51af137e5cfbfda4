/* QUORVALE.EXE in the small memory model: code in one segment, and
   constants, data, BSS, stack and heap in a second one that follows it, so
   that each has its own 64 KB. The file is the MZ header, the code and the
   data image; the header, written here, asks DOS for the BSS and the stack
   beyond the image and sets SS:SP to the top of the stack. The image needs
   no fix-ups: the start-up takes the data segment from SS.

   Offsets in the ELF file are offsets in their segment; the load addresses
   (AT) are positions in the .EXE. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

HEADER_BYTES = 32;          /* the 28 bytes of the MZ header, to a paragraph */
/* The deepest stack of a disk pass, measured in the test suite's emulated
   PC, is 8,300 bytes (the sieve's 8 KB of flags lie on it), 8,556 with the
   256 bytes that the PC's timer interrupt writes below SP, as the BIOS's
   IRQ 0 and resident programs do. The stack keeps at least 2 KB below
   that, for a deeper handler of a resident program or a later BIOS, above
   the registers' memory homes that lie under its bottom; the disk pass of
   the PC's tests checks it. */
STACK_BYTES = 11264;
FREE_ROOM = 4096;           /* room each segment must keep for later growth */

SECTIONS
{
    .header 0 : AT(0) {
        SHORT(0x5A4D)                           /* "MZ" */
        SHORT(__file_bytes % 512)               /* bytes in the last page */
        SHORT((__file_bytes + 511) / 512)       /* 512-byte pages */
        SHORT(0)                                /* no fix-ups */
        SHORT(HEADER_BYTES / 16)                /* header paragraphs */
        SHORT(__extra_paragraphs)               /* least memory beyond the image */
        SHORT(0xFFFF)                           /* most: all there is */
        SHORT(__data_paragraph)                 /* SS, from the image's start */
        SHORT(__stack_top)                      /* SP */
        SHORT(0)                                /* checksum, unused */
        SHORT(_start)                           /* IP */
        SHORT(0)                                /* CS */
        SHORT(0x1C)                             /* fix-up table, empty */
        SHORT(0)                                /* not an overlay */
        . = HEADER_BYTES;
    }

    .text 0 : AT(HEADER_BYTES) {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    __code_bytes = SIZEOF(.text);
    /* The data segment's paragraph, counted from the code segment's. */
    __data_paragraph = (__code_bytes + 15) / 16;

    /* Offset 0 of the data segment is no object's address, so that a null
       pointer points at nothing. */
    .rodata 16 : AT(HEADER_BYTES + __data_paragraph * 16 + 16) {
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
    __image_end = .;
    __file_bytes = LOADADDR(.data) + SIZEOF(.data);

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
    /* The heap runs from here to the end of the segment or of the memory
       DOS gave, whichever comes first; the disk buffer is its one block. */
    __heap_start = .;
    __extra_paragraphs = (__stack_top - __image_end + 15) / 16;
    /* The paragraphs of the data segment that the stack needs. */
    __stack_paragraphs = (__stack_top + 15) / 16;

    /DISCARD/ : {
        *(.comment)
        *(.note .note.*)
        *(.eh_frame .eh_frame_hdr)
    }

    ASSERT(__code_bytes + FREE_ROOM <= 0x10000,
           "the code segment keeps less than FREE_ROOM bytes free")
    /* __disk_buffer_bytes is BUFFER_BYTES of platform/disk_buffer.h, which
       the DOS platform hands to the link (dos_files.cpp). */
    ASSERT(__heap_start + __disk_buffer_bytes + FREE_ROOM <= 0x10000,
           "the data segment keeps less than FREE_ROOM bytes free beside the disk buffer")
}
