// The disk benchmark's test file: its transfer buffer of data patterns, its
// creation, positioning by sector, whole-sector writes and verified reads,
// its removal, and the generator that picks sectors for random reads.
//
// Every failure in here is fatal: the operation reports on the error stream,
// removes the test file and ends the program, so a caller never sees a
// failed transfer.
#pragma once

#include <cstdint>

#include "platform/disk_buffer.h"

inline constexpr int32_t TEST_FILE_SECTORS = 4000;
inline constexpr int TEST_FILE_NAME_MAX = 80;

// One fill byte per buffer sector: worst-case bit patterns for the medium.
inline constexpr uint8_t pattern_table[BUFFER_SECTORS] = {
    0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, // one bit set
    0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F, // one bit clear
    0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0,       // two adjacent bits set
    0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F,       // two adjacent bits clear
    0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0,             // three adjacent bits set
    0xF8, 0xF1, 0xE3, 0xC7, 0x8F, 0x1F,             // three adjacent bits clear
    0x0F, 0x1E, 0x3C, 0x78, 0xF0,                   // four adjacent bits set
    0x05, 0x0A, 0x15, 0x2A, 0x55, 0xAA,             // alternating bits
    0xFA, 0xF5, 0xEA, 0xD5,                         // their complements
    0x19, 0x33, 0x66, 0xCD,                         // shifted with bits in
    0x00, 0xFF,                                     // all clear, all set
};

// Transfer buffer of BUFFER_SECTORS sectors; null whenever no file is open.
// Buffer sector i holds 512 copies of pattern_table[i].
extern uint8_t* disk_buffer;
extern int16_t test_file_handle; // NO_FILE when none is open
extern char test_file_name[TEST_FILE_NAME_MAX + 1];
// Sector at which the next transfer starts. The passes set and advance it.
extern int32_t current_sector;
extern int32_t file_sectors;
// State of next_random; it carries over from one benchmark run to the next.
extern uint32_t random_seed;

// Allocates and fills the buffer, then opens the file of that name (at most
// 80 characters of it), or creates it when it cannot be opened. An existing
// file is reused as it is, never shortened.
void d_create(const char* name, int32_t sectors);
// Positions the file at current_sector.
void pos();
void rewind_test_file();
// Write or read count sectors (1 to 63) at the file position; a pending
// termination makes them return at once without a transfer. dr verifies
// what it read against current_sector's pattern.
void dw(uint8_t* buffer, int16_t count);
void dr(uint8_t* buffer, int16_t count);
// Closes and deletes the file and frees the buffer; does nothing when
// neither exists.
void remove_test_file();
// The next value, 0 to 32,767, of a 32-bit linear congruential generator.
int16_t next_random();
// No buffer, no file, sector 0 and the generator's first seed, as a fresh
// run starts; nothing is freed or closed. For a process that runs the
// program more than once (the tests).
void reset_test_file();
