// The functions behind the compiler's double operations on the 16-bit
// target (soft_float_calls.cpp): the dos_double_* functions are reached
// through the shims of double_calls.S, the others are called directly.
// Doubles are their 64-bit patterns.
#pragma once

#include <cstdint>

extern "C" {

uint64_t dos_double_add(uint64_t a, uint64_t b);
uint64_t dos_double_subtract(uint64_t a, uint64_t b);
uint64_t dos_double_multiply(uint64_t a, uint64_t b);
uint64_t dos_double_divide(uint64_t a, uint64_t b);
// -1, 0 or 1 for a below, equal to or above b; -1 when either is a NaN.
int16_t dos_double_compare(uint64_t a, uint64_t b);
// Nonzero when a or b is a NaN.
int16_t __unorddf2(uint64_t a, uint64_t b);

uint64_t __mspabi_fltlid(int32_t value);
uint64_t __mspabi_fltuld(uint32_t value);
uint64_t __mspabi_fltllid(int64_t value);
uint64_t __mspabi_fltulld(uint64_t value);
// Truncated toward zero; out of range or NaN: as dosrt::soft::to_int32 and
// its kind say.
int32_t __mspabi_fixdli(uint64_t x);
uint32_t __mspabi_fixdul(uint64_t x);
int64_t __mspabi_fixdlli(uint64_t x);
uint64_t __mspabi_fixdull(uint64_t x);

} // extern "C"
