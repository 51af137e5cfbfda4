// Text output through the console and the error stream. Text is code page
// 437, written character by character; every line feed goes out as CR LF.
#pragma once

#include <cstdint>

void console_char(uint8_t c);
void console_text(const char* text);
// printf-style console output in the C locale.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void error_text(const char* text);
void error_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The standard error reporter: "\n<heading>: <system error text>\n" on the
// error stream, or nothing when no system error is recorded.
void report_system_error(const char* heading);
