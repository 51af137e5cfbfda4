#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ansi_screen.h"
#include "platform/cp437.h"
#include "platform/video_model.h"
#include "posix/presenter.h"
#include "test_helpers.h"

namespace {

struct PresenterFixture : ::testing::Test {
    VideoModel v;
    Presenter p;
    void SetUp() override {
        video_reset(v, false);
        presenter_init(p, SCREEN_ROWS, SCREEN_COLS, true);
    }
    void put(int row, int col, uint8_t ch, uint8_t attr) {
        video_set_cursor(v, static_cast<uint8_t>(row), static_cast<uint8_t>(col));
        video_write_char_attr(v, ch, attr, 1);
    }
    std::string frame() {
        presenter_frame(p, v);
        return p.out;
    }
};

// The text a terminal would print, escape sequences removed.
std::string printed(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b') {
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E && bytes[i] != '['))
                ++i;
            continue;
        }
        text += bytes[i];
    }
    return text;
}

std::string utf8_of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// ---- Colours ------------------------------------------------------------------

struct Colour {
    int pc;      // the PC's colour number
    int ansi_fg; // the SGR foreground code of the same colour
    const char* name;
};

void PrintTo(const Colour& c, std::ostream* os) {
    *os << c.name;
}

class ColourTable : public ::testing::TestWithParam<Colour> {};

TEST_P(ColourTable, ForegroundOnBlack) {
    const Colour& c = GetParam();
    EXPECT_EQ(presenter_sgr(static_cast<uint8_t>(c.pc), false),
              "0;" + std::to_string(c.ansi_fg) + ";40m")
        << c.name;
}

TEST_P(ColourTable, BackgroundUnderBlack) {
    const Colour& c = GetParam();
    EXPECT_EQ(presenter_sgr(static_cast<uint8_t>(c.pc << 4), false),
              "0;30;" + std::to_string(c.ansi_fg + 10) + "m")
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    AllSixteen, ColourTable,
    ::testing::Values(Colour{0, 30, "black"}, Colour{1, 34, "blue"}, Colour{2, 32, "green"},
                      Colour{3, 36, "cyan"}, Colour{4, 31, "red"}, Colour{5, 35, "magenta"},
                      Colour{6, 33, "brown"}, Colour{7, 37, "light grey"},
                      Colour{8, 90, "dark grey"}, Colour{9, 94, "light blue"},
                      Colour{10, 92, "light green"}, Colour{11, 96, "light cyan"},
                      Colour{12, 91, "light red"}, Colour{13, 95, "light magenta"},
                      Colour{14, 93, "yellow"}, Colour{15, 97, "white"}),
    readable_name<Colour>);

struct MonoCase {
    uint8_t attr;
    const char* sgr;
};

void PrintTo(const MonoCase& c, std::ostream* os) {
    *os << "attribute " << std::hex << std::uppercase << int{c.attr} << "h";
}

class MonochromeTable : public ::testing::TestWithParam<MonoCase> {};

TEST_P(MonochromeTable, ShowsOnlyReverseBoldAndNormal) {
    EXPECT_EQ(presenter_sgr(GetParam().attr, true), GetParam().sgr);
}

INSTANTIATE_TEST_SUITE_P(Attributes, MonochromeTable,
                         ::testing::Values(MonoCase{0x07, "0m"}, MonoCase{0x70, "0;7m"},
                                           MonoCase{0x0F, "0;1m"}, MonoCase{0x78, "0;1;7m"},
                                           MonoCase{0x01, "0m"}, MonoCase{0x87, "0m"},
                                           MonoCase{0xF0, "0;7m"}, MonoCase{0x17, "0m"}),
                         readable_name<MonoCase>);

