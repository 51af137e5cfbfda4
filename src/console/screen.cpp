#include "console/screen.h"

#include "platform/platform.h"

namespace {
constexpr int16_t COLOUR_MODE = 3;
constexpr int16_t COLOUR_BANNER_TOP_ATTR = 0x74;
constexpr int16_t COLOUR_BANNER_LOWER_ATTR = 0x70;
constexpr int16_t COLOUR_TEXT_ATTR = 0x17;
constexpr int16_t COLOUR_HIGHLIGHT_ATTR = 0x1E;
constexpr int16_t MONO_BANNER_ATTR = 0x70;
constexpr int16_t MONO_TEXT_ATTR = 0x07;
constexpr int16_t MONO_HIGHLIGHT_ATTR = 0x0F;

// The three windows as init_screen sets them.
constexpr TextWindow BANNER_AREA = {0, 0, 0, 10, 80};
constexpr TextWindow BANNER_LOWER_AREA = {0, 6, 0, 10, 80};
constexpr TextWindow TEXT_AREA = {0, 11, 0, 24, 80};

void set_area(TextWindow* window, const TextWindow& area) {
    set_window(window, area.top, area.left, area.bottom, area.right, area.page);
}

void use_colour_attributes() {
    banner_top_attr = COLOUR_BANNER_TOP_ATTR;
    banner_lower_attr = COLOUR_BANNER_LOWER_ATTR;
    text_attr = COLOUR_TEXT_ATTR;
    highlight_attr = COLOUR_HIGHLIGHT_ATTR;
}

void use_monochrome_attributes() {
    banner_top_attr = MONO_BANNER_ATTR;
    banner_lower_attr = MONO_BANNER_ATTR;
    text_attr = MONO_TEXT_ATTR;
    highlight_attr = MONO_HIGHLIGHT_ATTR;
}

// Only the low byte of a field reaches the BIOS.
uint8_t low_byte(int16_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}
} // namespace

// init_screen fills the windows again; holding their values from the start
// keeps a blanking before it (an early way out) inside the text area.
TextWindow banner_window = BANNER_AREA;
TextWindow banner_lower_window = BANNER_LOWER_AREA;
TextWindow text_window = TEXT_AREA;
ScreenPos cursor_pos;

int16_t banner_top_attr = COLOUR_BANNER_TOP_ATTR;
int16_t banner_lower_attr = COLOUR_BANNER_LOWER_ATTR;
int16_t text_attr = COLOUR_TEXT_ATTR;
int16_t highlight_attr = COLOUR_HIGHLIGHT_ATTR;

void set_window(TextWindow* window, int16_t top, int16_t left, int16_t bottom, int16_t right,
                int16_t page) {
    window->top = top;
    window->left = left;
    window->bottom = bottom;
    window->right = right;
    window->page = page;
}

void set_video_mode(int16_t mode) {
    platform().screen->set_video_mode(low_byte(mode));
}

int16_t get_video_mode() {
    return platform().screen->get_video_mode();
}

void set_cursor_pos(const TextWindow* window, const ScreenPos* position) {
    platform().screen->set_cursor(low_byte(window->page), low_byte(position->row),
                                  low_byte(position->col));
}

ScreenPos get_cursor_pos(const TextWindow* window) {
    uint8_t row = 0, col = 0;
    platform().screen->get_cursor(low_byte(window->page), row, col);
    return ScreenPos{row, col};
}

void set_active_page(const TextWindow* window) {
    platform().screen->set_active_page(low_byte(window->page));
}

void scroll_window(const TextWindow* window, int16_t lines, int16_t attr) {
    uint8_t a = low_byte(attr);
    uint8_t top = low_byte(window->top), left = low_byte(window->left);
    uint8_t bottom = low_byte(window->bottom), right = low_byte(window->right);
    ScreenPart& screen = *platform().screen;
    if (lines >= 0)
        screen.scroll_up(low_byte(lines), a, top, left, bottom, right);
    else
        screen.scroll_down(low_byte(static_cast<int16_t>(-lines)), a, top, left, bottom, right);
}

// The BIOS text buffer is linear, so column 80 of a row is the first cell of
// the next one: after column 80 the position goes on at column 1 below.
void put_char_attr(const TextWindow* window, ScreenPos* position, uint8_t ch, int16_t attr) {
    set_cursor_pos(window, position);
    platform().screen->write_char_attr(low_byte(window->page), ch, low_byte(attr), 1);
    position->col = static_cast<int16_t>(position->col + 1);
    if (position->col > 80) {
        position->col = 1;
        position->row = static_cast<int16_t>(position->row + 1);
    }
}

void put_string_attr(const TextWindow* window, ScreenPos* position, const char* text,
                     int16_t attr) {
    for (const char* s = text; *s; ++s)
        put_char_attr(window, position, static_cast<uint8_t>(*s), attr);
}

void init_screen() {
    set_video_mode(COLOUR_MODE);
    if (get_video_mode() != COLOUR_MODE)
        use_monochrome_attributes();
    else
        use_colour_attributes();
    set_area(&banner_window, BANNER_AREA);
    set_area(&banner_lower_window, BANNER_LOWER_AREA);
    set_area(&text_window, TEXT_AREA);
    set_active_page(&banner_window);
    scroll_window(&banner_window, 0, banner_top_attr);
    scroll_window(&banner_lower_window, 0, banner_lower_attr);
    scroll_window(&text_window, 0, text_attr);
}

void clear_screen() {
    cursor_pos.row = static_cast<int16_t>(text_window.top + 1);
    cursor_pos.col = text_window.left;
    set_cursor_pos(&text_window, &cursor_pos);
    scroll_window(&text_window, 0, text_attr);
}

void reset_screen() {
    banner_window = BANNER_AREA;
    banner_lower_window = BANNER_LOWER_AREA;
    text_window = TEXT_AREA;
    use_colour_attributes();
    cursor_pos = ScreenPos{0, 0};
}
