#include "dos/runtime/byte_strings.h"

// Plain byte loops: the copies are small (the disk buffer's patterns and the
// tests' observations), and the DOS build compiles them freestanding, so
// the compiler cannot turn a loop back into a call of itself.
namespace dosrt {

void* fill_bytes(void* dest, int value, size_t count) {
    unsigned char* d = static_cast<unsigned char*>(dest);
    for (size_t i = 0; i < count; ++i) d[i] = static_cast<unsigned char>(value);
    return dest;
}

void* copy_bytes(void* dest, const void* src, size_t count) {
    unsigned char* d = static_cast<unsigned char*>(dest);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    for (size_t i = 0; i < count; ++i) d[i] = s[i];
    return dest;
}

size_t text_length(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

char* copy_text(char* dest, const char* src, size_t count) {
    size_t i = 0;
    for (; i < count && src[i] != '\0'; ++i) dest[i] = src[i];
    for (; i < count; ++i) dest[i] = '\0';
    return dest;
}

} // namespace dosrt
