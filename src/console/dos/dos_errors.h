// Texts of the DOS error codes, for the system error reporter.
#pragma once

#include <cstdint>

// DOS gives no code for a write that stores fewer bytes than asked; the
// program records this one, DOS's own code for a full disk.
inline constexpr uint16_t DOS_DISK_FULL = 0x27;

// The text for a DOS error code; an unknown code reads "DOS error N".
const char* dos_error_text(uint16_t code);
