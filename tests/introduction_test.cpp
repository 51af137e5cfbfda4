#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/break_handling.h"
#include "console/screen.h"
#include "control/introduction.h"
#include "control/program.h"
#include "fake_session.h"
#include "golden_screens.h"
#include "test_helpers.h"

namespace {

const std::string PROMPT =
    " ----- Q to quit program, S to skip the rest, any other key to continue -----";
const char* HINT = "Use ``cls'' to clear the screen.";
constexpr int VERSION_FIELD = 36;

std::string padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

std::string line(int index) {
    return intro_lines[index];
}

// ---------------------------------------------------------------------------
// The introduction text

TEST(IntroLines, HoldFiftyFiveLinesAndTheNullEnd) {
    for (int i = 0; i < INTRO_LINE_COUNT; ++i) EXPECT_NE(intro_lines[i], nullptr) << "line " << i;
    EXPECT_EQ(intro_lines[INTRO_LINE_COUNT], nullptr);
}

TEST(IntroLines, FitOnOneScreenRowWithoutControlCharacters) {
    for (int i = 0; i < INTRO_LINE_COUNT; ++i) {
        std::string text = line(i);
        EXPECT_LE(text.size(), 79u) << "line " << i;
        for (unsigned char c : text) EXPECT_GE(c, 0x20) << "line " << i;
        if (!text.empty()) {
            EXPECT_NE(text.back(), ' ') << "line " << i << " ends in a blank";
        }
    }
}

TEST(IntroLines, EmptyExactlyWhereThePagesLeaveARowFree) {
    const std::set<int> empty = {1, 3, 6, 13, 19, 33, 34, 35, 47, 53};
    for (int i = 0; i < INTRO_LINE_COUNT; ++i)
        EXPECT_EQ(line(i).empty(), empty.count(i) == 1) << "line " << i;
}

struct FixedLine {
    int index;
    const char* text;
};

void PrintTo(const FixedLine& c, std::ostream* os) {
    *os << "line " << c.index;
}

class FixedLines : public ::testing::TestWithParam<FixedLine> {};

TEST_P(FixedLines, StandToTheCharacter) {
    EXPECT_EQ(line(GetParam().index), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    IntroLines, FixedLines,
    ::testing::Values(
        FixedLine{2, "                   Quorvalen Demonstration Benchmark System"},
        FixedLine{4, "     Restrictions on distribution of this program appear in the next page."},
        FixedLine{5, "Please read before giving this program to anyone."},
        FixedLine{7, "System requirements:"},
        FixedLine{8, "     o 8088, 8086, 80286, 80386 computer system."},
        FixedLine{9, "     o MS-DOS 2.10 or higher operating system (PC-DOS acceptable)."},
        FixedLine{10, "     o 2128 KB hard disk space if the hard disk tests are desired."},
        FixedLine{11, "     o IBM monochrome or CGA display adapter or compatible."},
        FixedLine{12, "                            RESTRICTED DISTRIBUTION"},
        FixedLine{54, "                                     (end)"}),
    readable_name<FixedLine>);

TEST(IntroLines, FirstLineStartsWithTheVersionMarksAndANotice) {
    std::string first = line(0);
    ASSERT_GT(first.size(), static_cast<size_t>(VERSION_FIELD));
    EXPECT_EQ(first.substr(0, VERSION_FIELD), std::string(VERSION_FIELD, '~'));
    std::string notice = first.substr(VERSION_FIELD);
    EXPECT_EQ(notice.find('~'), std::string::npos);
    EXPECT_NE(notice.find_first_not_of(' '), std::string::npos) << "no notice";
}

// Each block of prose opens a paragraph with 5 spaces; other prose lines
// start flush left, and no line starts with a different indent.
TEST(IntroLines, ProseParagraphsOpenWithFiveSpaces) {
    struct Block {
        int first, last;
    };
    const Block prose[] = {{14, 18}, {20, 23}, {24, 32}, {36, 46}, {48, 52}};
    for (const Block& b : prose) {
        EXPECT_EQ(line(b.first).substr(0, 6).find_first_not_of(' '), 5u) << "line " << b.first;
        for (int i = b.first + 1; i <= b.last; ++i) {
            size_t indent = line(i).find_first_not_of(' ');
            EXPECT_TRUE(indent == 0 || indent == 5) << "line " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// The banner

TEST(BannerLines, ElevenRowsOfSixtySevenPlaceholders) {
    for (int i = 0; i < BANNER_ROWS; ++i) {
        EXPECT_EQ(std::strlen(banner_lines[i]), 67u) << "row " << i;
        EXPECT_EQ(std::string(banner_lines[i]).find_first_not_of("*_^- "), std::string::npos)
            << "row " << i;
    }
}

TEST(BannerLines, EdgesAndRuleUseTheirOwnPlaceholders) {
    EXPECT_EQ(std::string(banner_lines[0]).find_first_not_of("_ "), std::string::npos);
    EXPECT_EQ(std::string(banner_lines[10]).find_first_not_of("^ "), std::string::npos);
    EXPECT_EQ(std::string(banner_lines[5]), std::string(4, ' ') + std::string(63, '-'));
    for (int i : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}) {
        std::string row = banner_lines[i];
        EXPECT_EQ(row.find('-'), std::string::npos) << "row " << i;
        EXPECT_NE(row.find_first_not_of(' '), std::string::npos) << "row " << i << " is blank";
    }
}

struct Translation {
    const char* what;
    const char* placeholders;
    const char* glyphs;
};

void PrintTo(const Translation& c, std::ostream* os) {
    *os << c.what;
}

class TranslateBannerGlyphs : public ::testing::TestWithParam<Translation> {};

TEST_P(TranslateBannerGlyphs, RewritesTheRowInPlace) {
    char row[BANNER_RECORD];
    std::strcpy(row, GetParam().placeholders);
    translate_banner_glyphs(row);
    EXPECT_EQ(std::string(row), GetParam().glyphs);
}

INSTANTIATE_TEST_SUITE_P(
    Banner, TranslateBannerGlyphs,
    ::testing::Values(Translation{"every placeholder", "*_^- ", "\xDB\xDC\xDF\xC4 "},
                      Translation{"blanks kept", "  **  ", "  \xDB\xDB  "},
                      Translation{"others unknown", "a*#~=", "?\xDB???"},
                      Translation{"a glyph is not a placeholder", "\xDB\xDC\xDF\xC4", "????"},
                      Translation{"empty", "", ""}),
    readable_name<Translation>);

TEST(TranslateBannerGlyphs, StopsAtTheTerminatingNul) {
    char row[] = "*\0*";
    translate_banner_glyphs(row);
    EXPECT_EQ(row[0], '\xDB');
    EXPECT_EQ(row[2], '*');
}

// ---------------------------------------------------------------------------
// show_introduction through the fake

struct PageShot {
    std::vector<std::string> rows; // screen rows 11 to 24
    int cursor_row;
    int cursor_col;
};

class ShowIntroduction : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memcpy(banner_source, banner_lines, sizeof banner_source);
        first_line = line(0);
        // The first key-status query after a new prompt is ask_key waiting
        // on it: the page is complete there.
        s.fake.on_poll = [this](long) {
            if (count_of(s.fake.console, PROMPT) > static_cast<int>(pages.size()))
                pages.push_back(shot());
        };
    }

    PageShot shot() const {
        PageShot p;
        for (int r = 11; r <= 24; ++r) p.rows.push_back(s.fake.row_text(r));
        p.cursor_row = s.fake.video().cursor_row;
        p.cursor_col = s.fake.video().cursor_col;
        return p;
    }

    int show(const char* version = version_text) {
        return exit_code_of([version] { show_introduction(version); });
    }

    void expect_banner(uint8_t top_attr, uint8_t lower_attr) const {
        for (int r = 0; r < BANNER_ROWS; ++r) {
            for (int c = 0; c < 80; ++c) {
                char placeholder = c >= 8 && c < 75 ? banner_source[r][c - 8] : ' ';
                ASSERT_EQ(s.fake.char_at(r, c), glyph_of(placeholder)) << r << "," << c;
                ASSERT_EQ(s.fake.attr_at(r, c), r <= 5 ? top_attr : lower_attr) << r << "," << c;
            }
        }
    }

    void expect_text_area_blank() const {
        for (int r = 11; r <= 24; ++r) EXPECT_EQ(s.fake.row_text(r), std::string(80, ' '));
    }

    // The page with lines first to last on rows 12 on, the prompt on row 24
    // and the cursor parked below the screen.
    void expect_page(const PageShot& p, int first, int last) const {
        EXPECT_EQ(p.rows[0], std::string(80, ' ')) << "row 11";
        for (int r = 12; r <= 23; ++r) {
            int index = first + r - 12;
            std::string expected = index <= last ? padded(line(index)) : std::string(80, ' ');
            EXPECT_EQ(p.rows[r - 11], expected) << "row " << r;
        }
        EXPECT_EQ(p.rows[13], padded(PROMPT));
        EXPECT_EQ(p.cursor_row, 25);
        EXPECT_EQ(p.cursor_col, 0);
    }

    FakeSession s;
    char banner_source[BANNER_ROWS][BANNER_RECORD];
    std::string first_line;
    std::vector<PageShot> pages;
};

TEST_F(ShowIntroduction, ShowsFivePagesWhenNoKeyIsSOrQ) {
    s.fake.keys("x1\r z");
    EXPECT_EQ(show(), -1);
    ASSERT_EQ(pages.size(), 5u);
    expect_page(pages[0], 0, 11);
    expect_page(pages[1], 12, 23);
    expect_page(pages[2], 24, 35);
    expect_page(pages[3], 36, 47);
    expect_page(pages[4], 48, 54);
    EXPECT_EQ(pages[4].rows[7], padded(std::string(37, ' ') + "(end)")) << "row 18";
    expect_text_area_blank();
    EXPECT_EQ(cursor_pos.row, 12);
    EXPECT_EQ(cursor_pos.col, 0);
    EXPECT_EQ(s.fake.video().cursor_row, 12);
    EXPECT_EQ(s.fake.video().cursor_col, 0);
    expect_banner(0x74, 0x70); // no page or prompt scrolled the screen
}

TEST_F(ShowIntroduction, FirstPageShowsTheVersionAndTheTextColours) {
    s.fake.keys("S");
    show();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rows[1],
              padded("1.00  10/20/87" + std::string(22, ' ') + first_line.substr(VERSION_FIELD)));
    EXPECT_EQ(pages[0].rows[3], padded(line(2)));
    for (int r = 11; r <= 24; ++r) EXPECT_EQ(s.fake.attr_at(r, 40), 0x17) << "row " << r;
}

// The whole screen at the first question, which the emulator check and the
// browser test compare with their screens too.
class FirstPageScreen : public ::testing::TestWithParam<bool> {};

TEST_P(FirstPageScreen, IsTheGoldenScreen) {
    const bool mono = GetParam();
    FakeSession session(mono);
    char source[BANNER_ROWS][BANNER_RECORD];
    std::memcpy(source, banner_lines, sizeof source);
    ::testing::AssertionResult matched = ::testing::AssertionFailure() << "no key question";
    bool seen = false;
    session.fake.on_poll = [&](long) {
        if (seen || count_of(session.fake.console, PROMPT) == 0) return;
        seen = true;
        matched = matches_golden(
            session.fake.video(),
            first_page(source, version_text, mono ? MONOCHROME_ATTRS : COLOUR_ATTRS));
    };
    session.fake.keys("S");
    EXPECT_EQ(exit_code_of([] { show_introduction(version_text); }), -1);
    EXPECT_TRUE(matched);
}

INSTANTIATE_TEST_SUITE_P(ShowIntroduction, FirstPageScreen, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Monochrome") : std::string("Colour");
                         });

