// The 80x25 text screen of page 0 as the PC's video services keep it: one
// code page 437 character and one attribute byte per cell, a cursor and the
// video mode. The fake, the terminal and the web platforms keep their screen
// in this model, so tests exercise the same screen rules that the real
// program shows on a terminal and in the browser.
#pragma once

#include <cstdint>

inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLS = 80;
inline constexpr uint8_t COLOUR_TEXT_MODE = 3;
inline constexpr uint8_t MONOCHROME_TEXT_MODE = 7;
inline constexpr uint8_t BLANK_ATTR = 0x07;

struct Cell {
    uint8_t ch;
    uint8_t attr;
};

struct VideoModel {
    Cell cells[SCREEN_ROWS][SCREEN_COLS];
    uint8_t cursor_row;
    uint8_t cursor_col;
    uint8_t mode;
    bool monochrome_display; // the display cannot take the colour mode
    uint32_t bells;          // bells rung so far
    uint32_t changes;        // bumped on every change, so a presenter can skip idle refreshes
};

// A fresh model: blank cells in BLANK_ATTR, cursor at the top left, the
// display's own text mode.
void video_reset(VideoModel& v, bool monochrome_display);
// Mode 3 on a colour display (and mode 7 on a monochrome one) clears the
// screen and homes the cursor; a mode the display cannot take is ignored.
void video_set_mode(VideoModel& v, uint8_t mode);
void video_set_cursor(VideoModel& v, uint8_t row, uint8_t col);
// lines 0 blanks the rectangle; bottom and right are clipped to the screen.
void video_scroll_up(VideoModel& v, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                     uint8_t bottom, uint8_t right);
void video_scroll_down(VideoModel& v, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                       uint8_t bottom, uint8_t right);
// Writes count copies from the cursor on in the linear text buffer (column 80
// of a row is the first cell of the next row); cells past the screen are not
// shown. The cursor stays.
void video_write_char_attr(VideoModel& v, uint8_t ch, uint8_t attr, uint16_t count);
// Teletype output: the character takes the attribute its cell holds.
void video_tty(VideoModel& v, uint8_t ch);
// The cursor's cell, or false when it lies outside the 80x25 cells.
bool video_cursor_cell(const VideoModel& v, int& row, int& col);
