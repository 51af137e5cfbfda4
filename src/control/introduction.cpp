// The banner and the paged introduction. Both the banner rows and the
// version field of the first line are rewritten in place, once per run.
#include "control/introduction.h"

#include "console/console_io.h"
#include "console/screen.h"
#include "control/dialogue.h"
#include "control/prompt_texts.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

namespace {

constexpr int BANNER_COLUMN = 8;
constexpr char VERSION_MARK = '~';

const char PAGING_PROMPT[] = PAGE_PROMPT;

struct BannerGlyph {
    char placeholder;
    char glyph;
};

constexpr BannerGlyph BANNER_GLYPHS[] = {
    {'*', static_cast<char>(FULL_BLOCK)},
    {'_', '\xDC'}, // lower half block
    {'^', '\xDF'}, // upper half block
    {'-', '\xC4'}, // single horizontal line
    {' ', ' '},
};

char glyph_for(char placeholder) {
    for (const BannerGlyph& g : BANNER_GLYPHS)
        if (g.placeholder == placeholder) return g.glyph;
    return '?';
}

// The way back: a glyph's placeholder; anything else stays.
char placeholder_for(char glyph) {
    for (const BannerGlyph& g : BANNER_GLYPHS)
        if (g.glyph == glyph) return g.placeholder;
    return glyph;
}

// The first line starts with 36 marks that the version text replaces. It is
// a record, so that the line as it starts can be copied back whole; it has
// room for the longest line of the introduction, 79 characters.
struct VersionLine {
    char text[80];
};
constexpr VersionLine VERSION_LINE = {"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"
                                      "Copyright (c) 1987. All rights reserved."};
VersionLine version_line = VERSION_LINE;

} // namespace

// The two halves of the name in block letters, above and below a rule. Half
// blocks draw the letters' outer edges and their diagonals, so each half is
// four and a half cells tall.
char banner_lines[BANNER_ROWS][BANNER_RECORD] = {
    "          ___________  __       __  ___________  __________        ",
    "          **       **  **       **  **       **  **       **       ",
    "          **       **  **       **  **       **  **_______*^       ",
    "          **   ^*_ **  **       **  **       **  **     ^*_        ",
    "          **_____****_ **_______**  **_______**  **       **       ",
    "    ---------------------------------------------------------------",
    "    **       **  **^^^^^^^**  **           **^^^^^^^^^  ***_     **",
    "    **       **  **       **  **           **           ** ^*_   **",
    "     ^*_   _*^   **^^^^^^^**  **           **^^^^^^     **   ^*_ **",
    "       ^*_*^     **       **  **           **           **     ^***",
    "         ^       ^^       ^^  ^^^^^^^^^^^  ^^^^^^^^^^^  ^^       ^^",
};

