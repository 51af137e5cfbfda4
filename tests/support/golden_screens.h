// Golden screens that more than one check holds: the unit tests compare the
// fake platform's screen with them, and the emulator check compares the
// screen of the DOS executable with the same screens (printed for it by
// golden_print, tools/golden_print.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/introduction.h"
#include "golden_screen.h"

// The four attributes as a display shows them.
struct ScreenAttrs {
    uint8_t banner_top;
    uint8_t banner_lower;
    uint8_t text;
    uint8_t highlight;
};
inline constexpr ScreenAttrs COLOUR_ATTRS{0x74, 0x70, 0x17, 0x1E};
inline constexpr ScreenAttrs MONOCHROME_ATTRS{0x70, 0x70, 0x07, 0x0F};

inline constexpr const char* QUIT_HINT = "Use ``cls'' to clear the screen.";
inline constexpr const char* PAGE_PROMPT =
    " ----- Q to quit program, S to skip the rest, any other key to continue -----";
inline constexpr const char* RUN_AGAIN = "Would you like to run the benchmark again? (Y,N,Q):";
inline constexpr const char* DRIVE_QUESTION_1 = "Type the hard disk drive letter (such as 'C'),";
inline constexpr const char* DRIVE_QUESTION_2 = "     or key Enter to bypass hard disk testing,";
inline constexpr const char* DRIVE_QUESTION_3 = "               or type Q to quit this program:";

// Text written with stand-ins for the bar glyphs: '#' full block, '|' half
// block, '>' and '<' the triangles, '=' the double line.
std::string cp437(const std::string& readable);

// The glyph that a banner placeholder stands for.
uint8_t glyph_of(char placeholder);

// The text area, rows 11 to 24, holding the given rows from row 12 on, all
// in the text attribute.
GoldenScreen text_area(const std::vector<std::string>& from_row_12, uint8_t text_attr = 0x17);

GoldenScreen drive_question(uint8_t text_attr = 0x17);
// The drive question with the shortage message for the letter and its free
// kilobytes below it.
GoldenScreen shortage_message(char letter, long free_kb, uint8_t text_attr = 0x17);
GoldenScreen cpu_only_confirmation(uint8_t text_attr = 0x17);
GoldenScreen disk_confirmation(char letter, uint8_t text_attr = 0x17);

// The whole screen at the first key question: the banner (its rows of
// placeholders as given) in its two bands, the first introduction page with
// the version in the first line's field, and the paging prompt on the
// bottom row.
GoldenScreen first_page(const char (*banner)[BANNER_RECORD], const char* version,
                        const ScreenAttrs& attrs);

// The whole screen after every way out: the banner (its rows of
// placeholders as given) in its two bands, and the text area blank but for
// the hint on row 12.
GoldenScreen exit_screen(const char (*banner)[BANNER_RECORD], const ScreenAttrs& attrs);

// The report's text area with the machine under test in display position
// 0 to 5 (its row written with the stand-ins of cp437) among the five
// reference machines, which keep their order.
GoldenScreen cpu_only_report(const std::string& machine_row, int position,
                             const ScreenAttrs& attrs = COLOUR_ATTRS);
GoldenScreen disk_report(const std::string& machine_row, int position,
                         const ScreenAttrs& attrs = COLOUR_ATTRS);
