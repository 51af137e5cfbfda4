// The disk buffer's size: BUFFER_SECTORS sectors of the PC's SECTOR_SIZE
// bytes. The buffer is the one block of memory that the program takes from
// the platform (FilesPart::allocate): the disk subsystem fills it and moves
// it, and the DOS platform keeps room for it in the data segment.
#pragma once

#include <cstdint>

inline constexpr int32_t SECTOR_SIZE = 512;
inline constexpr int32_t BUFFER_SECTORS = 63;
inline constexpr int32_t BUFFER_BYTES = BUFFER_SECTORS * SECTOR_SIZE; // 32,256
