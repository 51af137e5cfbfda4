// The numbers of the DOS and BIOS services that the program calls: the
// interrupts, the functions that go in AH, the subfunctions that go in AL,
// the standard handles and the first DOS error code of a critical error.
// They are preprocessor names, like dos_regs_layout.h's, because the
// assembly (start.S, the DOS platform's int 23h and int 24h routines) calls
// some of the same services as the C++ code.
#pragma once

// Interrupts and the vectors that the program points at its own routines.
#define BIOS_VIDEO 0x10
#define BIOS_KEYBOARD 0x16
#define DOS_SERVICES 0x21
#define DOS_BREAK_VECTOR 0x23
#define DOS_CRITICAL_ERROR_VECTOR 0x24

// BIOS video services (int 10h), in AH.
#define VIDEO_SET_MODE 0x00
#define VIDEO_SET_CURSOR 0x02
#define VIDEO_GET_CURSOR 0x03
#define VIDEO_SET_PAGE 0x05
#define VIDEO_SCROLL_UP 0x06
#define VIDEO_SCROLL_DOWN 0x07
#define VIDEO_READ_CHAR 0x08 // and its attribute, at the cursor
#define VIDEO_WRITE_CHAR_ATTR 0x09
#define VIDEO_TELETYPE 0x0E
#define VIDEO_GET_MODE 0x0F

// BIOS keyboard services (int 16h), in AH.
#define KEYBOARD_READ 0x00
#define KEYBOARD_PEEK 0x01 // the waiting key, left in the buffer

// DOS services (int 21h), in AH.
#define DOS_DISPLAY_OUTPUT 0x02
#define DOS_DIRECT_CONSOLE 0x06
#define DOS_INPUT_NO_ECHO 0x08
#define DOS_PRINT_TEXT 0x09 // a text ended by "$"
#define DOS_BUFFERED_INPUT 0x0A
#define DOS_INPUT_STATUS 0x0B
#define DOS_SET_VECTOR 0x25
#define DOS_GET_DATE 0x2A
#define DOS_GET_TIME 0x2C
#define DOS_SET_VERIFY 0x2E
#define DOS_VERSION 0x30
#define DOS_BREAK_CHECKING 0x33
#define DOS_FREE_SPACE 0x36
#define DOS_CREATE 0x3C
#define DOS_OPEN 0x3D
#define DOS_CLOSE 0x3E
#define DOS_READ 0x3F
#define DOS_WRITE 0x40
#define DOS_DELETE 0x41
#define DOS_SEEK 0x42
#define DOS_IOCTL 0x44
#define DOS_EXIT 0x4C

// Subfunctions, in AL.
#define BREAK_CHECKING_SET 0x01 // function 33h: switch it as DL says
#define SEEK_FROM_START 0x00    // function 42h
#define IOCTL_DEVICE_WORD 0x00  // function 44h: the handle's device word in DX

// The handles that every program starts with.
#define INPUT_HANDLE 0
#define OUTPUT_HANDLE 1
#define ERROR_HANDLE 2

// The DOS error code of critical error 0 (write protected); the others
// follow it in order.
#define FIRST_CRITICAL_ERROR 0x13
