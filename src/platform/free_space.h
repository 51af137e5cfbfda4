// A drive's free bytes as the PC's free-space service reports them, for the
// platforms whose drives count in bytes (the terminal and web ones).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The most free bytes a drive reports: the largest 32-bit signed count.
inline constexpr uint64_t LARGEST_FREE_BYTES = INT32_MAX;

// Splits a count of free bytes into SECTOR_SIZE-byte sectors and 16-bit
// clusters of a power-of-two size, rounding down, so that the product never
// exceeds the bytes given nor LARGEST_FREE_BYTES.
DriveSpace split_free_space(uint64_t bytes);
