// The C library names that the program and the compiler's own code call,
// bound to the DOS runtime's functions.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos/runtime/byte_strings.h"
#include "dos/runtime/format.h"
#include "dos/runtime/soft_float.h"

extern "C" {

void* memset(void* dest, int value, size_t count) {
    return dosrt::fill_bytes(dest, value, count);
}

void* memcpy(void* dest, const void* src, size_t count) {
    return dosrt::copy_bytes(dest, src, count);
}

size_t strlen(const char* text) {
    return dosrt::text_length(text);
}

char* strncpy(char* dest, const char* src, size_t count) {
    return dosrt::copy_text(dest, src, count);
}

int vsnprintf(char* out, size_t room, const char* format, va_list args) {
    return dosrt::format(out, room, format, args);
}

int snprintf(char* out, size_t room, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = dosrt::format(out, room, format, args);
    va_end(args);
    return length;
}

double trunc(double x) {
    return __builtin_bit_cast(double, dosrt::soft::trunc(__builtin_bit_cast(uint64_t, x)));
}

double fmod(double x, double y) {
    return __builtin_bit_cast(double, dosrt::soft::fmod(__builtin_bit_cast(uint64_t, x),
                                                        __builtin_bit_cast(uint64_t, y)));
}

} // extern "C"
