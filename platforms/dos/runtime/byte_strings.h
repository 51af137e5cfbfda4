// The DOS runtime's memory and string functions. The DOS build binds the C
// names to them (c_names.cpp); the host tests call them by these names.
#pragma once

#include <cstddef>

namespace dosrt {

void* fill_bytes(void* dest, int value, size_t count);
void* copy_bytes(void* dest, const void* src, size_t count);
size_t text_length(const char* text);
// strncpy: copies at most count characters and pads with NULs up to count.
char* copy_text(char* dest, const char* src, size_t count);

} // namespace dosrt
