// The DOS runtime's formatter: the printf forms that the program uses, with
// the C library's results in the C locale.
//
// Conversions: %d and %i (with the l modifier for long), %c, %s, %f and %%.
// Flags: '-' (left-justify); a width and a precision given as digits or as
// '*' (a negative '*' width left-justifies, a negative '*' precision counts
// as none). %f is correctly rounded from the exact binary value, ties to
// even, for every double; a precision above FORMAT_MAX_PRECISION is taken as
// FORMAT_MAX_PRECISION. Infinities and NaNs read "inf" and "nan" with their
// sign. Anything else in a conversion is written as it stands.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace dosrt {

inline constexpr int FORMAT_MAX_PRECISION = 40;

// vsnprintf: writes at most room - 1 characters and a terminator (nothing
// when room is 0) and returns the length of the whole result.
int format(char* out, size_t room, const char* text, va_list args);

} // namespace dosrt
