// A small terminal for tests: it interprets the ECMA-48 subset that the
// presenter sends (cursor addressing, SGR, erase display, cursor visibility,
// auto-wrap) into a grid of code points, and counts every move that a real
// terminal would have to clamp and every scroll, so a test sees what a
// terminal of a given size would show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AnsiScreen {
    AnsiScreen(int rows, int cols);
    void feed(const std::string& bytes);

    uint32_t at(int row, int col) const { return glyphs[row * cols + col]; }
    const std::string& sgr_at(int row, int col) const { return sgrs[row * cols + col]; }

    int rows;
    int cols;
    std::vector<uint32_t> glyphs;
    std::vector<std::string> sgrs; // the SGR parameters in force when each cell was written
    int row = 0;
    int col = 0;
    bool cursor_visible = true;
    bool autowrap = true;
    std::string sgr = "0";
    int clamped_moves = 0; // cursor addresses past the last row or column
    int scrolls = 0;       // lines scrolled off the top
    int bells = 0;
    int stray_bytes = 0; // control bytes or sequences that the presenter should not send

  private:
    void print(uint32_t cp);
    void control_sequence(const std::string& params, char final);
    bool pending_wrap_ = false;
};
