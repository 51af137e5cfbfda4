#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_io.h"
#include "console/screen.h"
#include "fake_session.h"
#include "golden_screen.h"
#include "test_helpers.h"

namespace {

// The screen as init_screen leaves it: blank everywhere, in three bands.
GoldenScreen blank_bands(uint8_t top, uint8_t lower, uint8_t text) {
    GoldenScreen g{
        0, std::vector<std::string>(SCREEN_ROWS), {}, {{'r', top}, {'b', lower}, {'t', text}}};
    for (int row = 0; row < SCREEN_ROWS; ++row)
        g.attrs.push_back(row < 6 ? "r" : row < 11 ? "b" : "t");
    return g;
}

struct DisplayCase {
    const char* name;
    bool monochrome_display;
    uint8_t mode;
    int16_t banner_top, banner_lower, text, highlight;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class InitScreen : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(InitScreen, PicksTheAttributeSetAndBlanksTheThreeBands) {
    const DisplayCase& c = GetParam();
    FakeSession s(c.monochrome_display);
    s.fake.seam.screen->set_cursor(0, 4, 4);
    s.fake.seam.screen->write_char_attr(0, 'x', 0x2A, 2000); // leftovers of whatever ran before
    init_screen();
    EXPECT_EQ(s.fake.seam.screen->get_video_mode(), c.mode);
    EXPECT_EQ(banner_top_attr, c.banner_top);
    EXPECT_EQ(banner_lower_attr, c.banner_lower);
    EXPECT_EQ(text_attr, c.text);
    EXPECT_EQ(highlight_attr, c.highlight);
    EXPECT_TRUE(matches_golden(s.fake.video(), blank_bands(static_cast<uint8_t>(c.banner_top),
                                                           static_cast<uint8_t>(c.banner_lower),
                                                           static_cast<uint8_t>(c.text))));
    const TextWindow* windows[] = {&banner_window, &banner_lower_window, &text_window};
    const int16_t tops[] = {0, 6, 11}, bottoms[] = {10, 10, 24};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i]->page, 0);
        EXPECT_EQ(windows[i]->top, tops[i]);
        EXPECT_EQ(windows[i]->left, 0);
        EXPECT_EQ(windows[i]->bottom, bottoms[i]);
        EXPECT_EQ(windows[i]->right, 80);
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, InitScreen,
                         ::testing::Values(DisplayCase{"colour", false, 3, 0x74, 0x70, 0x17, 0x1E},
                                           DisplayCase{"monochrome", true, 7, 0x70, 0x70, 0x07,
                                                       0x0F}),
                         readable_name<DisplayCase>);

TEST(InitScreen, AColourDisplayAfterAMonochromeOneGetsTheColourSetBack) {
    {
        FakeSession mono(true);
        init_screen();
    }
    FakeSession colour(false);
    init_screen();
    EXPECT_EQ(text_attr, 0x17);
    EXPECT_EQ(highlight_attr, 0x1E);
}

// Console output knows nothing of attributes: each character takes the
// attribute its cell already holds, so every band shows its own colours.
TEST(ConsoleText, TakesTheColoursOfTheWindowItLandsIn) {
    FakeSession s;
    init_screen();
    const int rows[] = {2, 8, 15};
    const uint8_t attrs[] = {0x74, 0x70, 0x17};
    for (int i = 0; i < 3; ++i) {
        s.fake.seam.screen->set_cursor(0, static_cast<uint8_t>(rows[i]), 30);
        console_text("Quorvalen");
        for (int col = 30; col < 39; ++col) {
            EXPECT_EQ(s.fake.attr_at(rows[i], col), attrs[i])
                << "row " << rows[i] << " col " << col;
        }
        EXPECT_EQ(s.fake.row_text(rows[i]).substr(30, 9), "Quorvalen");
    }
}

TEST(ConsoleText, TakesTheColoursOfAFreshlyBlankedWindow) {
    FakeSession s;
    init_screen();
    scroll_window(&text_window, 0, 0x4F);
    s.fake.seam.screen->set_cursor(0, 12, 0);
    console_text("line one\nline two");
    EXPECT_EQ(s.fake.screen_text(12, 13), "line one\nline two");
    for (int col = 0; col < 8; ++col) {
        EXPECT_EQ(s.fake.attr_at(12, col), 0x4F);
        EXPECT_EQ(s.fake.attr_at(13, col), 0x4F);
    }
    EXPECT_EQ(s.fake.attr_at(10, 0), 0x70); // the banner kept its own
}

TEST(ClearScreen, BlanksOnlyTheTextAreaAndStartsAtRowTwelve) {
    FakeSession s;
    init_screen();
    s.fake.seam.screen->set_cursor(0, 0, 0);
    s.fake.seam.screen->write_char_attr(0, 'x', 0x2A, 2000);
    cursor_pos = ScreenPos{3, 7};
    clear_screen();
    GoldenScreen g{0, {}, {}, {{'x', 0x2A}, {'t', 0x17}}};
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        g.text.push_back(row < 11 ? std::string(80, 'x') : "");
        g.attrs.push_back(row < 11 ? "x" : "t");
    }
    EXPECT_TRUE(matches_golden(s.fake.video(), g));
    EXPECT_EQ(cursor_pos.row, 12);
    EXPECT_EQ(cursor_pos.col, 0);
    EXPECT_EQ(s.fake.video().cursor_row, 12);
    EXPECT_EQ(s.fake.video().cursor_col, 0);
}

struct Spot {
    int row, col;
};

struct ColumnCase {
    const char* name;
    int16_t start_col;
    const char* text;
    std::vector<Spot> cells; // where each character lands
    ScreenPos end;           // the position afterwards
};

