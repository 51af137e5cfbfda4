// Code page 437 as the screens of today show it: each of the 256 characters
// as a Unicode code point (for a UTF-8 terminal, and for the web page, which
// the web platform sends the table), and as a printable ASCII stand-in for
// any other terminal. Keyboard input goes the other way, from a typed code
// point to the character that shows it.
#pragma once

#include <cstddef>
#include <cstdint>

// The Unicode code point that shows the character, with the PC's glyphs for
// the control range (01h a smiling face, 10h a right-pointing pointer, ...).
uint32_t cp437_code_point(uint8_t ch);
// A printable ASCII character (20h-7Eh) that stands for the character.
char cp437_ascii(uint8_t ch);
// The UTF-8 form of the character's glyph into out (room for 4 bytes);
// returns the number of bytes.
size_t cp437_utf8(uint8_t ch, char* out);
// The character 80h-FFh whose glyph is the code point, or -1. Only the upper
// half is searched: a typed heart must not become 03h, the break key.
int cp437_from_code_point(uint32_t cp);
