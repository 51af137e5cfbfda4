// Texts of the DOS error codes, for the system error reporter.
#pragma once

#include <cstdint>

// DOS gives no code for a write that stores fewer bytes than asked; the
// program records this one, DOS's own code for a full disk.
inline constexpr uint16_t DOS_DISK_FULL = 0x27;

// The DOS error code of a critical error that int 24h was told: 13h for
// code 0 (write protected) up to 1Fh for code 0Ch (general failure), which
// also stands for any code beyond it.
uint16_t dos_critical_error(uint8_t critical_code);

// The text for a DOS error code; an unknown code reads "DOS error N".
const char* dos_error_text(uint16_t code);
