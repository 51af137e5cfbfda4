#include "bios_video.h"

#include <string>

#include "bios_keyboard.h"
#include "machine.h"
#include "service.h"

namespace {

constexpr uint8_t BELL = 0x07, BACKSPACE = 0x08, LINE_FEED = 0x0A, CARRIAGE_RETURN = 0x0D;
constexpr uint8_t BLANK = ' ';
uint32_t text_page(const Machine& m) {
    return m.video_mode == MONOCHROME_TEXT_MODE ? 0xB0000 : 0xB8000;
}

uint32_t cell_address(const Machine& m, int row, int col) {
    return text_page(m) + static_cast<uint32_t>(row * SCREEN_COLS + col) * 2;
}

void put_cell(Machine& m, int row, int col, uint8_t ch, uint8_t attr) {
    poke8(m, cell_address(m, row, col), ch);
    poke8(m, cell_address(m, row, col) + 1, attr);
}

int clip(int value, int limit) {
    return value < limit ? value : limit - 1;
}

void scroll(Machine& m, bool up, uint8_t lines, uint8_t attr, int top, int left, int bottom,
            int right) {
    bottom = clip(bottom, SCREEN_ROWS);
    right = clip(right, SCREEN_COLS);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    const int n = lines == 0 || lines >= height ? height : lines;
    for (int i = 0; i < height - n; ++i) {
        const int to = up ? top + i : bottom - i;
        const int from = up ? to + n : to - n;
        for (int c = left; c <= right; ++c)
            poke16(m, cell_address(m, to, c), peek16(m, cell_address(m, from, c)));
    }
    for (int i = 0; i < n; ++i)
        for (int c = left; c <= right; ++c) put_cell(m, up ? bottom - i : top + i, c, BLANK, attr);
}

// The adapter's memory, which its address lines wrap around: 16 KB on the
// colour adapter, 4 KB on the monochrome one.
uint32_t page_bytes(const Machine& m) {
    return m.video_mode == MONOCHROME_TEXT_MODE ? 0x1000 : 0x4000;
}

void poke_page16(Machine& m, uint32_t offset, uint16_t cell) {
    poke16(m, text_page(m) + offset % page_bytes(m), cell);
}

uint16_t peek_page16(const Machine& m, uint32_t offset) {
    return peek16(m, text_page(m) + offset % page_bytes(m));
}

// The window as given, the way a BIOS that takes its columns literally
// scrolls it: its width and height in a byte, the rows copied and blanked a
// cell at a time from a corner (the top left going up, the bottom right
// going down), and from one row's end to the next row's start the row's
// length in bytes less twice the width, worked out in a byte.
void scroll_as_given(Machine& m, bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                     uint8_t bottom, uint8_t right) {
    const uint8_t width = static_cast<uint8_t>(right - left + 1);
    const uint8_t height = static_cast<uint8_t>(bottom - top + 1);
    const uint32_t row_bytes = 2 * SCREEN_COLS;
    const uint8_t gap = static_cast<uint8_t>(row_bytes - width - width);
    const int step = up ? 2 : -2;
    const int next_row = up ? gap : -int{gap};
    uint32_t to = up ? (top * SCREEN_COLS + left) * 2u : (bottom * SCREEN_COLS + right) * 2u;
    const uint8_t moved = lines == 0 || lines >= height ? 0 : static_cast<uint8_t>(height - lines);
    const int from_distance = up ? int{lines} * int{row_bytes} : -int{lines} * int{row_bytes};
    for (int row = 0; row < moved; ++row) {
        for (int c = 0; c < width; ++c, to += step)
            poke_page16(m, to, peek_page16(m, to + from_distance));
        to += next_row;
    }
    const int blanked = moved == 0 ? height : lines;
    for (int row = 0; row < blanked; ++row) {
        for (int c = 0; c < width; ++c, to += step) poke_page16(m, to, uint16_t{attr} << 8 | BLANK);
        to += next_row;
    }
}

void line_feed(Machine& m) {
    if (m.cursor_row == SCREEN_ROWS - 1) {
        // The new bottom row takes the attribute of the cell under the cursor.
        const uint8_t attr =
            peek8(m, cell_address(m, SCREEN_ROWS - 1, clip(m.cursor_col, SCREEN_COLS)) + 1);
        scroll(m, true, 1, attr, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1);
    } else if (m.cursor_row < 0xFF) {
        ++m.cursor_row;
    }
}

void write_char_attr(Machine& m, uint8_t ch, uint8_t attr, uint16_t count) {
    int offset = m.cursor_row * SCREEN_COLS + m.cursor_col;
    for (int i = 0; i < count && offset < SCREEN_ROWS * SCREEN_COLS; ++i, ++offset)
        put_cell(m, offset / SCREEN_COLS, offset % SCREEN_COLS, ch, attr);
}

// --- int 10h ---------------------------------------------------------------------

void set_mode(Machine& m, Registers& r) {
    const uint8_t mode = r.ax & 0x7F;
    const uint8_t own = m.config.monochrome_display ? MONOCHROME_TEXT_MODE : COLOUR_TEXT_MODE;
    if (mode != COLOUR_TEXT_MODE && mode != MONOCHROME_TEXT_MODE)
        return unsupported_function(m, "int 10h mode set:", r);
    // The adapter takes only its own text mode; any other leaves it as it is.
    if (mode == own) video_reset_mode(m, own);
}

void set_cursor_position(Machine& m, Registers& r) {
    if ((r.bx >> 8) != 0) return unsupported_function(m, "int 10h (page other than 0)", r);
    m.cursor_row = static_cast<uint8_t>(r.dx >> 8);
    m.cursor_col = static_cast<uint8_t>(r.dx & 0xFF);
}

void read_cursor_position(Machine& m, Registers& r) {
    r.dx = static_cast<uint16_t>(m.cursor_row << 8 | m.cursor_col);
    r.cx = m.video_mode == MONOCHROME_TEXT_MODE ? 0x0B0C : 0x0607;
}

void select_page(Machine& m, Registers& r) {
    if ((r.ax & 0xFF) != 0) return unsupported_function(m, "int 10h (page other than 0)", r);
}

void scroll_window(Machine& m, const Registers& r, bool up) {
    const uint8_t al = r.ax & 0xFF, bh = r.bx >> 8;
    const uint8_t ch = r.cx >> 8, cl = r.cx & 0xFF, dh = r.dx >> 8, dl = r.dx & 0xFF;
    if (m.config.scroll_window == ScrollWindow::as_given)
        return scroll_as_given(m, up, al, bh, ch, cl, dh, dl);
    scroll(m, up, al, bh, ch, cl, dh, dl);
}

void scroll_up(Machine& m, Registers& r) {
    scroll_window(m, r, true);
}

void scroll_down(Machine& m, Registers& r) {
    scroll_window(m, r, false);
}

void read_character(Machine& m, Registers& r) {
    const uint32_t at =
        cell_address(m, clip(m.cursor_row, SCREEN_ROWS), clip(m.cursor_col, SCREEN_COLS));
    r.ax = static_cast<uint16_t>(peek8(m, at + 1) << 8 | peek8(m, at));
}

void write_character(Machine& m, Registers& r) {
    if ((r.bx >> 8) != 0) return unsupported_function(m, "int 10h (page other than 0)", r);
    write_char_attr(m, static_cast<uint8_t>(r.ax & 0xFF), static_cast<uint8_t>(r.bx & 0xFF), r.cx);
}

void teletype_output(Machine& m, Registers& r) {
    video_tty_out(m, static_cast<uint8_t>(r.ax & 0xFF));
}

void get_video_mode(Machine& m, Registers& r) {
    r.ax = static_cast<uint16_t>(SCREEN_COLS << 8 | m.video_mode);
    r.bx &= 0x00FF;
}

// The functions of int 10h that this BIOS serves.
constexpr ServiceFunction VIDEO_FUNCTIONS[] = {
    {0x00, "set mode", set_mode},
    {0x02, "set cursor position", set_cursor_position},
    {0x03, "read cursor position", read_cursor_position},
    {0x05, "select page", select_page},
    {0x06, "scroll up", scroll_up},
    {0x07, "scroll down", scroll_down},
    {0x08, "read character and attribute", read_character},
    {0x09, "write character and attribute", write_character},
    {0x0E, "teletype output", teletype_output},
    {0x0F, "get video mode", get_video_mode},
};

} // namespace

