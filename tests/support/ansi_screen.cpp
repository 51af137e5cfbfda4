#include "ansi_screen.h"

#include <cstdlib>

AnsiScreen::AnsiScreen(int r, int c)
    : rows(r), cols(c), glyphs(static_cast<size_t>(r * c), ' '),
      sgrs(static_cast<size_t>(r * c), "0") {}

void AnsiScreen::print(uint32_t cp) {
    if (pending_wrap_) {
        pending_wrap_ = false;
        col = 0;
        if (++row == rows) {
            row = rows - 1;
            ++scrolls;
        }
    }
    glyphs[row * cols + col] = cp;
    sgrs[row * cols + col] = sgr;
    if (col + 1 < cols)
        ++col;
    else if (autowrap)
        pending_wrap_ = true;
}

void AnsiScreen::control_sequence(const std::string& params, char final) {
    pending_wrap_ = false;
    if (final == 'H') {
        int r = 1, c = 1;
        size_t semi = params.find(';');
        if (!params.empty()) r = std::atoi(params.substr(0, semi).c_str());
        if (semi != std::string::npos) c = std::atoi(params.substr(semi + 1).c_str());
        if (r > rows || c > cols || r < 1 || c < 1) ++clamped_moves;
        row = r < 1 ? 0 : r > rows ? rows - 1 : r - 1;
        col = c < 1 ? 0 : c > cols ? cols - 1 : c - 1;
    } else if (final == 'm') {
        sgr = params.empty() ? "0" : params;
    } else if (final == 'J' && params == "2") {
        for (auto& g : glyphs) g = ' ';
        for (auto& s : sgrs) s = sgr;
    } else if (params == "?25" && (final == 'h' || final == 'l')) {
        cursor_visible = final == 'h';
    } else if (params == "?7" && (final == 'h' || final == 'l')) {
        autowrap = final == 'h';
    } else {
        ++stray_bytes;
    }
}

void AnsiScreen::feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b == 0x1B) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                ++stray_bytes;
                ++i;
                continue;
            }
            size_t j = i + 2;
            while (j < bytes.size() &&
                   (static_cast<uint8_t>(bytes[j]) < 0x40 || static_cast<uint8_t>(bytes[j]) > 0x7E))
                ++j;
            if (j >= bytes.size()) {
                ++stray_bytes;
                break;
            }
            control_sequence(bytes.substr(i + 2, j - i - 2), bytes[j]);
            i = j + 1;
        } else if (b == 0x07) {
            ++bells;
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            ++stray_bytes;
            ++i;
        } else if (b < 0x80) {
            print(b);
            ++i;
        } else {
            int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            uint32_t cp = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
            for (int k = 1; k <= extra && i + k < bytes.size(); ++k)
                cp = (cp << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
            print(cp);
            i += 1 + extra;
        }
    }
}