TEST_F(ShowIntroduction, PromptIsWrittenWithoutALineBreak) {
    s.fake.keys("S");
    show();
    EXPECT_EQ(count_of(s.fake.console, PROMPT), 1);
    EXPECT_EQ(count_of(s.fake.console, PROMPT + "\r"), 0);
    EXPECT_EQ(count_of(s.fake.console, PROMPT + "\n"), 0);
}

TEST_F(ShowIntroduction, SAtTheFirstPromptSkipsTheRest) {
    s.fake.keys("s");
    EXPECT_EQ(show(), -1);
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(s.fake.console.find("RESTRICTED DISTRIBUTION"), std::string::npos);
    expect_text_area_blank();
    EXPECT_EQ(s.fake.video().cursor_row, 12);
    EXPECT_EQ(s.fake.video().cursor_col, 0);
    expect_banner(0x74, 0x70);
}

TEST(ShowIntroductionMonochrome, DrawsTheBannerInOneBand) {
    FakeSession mono(true);
    std::string source[BANNER_ROWS];
    for (int r = 0; r < BANNER_ROWS; ++r) source[r] = banner_lines[r];
    mono.fake.keys("S");
    EXPECT_EQ(exit_code_of([] { show_introduction(version_text); }), -1);
    for (int r = 0; r < BANNER_ROWS; ++r) {
        for (int c = 8; c < 75; ++c) {
            ASSERT_EQ(mono.fake.attr_at(r, c), 0x70) << r << "," << c;
            ASSERT_EQ(mono.fake.char_at(r, c), glyph_of(source[r][c - 8])) << r << "," << c;
        }
    }
    EXPECT_EQ(mono.fake.attr_at(12, 0), 0x07);
}