const char* intro_lines[INTRO_LINE_COUNT + 1] = {
    // Page 1
    version_line.text,
    "",
    "                   Quorvalen Demonstration Benchmark System",
    "",
    "     Restrictions on distribution of this program appear in the next page.",
    "Please read before giving this program to anyone.",
    "",
    "System requirements:",
    "     o 8088, 8086, 80286, 80386 computer system.",
    "     o MS-DOS 2.10 or higher operating system (PC-DOS acceptable).",
    "     o 2128 KB hard disk space if the hard disk tests are desired.",
    "     o IBM monochrome or CGA display adapter or compatible.",
    // Page 2
    "                            RESTRICTED DISTRIBUTION",
    "",
    "     This demonstration edition may be copied and given to others free of",
    "charge, provided that it is passed on whole and unchanged, together with this",
    "introduction.  No fee may be asked for it beyond the cost of the diskette.",
    "It may not be sold, included with other products or changed in any way",
    "without the written permission of the publisher.  All other rights reserved.",
    "",
    "     To start the program, type QUORVALEN at the DOS prompt and press Enter.",
    "The results appear on the screen as soon as the benchmarks are finished.",
    "The benchmarks may be repeated as often as you wish.  Press Ctrl-C at any",
    "question, or Ctrl-Break while the tests run, to stop the program.",
    // Page 3
    "     This program is the demonstration edition of the Quorvalen Hardware",
    "Benchmark System, the portable benchmark package that the reviewers of this",
    "publication use to measure the performance of the systems they test.  It has",
    "been cut down from the full package and is aimed at MS-DOS computers, such",
    "as the IBM Personal Computer and its successors and the Compaq DeskPro",
    "series.",
    "     It measures computation and hard disk performance.  The computation tests",
    "are standard fixed-point benchmarks: a recursive Fibonacci series, a memory",
    "fill one byte at a time, and the sieve of Eratosthenes for prime numbers.",
    "",
    "",
    "",
    // Page 4
    "     Floating-point performance is not measured.  The results would depend",
    "mostly on whether a math co-processor is installed, and would say little",
    "about the rest of the system.  Floating-point tests are to be added in later",
    "editions of the program.",
    "     The hard disk tests write and read a temporary file of 2 megabytes on the",
    "drive you choose, in sequence and at random, and delete it when they are",
    "done.  The sequential index favours large transfers over single-sector ones.",
    "Each index is scaled so that the IBM PC AT Model 99 scores exactly 1.0.",
    "The file is filled with the worst-case data patterns of disk diagnostics and",
    "checked as it is read back, so the tests are also a check that the hard disk",
    "is installed correctly.",
    "",
    // Page 5
    "     The disk tests use MS-DOS interfaces only, and the screen is driven",
    "through IBM PC BIOS calls, so the program runs unchanged on many MS-DOS",
    "computers and on emulator cards such as the DOS-73 card for the AT&T Unix PC",
    "and the AST286 card for the Macintosh II.  Your results are shown beside",
    "those of five reference machines, slowest first.",
    "",
    "                                     (end)",
    nullptr,
};

void translate_banner_glyphs(char* row) {
    for (char* c = row; *c; ++c) *c = glyph_for(*c);
}

namespace {

// The version text goes over the run of marks, left-aligned; what it does
// not cover becomes spaces, and a longer text is cut at the run's end.
void fill_version_field(char* line, const char* version) {
    char* field = line;
    while (*field && *field != VERSION_MARK) ++field;
    const char* v = version;
    for (; *field == VERSION_MARK && *v; ++field, ++v) *field = *v;
    for (; *field == VERSION_MARK; ++field) *field = ' ';
}

void move_cursor_to(const TextWindow* window, int16_t row, int16_t col) {
    cursor_pos.row = row;
    cursor_pos.col = col;
    set_cursor_pos(window, &cursor_pos);
}

void draw_banner() {
    for (int16_t i = 0; i < BANNER_ROWS; ++i) {
        translate_banner_glyphs(banner_lines[i]);
        move_cursor_to(&banner_window, i, BANNER_COLUMN);
        console_text(banner_lines[i]);
    }
}

// Writes lines from index on, one to a row, until the row above the prompt
// is filled or the lines run out; returns the index of the next line.
int show_page(int index) {
    do {
        console_text(intro_lines[index]);
        ++index;
        move_cursor_to(&text_window, static_cast<int16_t>(cursor_pos.row + 1), text_window.left);
    } while (cursor_pos.row != text_window.bottom && intro_lines[index] != nullptr);
    return index;
}

// The prompt on the bottom row; the cursor then waits one row below the
// screen, out of sight.
int ask_page_key() {
    move_cursor_to(&text_window, text_window.bottom, text_window.left);
    console_text(PAGING_PROMPT);
    move_cursor_to(&text_window, static_cast<int16_t>(text_window.bottom + 1), text_window.left);
    int key = ask_key();
    clear_screen();
    return key;
}

} // namespace

void show_introduction(const char* version) {
    fill_version_field(version_line.text, version);
    init_screen();
    draw_banner();
    clear_screen();
    int index = 0;
    int key = 0;
    while (intro_lines[index] != nullptr) {
        index = show_page(index);
        key = ask_page_key();
        if (key == 'S') return;
        if (key == 'Q') quit_program(1);
    }
    // A special key that turned the last page left its scan code queued;
    // no later question discards it first, so the name entry would take it
    // as a typed character.
    if (key == KEY_SPECIAL) platform().keyboard->read_key();
}

void reset_introduction() {
    for (char* row : banner_lines)
        for (char* c = row; *c; ++c) *c = placeholder_for(*c);
    version_line = VERSION_LINE;
}
