#include "posix/presenter.h"

#include <cstdio>

#include "platform/cp437.h"

namespace {

// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
int ansi_colour(int pc) {
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

void append_cursor_move(std::string& out, int row, int col) {
    char seq[32];
    std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row + 1, col + 1);
    out += seq;
}

void append_glyph(std::string& out, uint8_t ch, bool utf8) {
    if (!utf8) {
        out += cp437_ascii(ch);
        return;
    }
    char bytes[4];
    out.append(bytes, cp437_utf8(ch, bytes));
}

bool same_cell(const Cell& a, const Cell& b) {
    return a.ch == b.ch && a.attr == b.attr;
}

// Writes the visible cells that differ from what the terminal shows. The
// caller turns auto-wrap off, so the last column (and the bottom-right cell)
// can be written without the terminal wrapping or scrolling.
void append_changed_cells(Presenter& p, const VideoModel& v, bool monochrome) {
    int rows = p.term_rows < SCREEN_ROWS ? p.term_rows : SCREEN_ROWS;
    int cols = p.term_cols < SCREEN_COLS ? p.term_cols : SCREEN_COLS;
    int at_row = -1, at_col = -1;
    int sgr_attr = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const Cell& cell = v.cells[r][c];
            if (p.shown_valid && same_cell(cell, p.shown[r][c])) continue;
            if (r != at_row || c != at_col) append_cursor_move(p.out, r, c);
            if (cell.attr != sgr_attr) {
                p.out += "\x1b[";
                p.out += presenter_sgr(cell.attr, monochrome);
                sgr_attr = cell.attr;
            }
            append_glyph(p.out, cell.ch, p.utf8);
            p.shown[r][c] = cell;
            at_row = r;
            at_col = c + 1 < cols ? c + 1 : -1; // at the last column the cursor stays put
        }
    }
    if (sgr_attr >= 0) p.out += "\x1b[0m";
}

// The terminal cursor follows the model's, and is hidden while that lies
// outside the 80x25 cells or outside the terminal.
void append_cursor(Presenter& p, const VideoModel& v, bool cells_written) {
    int row, col;
    bool visible = video_cursor_cell(v, row, col) && row < p.term_rows && col < p.term_cols;
    if (visible &&
        (cells_written || row != p.cursor_row || col != p.cursor_col || !p.cursor_visible)) {
        append_cursor_move(p.out, row, col);
        p.cursor_row = row;
        p.cursor_col = col;
    }
    if (visible != p.cursor_visible || !p.shown_valid) p.out += visible ? "\x1b[?25h" : "\x1b[?25l";
    p.cursor_visible = visible;
}

} // namespace

void presenter_init(Presenter& p, int term_rows, int term_cols, bool utf8) {
    p.shown_valid = false;
    p.term_rows = term_rows;
    p.term_cols = term_cols;
    p.utf8 = utf8;
    p.cursor_visible = true;
    p.cursor_row = -1;
    p.cursor_col = -1;
    p.bells_rung = 0;
    p.out.clear();
    p.out.reserve(64 * 1024);
}

void presenter_resize(Presenter& p, int term_rows, int term_cols) {
    p.term_rows = term_rows;
    p.term_cols = term_cols;
    p.shown_valid = false;
}

void presenter_invalidate(Presenter& p) {
    p.shown_valid = false;
}

std::string presenter_sgr(uint8_t attr, bool monochrome) {
    char seq[32];
    if (monochrome) {
        // The monochrome display knows normal, intense and reverse video:
        // a light grey background is reverse, the intensity bit is bold.
        bool reverse = (attr & 0x70) == 0x70;
        bool bold = (attr & 0x08) != 0;
        std::snprintf(seq, sizeof seq, "0%s%sm", bold ? ";1" : "", reverse ? ";7" : "");
        return seq;
    }
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x0F; // bit 7 is a bright background, never blink
    int fg_code = (fg & 8 ? 90 : 30) + ansi_colour(fg & 7);
    int bg_code = (bg & 8 ? 100 : 40) + ansi_colour(bg & 7);
    std::snprintf(seq, sizeof seq, "0;%d;%dm", fg_code, bg_code);
    return seq;
}

void presenter_frame(Presenter& p, const VideoModel& v) {
    p.out.clear();
    bool monochrome = v.mode == MONOCHROME_TEXT_MODE;
    bool full = !p.shown_valid;
    if (full) p.out += "\x1b[0m\x1b[H\x1b[2J";
    size_t before = p.out.size();
    p.out += "\x1b[?7l";
    size_t cells_start = p.out.size();
    append_changed_cells(p, v, monochrome);
    bool cells_written = p.out.size() > cells_start;
    if (cells_written)
        p.out += "\x1b[?7h";
    else
        p.out.resize(before);
    append_cursor(p, v, cells_written);
    if (v.bells != p.bells_rung) {
        p.out += '\a';
        p.bells_rung = v.bells;
    }
    p.shown_valid = true;
}

int presenter_exit_row(const Presenter& p, const VideoModel& v) {
    int row, col, next;
    if (video_cursor_cell(v, row, col)) {
        next = col == 0 ? row : row + 1;
    } else {
        next = 0;
        for (int r = 0; r < SCREEN_ROWS; ++r)
            for (int c = 0; c < SCREEN_COLS; ++c)
                if (v.cells[r][c].ch != ' ') next = r + 1;
    }
    int limit = p.term_rows < SCREEN_ROWS ? p.term_rows : SCREEN_ROWS;
    return next < limit ? next : limit;
}
