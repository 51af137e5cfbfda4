#include "golden_screen.h"

#include <cstdio>

namespace {

constexpr int MAX_REPORTED_CELLS = 8;

// The row's text with bytes outside printable ASCII as \xNN.
std::string shown(const VideoModel& screen, int row) {
    std::string s;
    for (const Cell& c : screen.cells[row]) {
        if (c.ch >= 0x20 && c.ch < 0x7F) {
            s += static_cast<char>(c.ch);
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c.ch);
            s += code;
        }
    }
    return s;
}

std::string cell_text(uint8_t ch, uint8_t attr) {
    char text[32];
    std::snprintf(text, sizeof text, "char %02Xh attr %02Xh", ch, attr);
    return text;
}

// Checks that the golden screen itself is well formed.
::testing::AssertionResult check_shape(const GoldenScreen& golden) {
    if (golden.attrs.size() != golden.text.size())
        return ::testing::AssertionFailure()
               << "golden screen: text and attribute rows differ in number";
    if (golden.first_row < 0 ||
        golden.first_row + static_cast<int>(golden.text.size()) > SCREEN_ROWS)
        return ::testing::AssertionFailure() << "golden screen: rows outside the screen";
    for (size_t i = 0; i < golden.text.size(); ++i) {
        if (golden.text[i].size() > SCREEN_COLS)
            return ::testing::AssertionFailure()
                   << "golden screen: text row " << i << " is longer than the screen";
        if (golden.attrs[i].empty() || golden.attrs[i].size() > SCREEN_COLS)
            return ::testing::AssertionFailure()
                   << "golden screen: attribute row " << i << " is empty or too long";
        for (char key : golden.attrs[i])
            if (golden.legend.count(key) == 0)
                return ::testing::AssertionFailure()
                       << "golden screen: attribute key '" << key << "' is not in the legend";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult matches_golden(const VideoModel& screen, const GoldenScreen& golden) {
    ::testing::AssertionResult shape = check_shape(golden);
    if (!shape) return shape;
    std::string report;
    std::vector<int> bad_rows;
    int bad_cells = 0;
    for (size_t i = 0; i < golden.text.size(); ++i) {
        int row = golden.first_row + static_cast<int>(i);
        const std::string& text = golden.text[i];
        const std::string& keys = golden.attrs[i];
        bool row_bad = false;
        for (int col = 0; col < SCREEN_COLS; ++col) {
            auto at = static_cast<size_t>(col);
            uint8_t ch = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
            uint8_t attr = golden.legend.at(at < keys.size() ? keys[at] : keys.back());
            const Cell& cell = screen.cells[row][col];
            if (cell.ch == ch && cell.attr == attr) continue;
            row_bad = true;
            if (++bad_cells <= MAX_REPORTED_CELLS)
                report += "\n  (" + std::to_string(row) + "," + std::to_string(col) + ") " +
                          cell_text(cell.ch, cell.attr) + ", expected " + cell_text(ch, attr);
        }
        if (row_bad) bad_rows.push_back(row);
    }
    if (bad_cells == 0) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << bad_cells << " cells differ:" << report;
    for (int row : bad_rows)
        failure << "\n  row " << row << " shows [" << shown(screen, row) << "]";
    return failure;
}
