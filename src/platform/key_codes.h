// The key and control codes that the program reads and writes, by name.
#pragma once

#include <cstdint>

// Keys as the keyboard services give them.
inline constexpr uint8_t KEY_CTRL_C = 0x03;
inline constexpr uint8_t KEY_BACKSPACE = 0x08;
inline constexpr uint8_t KEY_ENTER = 0x0D;
inline constexpr uint8_t KEY_ESC = 0x1B;
// A special key (function, cursor or editing key) comes as this, then its
// scan code.
inline constexpr uint8_t KEY_SPECIAL = 0x00;

// Console control characters.
inline constexpr uint8_t BELL = 0x07;
inline constexpr uint8_t BACKSPACE = 0x08; // steps one column left, erasing nothing
inline constexpr uint8_t CARRIAGE_RETURN = 0x0D;
inline constexpr uint8_t LINE_FEED = 0x0A;

// Code page 437 glyphs that the program draws.
inline constexpr uint8_t FULL_BLOCK = 0xDB;
