#include "console/dos/dos_errors.h"

#include <cstdio>

namespace {

struct ErrorText {
    uint16_t code;
    const char* text;
};

// The codes that the file services can give, with the critical errors that
// a failed int 24h turns into. The full disk reads as on the other builds.
constexpr ErrorText ERROR_TEXTS[] = {
    {0x01, "Invalid function"},
    {0x02, "File not found"},
    {0x03, "Path not found"},
    {0x04, "Too many open files"},
    {0x05, "Access denied"},
    {0x06, "Invalid handle"},
    {0x07, "Memory control blocks destroyed"},
    {0x08, "Insufficient memory"},
    {0x09, "Invalid memory block address"},
    {0x0C, "Invalid access code"},
    {0x0D, "Invalid data"},
    {0x0F, "Invalid drive"},
    {0x13, "Disk write-protected"},
    {0x14, "Unknown unit"},
    {0x15, "Drive not ready"},
    {0x17, "Data error"},
    {0x19, "Seek error"},
    {0x1A, "Unknown media type"},
    {0x1B, "Sector not found"},
    {0x1D, "Write fault"},
    {0x1E, "Read fault"},
    {0x1F, "General failure"},
    {0x20, "Sharing violation"},
    {0x21, "Lock violation"},
    {DOS_DISK_FULL, "No space left on device"},
    {0x50, "File exists"},
    {0x52, "Cannot make directory entry"},
    {0x53, "Fail on int 24h"},
};

// "DOS error 65535" and its terminator.
constexpr int UNKNOWN_ROOM = 16;
char unknown_text[UNKNOWN_ROOM];

} // namespace

const char* dos_error_text(uint16_t code) {
    for (const ErrorText& e : ERROR_TEXTS)
        if (e.code == code) return e.text;
    std::snprintf(unknown_text, sizeof unknown_text, "DOS error %d", static_cast<int>(code));
    return unknown_text;
}
