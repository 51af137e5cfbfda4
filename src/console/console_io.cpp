#include "console/console_io.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/key_codes.h"
#include "platform/platform.h"

namespace {

// Long enough for every formatted line of the program; a longer result is cut.
constexpr int FORMAT_ROOM = 512;

void error_bytes_with_crlf(const char* text) {
    SystemPart& errors = *platform().system;
    const char* start = text;
    for (const char* s = text; *s; ++s) {
        if (*s != '\n') continue;
        if (s > start) errors.write_error(start, static_cast<size_t>(s - start));
        errors.write_error("\r\n", 2);
        start = s + 1;
    }
    if (*start) errors.write_error(start, std::strlen(start));
}

// Formats one line and hands it to the writer of its stream.
void print_formatted(void (*write)(const char*), const char* format, va_list args) {
    char line[FORMAT_ROOM];
    std::vsnprintf(line, sizeof line, format, args);
    write(line);
}

} // namespace

void console_char(uint8_t c) {
    if (c == LINE_FEED) platform().screen->put_char(CARRIAGE_RETURN);
    platform().screen->put_char(c);
}

void console_text(const char* text) {
    for (const char* s = text; *s; ++s) console_char(static_cast<uint8_t>(*s));
}

void console_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_formatted(console_text, format, args);
    va_end(args);
}

void error_text(const char* text) {
    error_bytes_with_crlf(text);
}

void error_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_formatted(error_text, format, args);
    va_end(args);
}

void report_system_error(const char* heading) {
    const char* reason = platform().files->system_error();
    if (reason == nullptr) return;
    error_printf("\n%s: %s\n", heading, reason);
}