TEST_F(PresenterFixture, MonochromeModeUsesTheMonochromeRendering) {
    video_reset(v, true);
    put(0, 0, 'A', 0x70);
    put(0, 1, 'B', 0x1E);
    std::string out = frame();
    EXPECT_NE(out.find("\x1b[0;7mA"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;1mB"), std::string::npos);
    EXPECT_EQ(out.find("44m"), std::string::npos) << "no colour in monochrome";
}

TEST_F(PresenterFixture, CellsCarryTheirColours) {
    put(3, 5, 'Q', 0x1E);
    AnsiScreen term(SCREEN_ROWS, SCREEN_COLS);
    term.feed(frame());
    EXPECT_EQ(term.at(3, 5), static_cast<uint32_t>('Q'));
    EXPECT_EQ(term.sgr_at(3, 5), "0;93;44");
    EXPECT_EQ(term.sgr_at(3, 6), "0;37;40");
    EXPECT_EQ(term.sgr, "0") << "attributes are reset after the cells";
}

// ---- Changes ------------------------------------------------------------------

TEST_F(PresenterFixture, FirstFrameClearsAndDrawsEverything) {
    video_scroll_up(v, 0, 0x17, 11, 0, 24, 79);
    AnsiScreen term(SCREEN_ROWS, SCREEN_COLS);
    term.glyphs.assign(term.glyphs.size(), 'x'); // whatever the terminal showed before
    term.feed(frame());
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            ASSERT_EQ(term.at(r, c), static_cast<uint32_t>(' ')) << r << "," << c;
            ASSERT_EQ(term.sgr_at(r, c), r >= 11 ? "0;37;44" : "0;37;40") << r << "," << c;
        }
    EXPECT_EQ(term.stray_bytes, 0);
}

TEST_F(PresenterFixture, OnlyChangedCellsAreWritten) {
    frame();
    put(5, 10, 'X', 0x07);
    put(20, 79, 'Y', 0x07);
    std::string out = frame();
    EXPECT_EQ(printed(out), "XY");
    EXPECT_NE(out.find("\x1b[6;11H"), std::string::npos);
    EXPECT_NE(out.find("\x1b[21;80H"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
}

TEST_F(PresenterFixture, NothingChangedSendsNothing) {
    frame();
    EXPECT_EQ(frame(), "");
    put(1, 1, 'Z', 0x07);
    frame();
    put(1, 1, 'Z', 0x07); // the same cell again
    EXPECT_EQ(printed(frame()), "");
}

TEST_F(PresenterFixture, AdjacentCellsNeedOneCursorMove) {
    frame();
    video_set_cursor(v, 12, 0);
    for (char ch : std::string("Hello")) video_tty(v, static_cast<uint8_t>(ch));
    std::string out = frame();
    EXPECT_NE(out.find("\x1b[13;1H\x1b[0;37;40mHello"), std::string::npos) << out;
}

// Random edits, frame after frame: what the terminal shows always matches the
// model.
TEST_F(PresenterFixture, TerminalFollowsTheModelThroughManyFrames) {
    AnsiScreen term(SCREEN_ROWS, SCREEN_COLS);
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int step = 0; step < 200; ++step) {
        for (int k = static_cast<int>(next() % 20); k > 0; --k)
            put(static_cast<int>(next() % 25), static_cast<int>(next() % 80),
                static_cast<uint8_t>(next() % 256), static_cast<uint8_t>(next() % 256));
        if (step % 37 == 0) video_scroll_up(v, 3, 0x17, 11, 0, 24, 79);
        term.feed(frame());
        for (int r = 0; r < SCREEN_ROWS; ++r)
            for (int c = 0; c < SCREEN_COLS; ++c) {
                ASSERT_EQ(term.at(r, c), cp437_code_point(v.cells[r][c].ch))
                    << "step " << step << " at " << r << "," << c;
                ASSERT_EQ(term.sgr_at(r, c),
                          presenter_sgr(v.cells[r][c].attr, false)
                              .substr(0, presenter_sgr(v.cells[r][c].attr, false).size() - 1));
            }
    }
    EXPECT_EQ(term.scrolls, 0);
    EXPECT_EQ(term.clamped_moves, 0);
    EXPECT_EQ(term.stray_bytes, 0);
}

TEST_F(PresenterFixture, BellRingsOncePerRing) {
    frame();
    video_tty(v, 0x07);
    AnsiScreen term(SCREEN_ROWS, SCREEN_COLS);
    term.feed(frame());
    EXPECT_EQ(term.bells, 1);
    term.feed(frame());
    EXPECT_EQ(term.bells, 1);
}

// ---- Terminal size ------------------------------------------------------------

struct Size {
    int rows;
    int cols;
};

void PrintTo(const Size& c, std::ostream* os) {
    *os << c.cols << "x" << c.rows;
}

class TerminalSizes : public ::testing::TestWithParam<Size> {};

// A full screen is shown at the top left of a larger terminal and clipped in
// a smaller one; nothing is written past the last row or column and the
// terminal never scrolls, the bottom-right cell included.
TEST_P(TerminalSizes, ScreenSitsTopLeftAndIsClipped) {
    Size s = GetParam();
    VideoModel v;
    video_reset(v, false);
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c)
            v.cells[r][c] = Cell{uint8_t('A' + (r + c) % 26), 0x17};
    Presenter p;
    presenter_init(p, s.rows, s.cols, true);
    AnsiScreen term(s.rows, s.cols);
    presenter_frame(p, v);
    term.feed(p.out);
    v.cells[24][79].ch = '!';
    presenter_frame(p, v);
    term.feed(p.out);
    EXPECT_EQ(term.scrolls, 0);
    EXPECT_EQ(term.clamped_moves, 0);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c) {
            uint32_t want = r < SCREEN_ROWS && c < SCREEN_COLS ? v.cells[r][c].ch : ' ';
            ASSERT_EQ(term.at(r, c), want) << r << "," << c;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizes,
                         ::testing::Values(Size{25, 80}, Size{10, 30}, Size{25, 79}, Size{24, 80},
                                           Size{1, 1}, Size{40, 132}),
                         readable_name<Size>);

TEST(PresenterResize, ForcesAFullRedraw) {
    VideoModel v;
    video_reset(v, false);
    v.cells[2][2] = Cell{'K', 0x07};
    Presenter p;
    presenter_init(p, 25, 80, true);
    presenter_frame(p, v);
    presenter_resize(p, 30, 100);
    presenter_frame(p, v);
    EXPECT_NE(p.out.find("\x1b[2J"), std::string::npos);
    AnsiScreen term(30, 100);
    term.glyphs.assign(term.glyphs.size(), '?'); // what the terminal did with the old frame
    term.feed(p.out);
    EXPECT_EQ(term.at(2, 2), static_cast<uint32_t>('K'));
    EXPECT_EQ(term.at(29, 99), static_cast<uint32_t>(' '));
}

// ---- Cursor -------------------------------------------------------------------

struct CursorCase {
    int model_row, model_col;
    bool visible;
    int term_row, term_col;
};

void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << "row " << c.model_row << " column " << c.model_col;
}