TEST(ShowIntroductionMonochrome, QuitLeavesTheBannerAndTheHintInTheMonochromeSet) {
    FakeSession mono(true);
    char source[BANNER_ROWS][BANNER_RECORD];
    std::memcpy(source, banner_lines, sizeof source);
    mono.fake.keys("Q");
    EXPECT_EQ(exit_code_of([] { show_introduction(version_text); }), 1);
    EXPECT_TRUE(matches_golden(mono.fake.video(), exit_screen(source, MONOCHROME_ATTRS)));
}

// A function or cursor key comes as 0 and a scan code; the scan code is
// discarded, even when it has the code of "Q" or "S".
class FunctionKeyAtAPrompt : public ShowIntroduction,
                             public ::testing::WithParamInterface<uint8_t> {};

TEST_P(FunctionKeyAtAPrompt, TurnsThePage) {
    s.fake.function_key(GetParam());
    s.fake.keys("S");
    EXPECT_EQ(show(), -1);
    ASSERT_EQ(pages.size(), 2u);
    expect_page(pages[1], 12, 23);
}

INSTANTIATE_TEST_SUITE_P(ShowIntroduction, FunctionKeyAtAPrompt,
                         ::testing::Values(0x3B /* F1 */, 0x51 /* PgDn */, 0x53 /* Del */,
                                           0x48 /* Up */),
                         byte_name);

