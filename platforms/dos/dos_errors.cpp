#include "dos/dos_errors.h"

#include <cstdio>

#include "dos/runtime/dos_services.h"

namespace {

struct ErrorText {
    uint16_t code;
    const char* text;
};

// The codes that the file and drive services of this program can give,
// with the critical errors that its int 24h routine records (13h to 1Fh);
// 53h is what DOS itself says after a critical error was failed. The full
// disk reads as on the other builds.
constexpr ErrorText ERROR_TEXTS[] = {
    {0x01, "Invalid function"},
    {0x02, "File not found"},
    {0x03, "Path not found"},
    {0x04, "Too many open files"},
    {0x05, "Access denied"},
    {0x06, "Invalid handle"},
    {0x08, "Insufficient memory"},
    {0x0C, "Invalid access code"},
    {0x0F, "Invalid drive"},
    {0x13, "Write protected"},
    {0x14, "Unknown unit"},
    {0x15, "Drive not ready"},
    {0x16, "Unknown command"},
    {0x17, "Data error (CRC)"},
    {0x18, "Bad request structure length"},
    {0x19, "Seek error"},
    {0x1A, "Unknown media type"},
    {0x1B, "Sector not found"},
    {0x1C, "Printer out of paper"},
    {0x1D, "Write fault"},
    {0x1E, "Read fault"},
    {0x1F, "General failure"},
    {0x20, "Sharing violation"},
    {0x21, "Lock violation"},
    {DOS_DISK_FULL, "No space left on device"},
    {0x53, "Fail on int 24h"},
};

// "DOS error 65535" and its terminator.
constexpr int UNKNOWN_ROOM = 16;
char unknown_text[UNKNOWN_ROOM];

} // namespace

constexpr uint8_t GENERAL_FAILURE = 0x0C;

uint16_t dos_critical_error(uint8_t critical_code) {
    const uint8_t known = critical_code < GENERAL_FAILURE ? critical_code : GENERAL_FAILURE;
    return static_cast<uint16_t>(FIRST_CRITICAL_ERROR + known);
}

const char* dos_error_text(uint16_t code) {
    for (const ErrorText& e : ERROR_TEXTS)
        if (e.code == code) return e.text;
    // A long holds every code; a 16-bit int would show those from 8000h on
    // as negative numbers.
    std::snprintf(unknown_text, sizeof unknown_text, "DOS error %ld", static_cast<long>(code));
    return unknown_text;
}