class CursorPlacement : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorPlacement, FollowsTheModelOrHides) {
    CursorCase c = GetParam();
    VideoModel v;
    video_reset(v, false);
    Presenter p;
    presenter_init(p, 25, 80, true);
    AnsiScreen term(25, 80);
    presenter_frame(p, v);
    term.feed(p.out);
    video_set_cursor(v, static_cast<uint8_t>(c.model_row), static_cast<uint8_t>(c.model_col));
    presenter_frame(p, v);
    term.feed(p.out);
    EXPECT_EQ(term.cursor_visible, c.visible);
    if (c.visible) {
        EXPECT_EQ(term.row, c.term_row);
        EXPECT_EQ(term.col, c.term_col);
    }
    // And back on the screen it shows again.
    video_set_cursor(v, 7, 9);
    presenter_frame(p, v);
    term.feed(p.out);
    EXPECT_TRUE(term.cursor_visible);
    EXPECT_EQ(term.row, 7);
    EXPECT_EQ(term.col, 9);
    EXPECT_EQ(term.clamped_moves, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CursorPlacement,
    ::testing::Values(CursorCase{0, 0, true, 0, 0}, CursorCase{24, 79, true, 24, 79},
                      CursorCase{3, 80, true, 4, 0}, // column 80 is the next row's first cell
                      CursorCase{25, 0, false, 0, 0}, CursorCase{24, 80, false, 0, 0},
                      CursorCase{255, 255, false, 0, 0}),
    readable_name<CursorCase>);

TEST(PresenterCursor, HiddenWhenOutsideASmallTerminal) {
    VideoModel v;
    video_reset(v, false);
    video_set_cursor(v, 12, 40);
    Presenter p;
    presenter_init(p, 10, 30, true);
    AnsiScreen term(10, 30);
    presenter_frame(p, v);
    term.feed(p.out);
    EXPECT_FALSE(term.cursor_visible);
    EXPECT_EQ(term.clamped_moves, 0);
}

struct ExitCase {
    int cursor_row, cursor_col;
    int last_text_row; // -1: none
    int term_rows;
    int exit_row;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << "cursor " << c.cursor_row << "," << c.cursor_col;
    if (c.last_text_row < 0)
        *os << " no text";
    else
        *os << " text to " << c.last_text_row;
    *os << " on " << c.term_rows << " rows";
}

class ExitRow : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitRow, IsTheLineAfterTheLastOutput) {
    ExitCase c = GetParam();
    VideoModel v;
    video_reset(v, false);
    if (c.last_text_row >= 0) v.cells[c.last_text_row][3].ch = 'T';
    video_set_cursor(v, static_cast<uint8_t>(c.cursor_row), static_cast<uint8_t>(c.cursor_col));
    Presenter p;
    presenter_init(p, c.term_rows, 80, true);
    EXPECT_EQ(presenter_exit_row(p, v), c.exit_row);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitRow,
                         ::testing::Values(ExitCase{13, 0, 12, 25, 13}, // after a line break
                                           ExitCase{12, 5, 12, 25, 13}, // within a line
                                           ExitCase{25, 0, 20, 25, 21}, // cursor parked off screen
                                           ExitCase{25, 0, 24, 25, 25}, // below the last row
                                           ExitCase{25, 0, -1, 25, 0},
                                           ExitCase{13, 0, 12, 10, 10}, // clipped to the terminal
                                           ExitCase{24, 10, 24, 40, 25}),
                         readable_name<ExitCase>);

