// Turns the bytes a terminal sends for keys into the key codes of the PC
// keyboard services: ordinary characters as their code page 437 code, Enter
// as 0Dh, both erase keys as 08h, and the function, cursor and editing keys,
// which arrive as escape sequences, as two codes: 0, then the PC scan code.
#pragma once

#include <cstdint>

// Room for the longest escape sequence worth decoding; a longer one is
// swallowed to its end and read as a key the PC does not have.
inline constexpr int KEY_SEQUENCE_ROOM = 16;

struct KeyDecoder {
    uint8_t pending[KEY_SEQUENCE_ROOM]; // an escape sequence or UTF-8 character begun
    int length;
    int utf8_needed; // continuation bytes still to come, 0 when not in a UTF-8 character
    bool swallowing; // inside an over-long sequence, dropping bytes to its end
};

// At most this many codes come out of one byte (an Esc given up, then a
// special key).
inline constexpr int KEY_CODES_PER_BYTE = 3;

struct KeyCodes {
    uint8_t code[KEY_CODES_PER_BYTE];
    int count;
};

void key_decoder_reset(KeyDecoder& d);
// Feeds one byte; the key codes it completes are appended to out.
void key_decoder_feed(KeyDecoder& d, uint8_t byte, KeyCodes& out);
// True while bytes of an unfinished sequence wait for more.
bool key_decoder_pending(const KeyDecoder& d);
// No further byte came in time: a lone Esc becomes 1Bh; the remains of an
// unfinished sequence are dropped.
void key_decoder_timeout(KeyDecoder& d, KeyCodes& out);
