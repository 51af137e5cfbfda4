#include "platform/video_model.h"

#include "platform/key_codes.h"

namespace {

void mark_changed(VideoModel& v) {
    ++v.changes;
}

void blank_row_span(VideoModel& v, int row, int left, int right, uint8_t attr) {
    for (int c = left; c <= right; ++c) v.cells[row][c] = Cell{' ', attr};
}

int clip_row(int r) {
    return r < SCREEN_ROWS ? r : SCREEN_ROWS - 1;
}
int clip_col(int c) {
    return c < SCREEN_COLS ? c : SCREEN_COLS - 1;
}

constexpr bool UP = true;
constexpr bool DOWN = false;

// Moves the rectangle's contents up (or down) by lines, all of them for 0,
// and blanks the rows left behind. The rows are filled from the edge that
// the contents move towards, so that each row is copied before another's
// copy lands on it.
void scroll(VideoModel& v, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
            uint8_t right, bool up) {
    int b = clip_row(bottom), r = clip_col(right);
    if (top > b || left > r) return;
    int height = b - top + 1;
    int n = (lines == 0 || lines >= height) ? height : lines;
    for (int i = 0; i < height; ++i) {
        int row = up ? top + i : b - i;
        if (i >= height - n) {
            blank_row_span(v, row, left, r, attr);
            continue;
        }
        int from = up ? row + n : row - n;
        for (int c = left; c <= r; ++c) v.cells[row][c] = v.cells[from][c];
    }
    mark_changed(v);
}

// The teletype scrolls the whole screen, filling the new bottom row with the
// attribute of the cell the cursor is on, as the PC BIOS does.
void tty_scroll(VideoModel& v) {
    int col = v.cursor_col < SCREEN_COLS ? v.cursor_col : SCREEN_COLS - 1;
    uint8_t attr = v.cells[SCREEN_ROWS - 1][col].attr;
    video_scroll_up(v, 1, attr, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1);
}

// Only a line feed on the bottom row scrolls. A cursor parked below the
// screen moves further down, where nothing is shown, and leaves the screen as
// it stands; it stops at the last row a byte can name rather than wrap round
// to the top.
void tty_line_feed(VideoModel& v) {
    if (v.cursor_row == SCREEN_ROWS - 1)
        tty_scroll(v);
    else if (v.cursor_row < UINT8_MAX)
        ++v.cursor_row;
}

} // namespace

void video_reset(VideoModel& v, bool monochrome_display) {
    for (auto& row : v.cells)
        for (auto& cell : row) cell = Cell{' ', BLANK_ATTR};
    v.cursor_row = 0;
    v.cursor_col = 0;
    v.monochrome_display = monochrome_display;
    v.mode = monochrome_display ? MONOCHROME_TEXT_MODE : COLOUR_TEXT_MODE;
    v.bells = 0;
    mark_changed(v);
}

void video_set_mode(VideoModel& v, uint8_t mode) {
    uint8_t own = v.monochrome_display ? MONOCHROME_TEXT_MODE : COLOUR_TEXT_MODE;
    if (mode != own) return;
    uint32_t bells = v.bells;
    video_reset(v, v.monochrome_display);
    v.bells = bells;
}

void video_set_cursor(VideoModel& v, uint8_t row, uint8_t col) {
    v.cursor_row = row;
    v.cursor_col = col;
    mark_changed(v);
}

void video_scroll_up(VideoModel& v, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                     uint8_t bottom, uint8_t right) {
    scroll(v, lines, attr, top, left, bottom, right, UP);
}

void video_scroll_down(VideoModel& v, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                       uint8_t bottom, uint8_t right) {
    scroll(v, lines, attr, top, left, bottom, right, DOWN);
}

void video_write_char_attr(VideoModel& v, uint8_t ch, uint8_t attr, uint16_t count) {
    int offset = v.cursor_row * SCREEN_COLS + v.cursor_col;
    for (uint16_t i = 0; i < count; ++i, ++offset) {
        if (offset >= SCREEN_ROWS * SCREEN_COLS) break;
        v.cells[offset / SCREEN_COLS][offset % SCREEN_COLS] = Cell{ch, attr};
    }
    mark_changed(v);
}

void video_tty(VideoModel& v, uint8_t ch) {
    switch (ch) {
    case BELL: ++v.bells; break;
    case BACKSPACE:
        if (v.cursor_col > 0) --v.cursor_col;
        break;
    case CARRIAGE_RETURN: v.cursor_col = 0; break;
    case LINE_FEED: tty_line_feed(v); break;
    default: {
        if (v.cursor_row < SCREEN_ROWS && v.cursor_col < SCREEN_COLS)
            v.cells[v.cursor_row][v.cursor_col].ch = ch;
        if (++v.cursor_col >= SCREEN_COLS) {
            v.cursor_col = 0;
            tty_line_feed(v);
        }
    }
    }
    mark_changed(v);
}

bool video_cursor_cell(const VideoModel& v, int& row, int& col) {
    int offset = v.cursor_row * SCREEN_COLS + v.cursor_col;
    if (offset >= SCREEN_ROWS * SCREEN_COLS) return false;
    row = offset / SCREEN_COLS;
    col = offset % SCREEN_COLS;
    return true;
}