// ---- Glyphs -------------------------------------------------------------------

struct GlyphCase {
    uint8_t ch;
    uint32_t code_point;
    char ascii;
};

void PrintTo(const GlyphCase& c, std::ostream* os) {
    *os << "code " << std::hex << std::uppercase << int{c.ch} << "h";
}

class GlyphTable : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphTable, Utf8AndAsciiForms) {
    GlyphCase g = GetParam();
    EXPECT_EQ(cp437_code_point(g.ch), g.code_point);
    EXPECT_EQ(cp437_ascii(g.ch), g.ascii);
    char bytes[4];
    size_t n = cp437_utf8(g.ch, bytes);
    EXPECT_EQ(std::string(bytes, n), utf8_of(g.code_point));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, GlyphTable,
    ::testing::Values(
        GlyphCase{0x10, 0x25BA, '>'}, GlyphCase{0x11, 0x25C4, '<'}, GlyphCase{0xDB, 0x2588, '#'},
        GlyphCase{0xDD, 0x258C, '['}, GlyphCase{0xDE, 0x2590, ']'}, GlyphCase{0xDC, 0x2584, '_'},
        GlyphCase{0xDF, 0x2580, '^'}, GlyphCase{0xCD, 0x2550, '='}, GlyphCase{0xC4, 0x2500, '-'},
        GlyphCase{0xB3, 0x2502, '|'}, GlyphCase{0xC9, 0x2554, '+'}, GlyphCase{0x01, 0x263A, 'o'},
        GlyphCase{0x03, 0x2665, '*'}, GlyphCase{0x82, 0x00E9, 'e'}, GlyphCase{0x9B, 0x00A2, 'c'},
        GlyphCase{0xE1, 0x00DF, 'B'}, GlyphCase{0xFF, 0x00A0, ' '}, GlyphCase{0x7F, 0x2302, '^'},
        GlyphCase{'A', 'A', 'A'}, GlyphCase{0x00, ' ', ' '}),
    readable_name<GlyphCase>);

TEST(GlyphTables, EveryCharacterHasItsOwnPrintableGlyph) {
    std::set<uint32_t> seen;
    for (int ch = 1; ch < 256; ++ch) {
        uint32_t cp = cp437_code_point(static_cast<uint8_t>(ch));
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "control glyph for " << ch;
        EXPECT_TRUE(seen.insert(cp).second) << "glyph of " << ch << " used twice";
        char a = cp437_ascii(static_cast<uint8_t>(ch));
        EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << "ASCII stand-in of " << ch;
    }
}

TEST(GlyphTables, TypedCodePointsMapBackToTheUpperHalfOnly) {
    for (int ch = 0x80; ch < 256; ++ch)
        EXPECT_EQ(cp437_from_code_point(cp437_code_point(static_cast<uint8_t>(ch))), ch);
    EXPECT_EQ(cp437_from_code_point(0x2665), -1) << "a heart must not become 03h";
    EXPECT_EQ(cp437_from_code_point('A'), -1);
    EXPECT_EQ(cp437_from_code_point(0x20AC), -1);
}

TEST(PresenterGlyphs, AsciiTerminalGetsNoHighOrControlBytes) {
    VideoModel v;
    video_reset(v, false);
    for (int i = 0; i < 256; ++i) v.cells[i / 80][i % 80] = Cell{static_cast<uint8_t>(i), 0x17};
    Presenter p;
    presenter_init(p, 25, 80, false);
    presenter_frame(p, v);
    std::string text = printed(p.out);
    for (char b : p.out) EXPECT_LT(static_cast<uint8_t>(b), 0x80);
    for (char b : text) EXPECT_GE(static_cast<uint8_t>(b), 0x20);
    AnsiScreen term(25, 80);
    term.feed(p.out);
    EXPECT_EQ(term.stray_bytes, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(term.at(i / 80, i % 80),
                  static_cast<uint32_t>(cp437_ascii(static_cast<uint8_t>(i))));
}

TEST(PresenterGlyphs, Utf8TerminalGetsTheGlyphs) {
    VideoModel v;
    video_reset(v, false);
    v.cells[0][0] = Cell{0x10, 0x07};
    v.cells[0][1] = Cell{0xDB, 0x07};
    v.cells[0][2] = Cell{0x11, 0x07};
    Presenter p;
    presenter_init(p, 25, 80, true);
    presenter_frame(p, v);
    EXPECT_NE(p.out.find("\xE2\x96\xBA\xE2\x96\x88\xE2\x97\x84"), std::string::npos);
}

} // namespace