struct QuitCase {
    int page; // 1 to 5
    int key;
    int code;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << "key " << c.key << " at page " << c.page;
}

class KeyThatEndsTheProgram : public ShowIntroduction,
                              public ::testing::WithParamInterface<QuitCase> {};

TEST_P(KeyThatEndsTheProgram, EndsWithItsCodeAndLeavesTheBanner) {
    for (int p = 1; p < GetParam().page; ++p) s.fake.keys("n");
    s.fake.key(GetParam().key);
    EXPECT_EQ(show(), GetParam().code);
    EXPECT_EQ(static_cast<int>(pages.size()), GetParam().page);
    EXPECT_EQ(s.fake.row_text(12), padded(std::string(22, ' ') + HINT));
    for (int r = 13; r <= 24; ++r) EXPECT_EQ(s.fake.row_text(r), std::string(80, ' '));
    expect_banner(0x74, 0x70);
    EXPECT_TRUE(matches_golden(s.fake.video(), exit_screen(banner_source, COLOUR_ATTRS)));
}

INSTANTIATE_TEST_SUITE_P(ShowIntroduction, KeyThatEndsTheProgram,
                         ::testing::Values(QuitCase{1, 'q', 1}, QuitCase{2, 'Q', 1},
                                           QuitCase{3, 'q', 1}, QuitCase{4, 'q', 1},
                                           QuitCase{5, 'Q', 1}, QuitCase{1, 0x03, 2},
                                           QuitCase{5, 0x03, 2}),
                         readable_name<QuitCase>);

