#include <gtest/gtest.h>

#include <string>

#include "platform/video_model.h"

namespace {

std::string row_text(const VideoModel& v, int row) {
    std::string s;
    for (const Cell& c : v.cells[row]) s += static_cast<char>(c.ch);
    return s;
}

void tty_text(VideoModel& v, const char* text) {
    for (const char* s = text; *s; ++s) video_tty(v, static_cast<uint8_t>(*s));
}

class VideoModelTest : public ::testing::Test {
  protected:
    void SetUp() override { video_reset(v, false); }
    VideoModel v;
};

TEST_F(VideoModelTest, TeletypeKeepsTheAttributeOfTheCell) {
    video_scroll_up(v, 0, 0x1E, 3, 0, 3, 79);
    video_set_cursor(v, 3, 5);
    tty_text(v, "Hi");
    EXPECT_EQ(v.cells[3][5].ch, 'H');
    EXPECT_EQ(v.cells[3][5].attr, 0x1E);
    EXPECT_EQ(v.cells[3][6].attr, 0x1E);
    EXPECT_EQ(v.cursor_col, 7);
}

TEST_F(VideoModelTest, TeletypeControlCharacters) {
    video_set_cursor(v, 2, 10);
    tty_text(v, "abc\b\bX");
    EXPECT_EQ(row_text(v, 2).substr(10, 3), "aXc"); // backspace moves without erasing
    tty_text(v, "\r");
    EXPECT_EQ(v.cursor_col, 0);
    EXPECT_EQ(v.cursor_row, 2);
    tty_text(v, "\n");
    EXPECT_EQ(v.cursor_row, 3);
    EXPECT_EQ(v.cursor_col, 0); // a line feed alone keeps the column
    video_set_cursor(v, 3, 0);
    tty_text(v, "\b");
    EXPECT_EQ(v.cursor_col, 0);
    tty_text(v, "\a\a");
    EXPECT_EQ(v.bells, 2u);
    EXPECT_EQ(v.cells[3][0].ch, ' '); // the bell writes nothing
}

TEST_F(VideoModelTest, TeletypeWrapsAfterColumn79AndScrollsAtTheBottom) {
    video_set_cursor(v, 0, 79);
    tty_text(v, "AB");
    EXPECT_EQ(v.cells[0][79].ch, 'A');
    EXPECT_EQ(v.cells[1][0].ch, 'B');

    video_set_cursor(v, 24, 0);
    tty_text(v, "last");
    tty_text(v, "\r\n");
    EXPECT_EQ(row_text(v, 23).substr(0, 4), "last");
    EXPECT_EQ(row_text(v, 24), std::string(80, ' '));
    EXPECT_EQ(v.cursor_row, 24);
}

TEST_F(VideoModelTest, TeletypeBelowTheScreenShowsNothingAndScrollsNothing) {
    video_set_cursor(v, 0, 0);
    tty_text(v, "top");
    video_set_cursor(v, 24, 0);
    tty_text(v, "bottom");
    video_set_cursor(v, 25, 0); // parked out of sight
    tty_text(v, "\r\n note\r\n");
    EXPECT_EQ(row_text(v, 0).substr(0, 4), "top ");
    EXPECT_EQ(row_text(v, 24).substr(0, 7), "bottom ");
    for (int r = 1; r < 24; ++r) EXPECT_EQ(row_text(v, r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(v.cursor_row, 27);
    EXPECT_EQ(v.cursor_col, 0);
}

TEST_F(VideoModelTest, WriteCharAttrIsLinearAndKeepsTheCursor) {
    video_set_cursor(v, 4, 80); // column 80 is the first cell of the next row
    video_write_char_attr(v, 'Z', 0x70, 1);
    EXPECT_EQ(v.cells[5][0].ch, 'Z');
    EXPECT_EQ(v.cells[5][0].attr, 0x70);
    EXPECT_EQ(v.cursor_row, 4);
    EXPECT_EQ(v.cursor_col, 80);

    video_set_cursor(v, 24, 80); // past the last cell: not shown, no harm
    video_write_char_attr(v, 'Q', 0x70, 1);
    video_set_cursor(v, 25, 0);
    video_write_char_attr(v, 'Q', 0x70, 3);
    for (int r = 0; r < SCREEN_ROWS; ++r) EXPECT_EQ(row_text(v, r).find('Q'), std::string::npos);
}

TEST_F(VideoModelTest, CursorOutsideTheScreenHasNoCell) {
    int row = -1, col = -1;
    video_set_cursor(v, 25, 0);
    EXPECT_FALSE(video_cursor_cell(v, row, col));
    video_set_cursor(v, 24, 79);
    ASSERT_TRUE(video_cursor_cell(v, row, col));
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 79);
    video_set_cursor(v, 3, 80);
    ASSERT_TRUE(video_cursor_cell(v, row, col));
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 0);
}

TEST_F(VideoModelTest, ScrollUpDownAndBlank) {
    for (int r = 11; r <= 24; ++r) {
        video_set_cursor(v, static_cast<uint8_t>(r), 0);
        video_write_char_attr(v, static_cast<uint8_t>('a' + r - 11), 0x17, 80);
    }
    video_scroll_up(v, 3, 0x1E, 11, 0, 24, 80); // right 80 is clipped to the last column
    EXPECT_EQ(v.cells[11][0].ch, 'd');
    EXPECT_EQ(v.cells[21][79].ch, 'n');
    EXPECT_EQ(v.cells[22][0].ch, ' ');
    EXPECT_EQ(v.cells[24][79].attr, 0x1E);

    video_scroll_down(v, 3, 0x70, 11, 0, 24, 80);
    EXPECT_EQ(v.cells[11][5].ch, ' ');
    EXPECT_EQ(v.cells[13][5].attr, 0x70);
    EXPECT_EQ(v.cells[14][0].ch, 'd');
    EXPECT_EQ(v.cells[24][0].ch, 'n');

    video_scroll_up(v, 0, 0x07, 11, 0, 24, 80);
    for (int r = 11; r <= 24; ++r) EXPECT_EQ(row_text(v, r), std::string(80, ' '));
    EXPECT_EQ(v.cells[10][0].ch, ' ');
}

TEST_F(VideoModelTest, ScrollLeavesCellsOutsideTheWindow) {
    video_set_cursor(v, 5, 0);
    video_write_char_attr(v, 'x', 0x07, 80);
    video_scroll_up(v, 0, 0x17, 6, 0, 10, 80);
    EXPECT_EQ(row_text(v, 5), std::string(80, 'x'));
}

TEST_F(VideoModelTest, ModeThreeClearsOnAColourDisplay) {
    video_set_cursor(v, 5, 5);
    video_write_char_attr(v, 'x', 0x1E, 1);
    video_set_mode(v, COLOUR_TEXT_MODE);
    EXPECT_EQ(v.mode, COLOUR_TEXT_MODE);
    EXPECT_EQ(v.cells[5][5].ch, ' ');
    EXPECT_EQ(v.cells[5][5].attr, BLANK_ATTR);
    EXPECT_EQ(v.cursor_row, 0);
}

TEST(VideoModelMonochrome, ModeThreeIsRefused) {
    VideoModel v;
    video_reset(v, true);
    video_set_cursor(v, 5, 5);
    video_write_char_attr(v, 'x', 0x70, 1);
    video_set_mode(v, COLOUR_TEXT_MODE);
    EXPECT_EQ(v.mode, MONOCHROME_TEXT_MODE);
    EXPECT_EQ(v.cells[5][5].ch, 'x');
}

} // namespace
