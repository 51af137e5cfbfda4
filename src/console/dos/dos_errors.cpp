#include "console/dos/dos_errors.h"

#include <cstdio>

namespace {

struct ErrorText {
    uint16_t code;
    const char* text;
};

// The codes that the file and drive services of this program can give (a
// critical error that the operator fails at the int 24h prompt gives 53h).
// The full disk reads as on the other builds.
constexpr ErrorText ERROR_TEXTS[] = {
    {0x01, "Invalid function"},    {0x02, "File not found"},
    {0x03, "Path not found"},      {0x04, "Too many open files"},
    {0x05, "Access denied"},       {0x06, "Invalid handle"},
    {0x08, "Insufficient memory"}, {0x0C, "Invalid access code"},
    {0x0F, "Invalid drive"},       {0x20, "Sharing violation"},
    {0x21, "Lock violation"},      {DOS_DISK_FULL, "No space left on device"},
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