void video_reset_mode(Machine& m, uint8_t mode) {
    m.video_mode = mode;
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int col = 0; col < SCREEN_COLS; ++col) put_cell(m, row, col, BLANK, BLANK_ATTR);
    m.cursor_row = m.cursor_col = 0;
}

void video_tty_out(Machine& m, uint8_t ch) {
    switch (ch) {
    case BELL: ++m.bells; break;
    case BACKSPACE:
        if (m.cursor_col > 0) --m.cursor_col;
        break;
    case CARRIAGE_RETURN: m.cursor_col = 0; break;
    case LINE_FEED: line_feed(m); break;
    default:
        if (m.cursor_row < SCREEN_ROWS && m.cursor_col < SCREEN_COLS)
            poke8(m, cell_address(m, m.cursor_row, m.cursor_col), ch);
        if (++m.cursor_col >= SCREEN_COLS) {
            m.cursor_col = 0;
            line_feed(m);
        }
    }
}

void bios_video(Machine& m, Registers& r) {
    note_busy(m);
    const ServiceFunction* f = find_function(VIDEO_FUNCTIONS, static_cast<uint8_t>(r.ax >> 8));
    if (!f) return unsupported_function(m, "int 10h", r);
    f->serve(m, r);
}

const char* bios_video_function(uint8_t ah) {
    return function_name(VIDEO_FUNCTIONS, ah);
}

std::string screen_text(const Machine& m) {
    std::string s;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col) {
            const uint8_t c = peek8(m, cell_address(m, row, col));
            s += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
        }
        s += '\n';
    }
    return s;
}

VideoModel screen_of(const Machine& m) {
    VideoModel v{};
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int col = 0; col < SCREEN_COLS; ++col) {
            const uint32_t at = cell_address(m, row, col);
            v.cells[row][col] = Cell{peek8(m, at), peek8(m, at + 1)};
        }
    v.cursor_row = m.cursor_row;
    v.cursor_col = m.cursor_col;
    v.mode = m.video_mode;
    v.monochrome_display = m.config.monochrome_display;
    v.bells = m.bells;
    return v;
}

// The text may hold any code page 437 byte (the bar's blocks, say).
bool screen_shows(const Machine& m, const std::string& text) {
    std::string s;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col)
            s += static_cast<char>(peek8(m, cell_address(m, row, col)));
        s += '\n';
    }
    return s.find(text) != std::string::npos;
}
