// The program's screen: a banner area (rows 0 to 10) that keeps the banner
// for the whole run and a text area (rows 11 to 24) for everything else,
// over the BIOS video operations of the platform.
#pragma once

#include <cstdint>

struct TextWindow {
    int16_t page;
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right; // one past the last column: blanking with it covers the full width
};

struct ScreenPos {
    int16_t row;
    int16_t col;
};

extern TextWindow banner_window;
extern TextWindow banner_lower_window;
extern TextWindow text_window;
extern ScreenPos cursor_pos;

extern int16_t banner_top_attr;
extern int16_t banner_lower_attr;
extern int16_t text_attr;
extern int16_t highlight_attr;

void set_window(TextWindow* window, int16_t top, int16_t left, int16_t bottom, int16_t right,
                int16_t page);
void set_video_mode(int16_t mode);
int16_t get_video_mode();
void set_cursor_pos(const TextWindow* window, const ScreenPos* position);
ScreenPos get_cursor_pos(const TextWindow* window);
void set_active_page(const TextWindow* window);
void scroll_window(const TextWindow* window, int16_t lines, int16_t attr);
void put_char_attr(const TextWindow* window, ScreenPos* position, uint8_t ch, int16_t attr);
void put_string_attr(const TextWindow* window, ScreenPos* position, const char* text, int16_t attr);
void init_screen();
void clear_screen();
// The windows, attributes and output position as a fresh run has them, for
// a process that runs the program more than once (the tests).
void reset_screen();