void PrintTo(const ColumnCase& c, std::ostream* os) {
    *os << c.name;
}

class PutStringAttr : public ::testing::TestWithParam<ColumnCase> {};

// After column 79 the position reads column 80, which the linear text buffer
// shows as the first cell of the next row; the one after it is column 1.
TEST_P(PutStringAttr, FollowsTheColumnRule) {
    const ColumnCase& c = GetParam();
    FakeSession s;
    init_screen();
    ScreenPos pos{15, c.start_col};
    put_string_attr(&text_window, &pos, c.text, 0x1E);
    EXPECT_EQ(pos.row, c.end.row);
    EXPECT_EQ(pos.col, c.end.col);
    for (size_t i = 0; i < c.cells.size(); ++i) {
        EXPECT_EQ(s.fake.char_at(c.cells[i].row, c.cells[i].col), static_cast<uint8_t>(c.text[i]))
            << "character " << i;
        EXPECT_EQ(s.fake.attr_at(c.cells[i].row, c.cells[i].col), 0x1E) << "character " << i;
    }
    int written = 0;
    for (int row = 11; row < SCREEN_ROWS; ++row)
        for (int col = 0; col < SCREEN_COLS; ++col) written += s.fake.attr_at(row, col) == 0x1E;
    EXPECT_EQ(written, static_cast<int>(c.cells.size())) << "cells written elsewhere";
    // The BIOS cursor stays on the last character written.
    int row = -1, col = -1;
    ASSERT_TRUE(video_cursor_cell(s.fake.video(), row, col));
    EXPECT_EQ(row, c.cells.back().row);
    EXPECT_EQ(col, c.cells.back().col);
}

INSTANTIATE_TEST_SUITE_P(
    Screen, PutStringAttr,
    ::testing::Values(
        ColumnCase{"within_a_row", 0, "xyz", {{15, 0}, {15, 1}, {15, 2}}, {15, 3}},
        ColumnCase{"last_column", 79, "a", {{15, 79}}, {15, 80}},
        ColumnCase{"column_80_is_the_next_row", 79, "ab", {{15, 79}, {16, 0}}, {16, 1}},
        ColumnCase{"across_the_edge", 78, "abcd", {{15, 78}, {15, 79}, {16, 0}, {16, 1}}, {16, 2}}),
    readable_name<ColumnCase>);

TEST(PutCharAttr, MovesTheCursorToThePositionBeforeWriting) {
    FakeSession s;
    init_screen();
    ScreenPos pos{13, 79};
    put_char_attr(&text_window, &pos, 'A', 0x1E);
    put_char_attr(&text_window, &pos, 'B', 0x1E);
    EXPECT_EQ(s.fake.char_at(13, 79), 'A');
    EXPECT_EQ(s.fake.char_at(14, 0), 'B');
    EXPECT_EQ(s.fake.video().cursor_row, 13); // the BIOS was told column 80 of row 13
    EXPECT_EQ(s.fake.video().cursor_col, 80);
    EXPECT_EQ(pos.row, 14);
    EXPECT_EQ(pos.col, 1);
}

TEST(PutStringAttr, AnEmptyTextWritesNothingAndLeavesTheCursor) {
    FakeSession s;
    init_screen();
    s.fake.seam.screen->set_cursor(0, 3, 3);
    ScreenPos pos{15, 10};
    put_string_attr(&text_window, &pos, "", 0x1E);
    EXPECT_EQ(pos.row, 15);
    EXPECT_EQ(pos.col, 10);
    EXPECT_EQ(s.fake.video().cursor_row, 3);
    EXPECT_EQ(s.fake.video().cursor_col, 3);
    EXPECT_TRUE(matches_golden(s.fake.video(), blank_bands(0x74, 0x70, 0x17)));
}

struct ScrollCase {
    const char* name;
    int16_t lines;
    // The label of each text-area row afterwards (rows 11 to 24), a space
    // for a blank row.
    const char* labels;
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class ScrollWindow : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollWindow, MovesTheTextAreaAndBlanksWhatItUncovers) {
    const ScrollCase& c = GetParam();
    FakeSession s;
    init_screen();
    for (int row = 11; row < SCREEN_ROWS; ++row) {
        s.fake.seam.screen->set_cursor(0, static_cast<uint8_t>(row), 0);
        s.fake.seam.screen->write_char_attr(0, static_cast<uint8_t>('A' + row - 11), 0x17, 80);
    }
    s.fake.seam.screen->set_cursor(0, 5, 5);
    scroll_window(&text_window, c.lines, 0x4F);
    for (int row = 11; row < SCREEN_ROWS; ++row) {
        char label = c.labels[row - 11];
        std::string expected = label == ' ' ? std::string(80, ' ') : std::string(80, label);
        EXPECT_EQ(s.fake.row_text(row), expected) << "row " << row;
        EXPECT_EQ(s.fake.attr_at(row, 79), label == ' ' ? 0x4F : 0x17) << "row " << row;
    }
    EXPECT_EQ(s.fake.attr_at(10, 0), 0x70);  // the banner is outside the window
    EXPECT_EQ(s.fake.video().cursor_row, 5); // scrolling leaves the cursor
    EXPECT_EQ(s.fake.video().cursor_col, 5);
}

INSTANTIATE_TEST_SUITE_P(Screen, ScrollWindow,
                         ::testing::Values(ScrollCase{"blank", 0, "              "},
                                           ScrollCase{"up_three", 3, "DEFGHIJKLMN   "},
                                           ScrollCase{"down_three", -3, "   ABCDEFGHIJK"}),
                         readable_name<ScrollCase>);

} // namespace