TEST_F(ShowIntroduction, BreakWhileAPromptWaitsEndsWithTwo) {
    install_break_handler();
    s.fake.keys("a");
    s.fake.break_key();
    EXPECT_EQ(show(), 2);
    EXPECT_EQ(pages.size(), 2u);
    // The notice went out with the cursor parked below the screen: it is not
    // shown there and scrolls nothing, so the banner and the hint stand.
    EXPECT_EQ(s.fake.errors, "\r\n Termination recognized. Please wait.\r\n");
    EXPECT_EQ(s.fake.row_text(12), padded(std::string(22, ' ') + HINT));
    expect_banner(0x74, 0x70);
}

// ---------------------------------------------------------------------------
// The version field

struct VersionCase {
    const char* name;
    std::string version;
    std::string field;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionField : public ShowIntroduction, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionField, ReplacesTheMarksLeftAlignedAndKeepsTheNotice) {
    s.fake.keys("S");
    show(GetParam().version.c_str());
    std::string expected = GetParam().field + first_line.substr(VERSION_FIELD);
    EXPECT_EQ(line(0), expected);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rows[1], padded(expected));
}

INSTANTIATE_TEST_SUITE_P(
    ShowIntroduction, VersionField,
    ::testing::Values(VersionCase{"short", "1.00  10/20/87",
                                  "1.00  10/20/87" + std::string(22, ' ')},
                      VersionCase{"empty", "", std::string(36, ' ')},
                      VersionCase{"exact", std::string(36, 'v'), std::string(36, 'v')},
                      VersionCase{"long", "2.10  03/14/88  " + std::string(30, 'x'),
                                  "2.10  03/14/88  " + std::string(20, 'x')}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The distribution terms

// The text with each run of blanks (line breaks included) made one space,
// and the quote marks of Markdown and the indent of a Debian copyright
// file's licence text taken off each line.
std::string as_one_paragraph(const std::string& text) {
    std::istringstream lines(text);
    std::string out, row;
    while (std::getline(lines, row)) {
        size_t start = row.find_first_not_of(" >");
        if (start == std::string::npos) continue;
        std::istringstream words(row.substr(start));
        for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// The paragraph under the second page's heading.
std::string terms_the_program_shows() {
    int i = 0;
    while (line(i).find("RESTRICTED DISTRIBUTION") == std::string::npos) ++i;
    std::string terms;
    for (i += 2; !line(i).empty(); ++i) terms += line(i) + "\n";
    return as_one_paragraph(terms);
}

std::string source_file(const char* path) {
    std::ifstream in(std::string(QUORVALEN_SOURCE_DIR) + "/" + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DistributionTerms, AreThoseThePackageAndTheReadmeState) {
    const std::string terms = terms_the_program_shows();
    ASSERT_NE(terms.find("may be copied"), std::string::npos) << terms;
    ASSERT_NE(terms.find("All other rights reserved."), std::string::npos) << terms;
    for (const char* path : {"packaging/copyright", "README.md"})
        EXPECT_NE(as_one_paragraph(source_file(path)).find(terms), std::string::npos)
            << path << " does not state the terms of the second page: " << terms;
}

} // namespace
