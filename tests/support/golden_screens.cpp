#include "golden_screens.h"

#include <cstdio>

namespace {

const char* CPU_HEADER = "                    System   CPU  0....1....2....3....4....5";
const char* DISK_HEADER_2 =
    "                    System   CPU  0....1....2....3....4....5 Sequential Random";

// The reference machines in both layouts, slowest first.
const char* CPU_ONLY_REFERENCES[] = {
    " IBM PC AT Model 99  (6/1)   1.0   #####",
    "IBM PC AT Model 339  (8/1)   1.4   #######",
    "    IBM PS/2 60-041 (10/0)   1.7   ########|",
    "    IBM PS/2 80-071 (16/1)   3.2   ################",
    "         Compaq 386 (16/0)   3.5   #################|",
};
const char* DISK_REFERENCES[] = {
    " IBM PC AT Model 99  (6/1)   1.0   #####                         1.0     1.0",
    "IBM PC AT Model 339  (8/1)   1.4   #######                       1.2     1.4",
    "    IBM PS/2 60-041 (10/0)   1.7   ########|                     2.0     1.7",
    "    IBM PS/2 80-071 (16/1)   3.2   ################              3.5     2.6",
    "         Compaq 386 (16/0)   3.5   #################|            1.4     2.8",
};
constexpr int REFERENCE_ROWS = 5;

GoldenScreen report(const std::vector<std::string>& headers, const char* const* references,
                    const std::string& machine_row, int position, const ScreenAttrs& attrs) {
    GoldenScreen g{11, {""}, {}, {{'t', attrs.text}, {'H', attrs.highlight}}};
    g.text.insert(g.text.end(), headers.begin(), headers.end());
    g.attrs.assign(g.text.size(), "t");
    for (int line = 0, next = 0; line <= REFERENCE_ROWS; ++line) {
        bool mine = line == position;
        g.text.push_back(mine ? cp437(machine_row) : cp437(references[next++]));
        g.attrs.push_back(mine ? std::string(machine_row.size(), 'H') + "t" : "t");
    }
    g.text.resize(14);
    g.attrs.resize(14, "t");
    return g;
}

} // namespace

std::string cp437(const std::string& readable) {
    std::string s;
    for (char c : readable) {
        switch (c) {
        case '#': s += '\xDB'; break;
        case '|': s += '\xDD'; break;
        case '>': s += '\x10'; break;
        case '<': s += '\x11'; break;
        case '=': s += '\xCD'; break;
        default: s += c;
        }
    }
    return s;
}

uint8_t glyph_of(char placeholder) {
    switch (placeholder) {
    case '*': return 0xDB;
    case '_': return 0xDC;
    case '^': return 0xDF;
    case '-': return 0xC4;
    default: return static_cast<uint8_t>(placeholder);
    }
}

GoldenScreen text_area(const std::vector<std::string>& from_row_12, uint8_t text_attr) {
    GoldenScreen g{11, {""}, {}, {{'t', text_attr}}};
    g.text.insert(g.text.end(), from_row_12.begin(), from_row_12.end());
    g.text.resize(14);
    g.attrs.assign(14, "t");
    return g;
}

GoldenScreen drive_question(uint8_t text_attr) {
    return text_area({DRIVE_QUESTION_1, DRIVE_QUESTION_2, DRIVE_QUESTION_3}, text_attr);
}

GoldenScreen shortage_message(char letter, long free_kb, uint8_t text_attr) {
    char message[80];
    std::snprintf(message, sizeof message,
                  "This program requires 2128 KB, and drive %c has only %ld KB.", letter, free_kb);
    return text_area({DRIVE_QUESTION_1, DRIVE_QUESTION_2, DRIVE_QUESTION_3, "", message,
                      "Press Q to quit or any other key to select another drive: "},
                     text_attr);
}

GoldenScreen cpu_only_confirmation(uint8_t text_attr) {
    return text_area({DRIVE_QUESTION_1, DRIVE_QUESTION_2, DRIVE_QUESTION_3, "",
                      "Perform CPU benchmark tests only? (Y, N, Q): "},
                     text_attr);
}

GoldenScreen disk_confirmation(char letter, uint8_t text_attr) {
    std::string question = "Run hard disk benchmarks using drive ";
    question += letter;
    question += "? (Y, N, Q): ";
    return text_area(
        {DRIVE_QUESTION_1, DRIVE_QUESTION_2, std::string(DRIVE_QUESTION_3) + letter, "", question},
        text_attr);
}

namespace {

// The banner in its two bands above the given text area.
GoldenScreen below_banner(const char (*banner)[BANNER_RECORD], const GoldenScreen& text,
                          const ScreenAttrs& attrs) {
    GoldenScreen g{
        0, {}, {}, {{'r', attrs.banner_top}, {'b', attrs.banner_lower}, {'t', attrs.text}}};
    for (int row = 0; row < BANNER_ROWS; ++row) {
        std::string line(8, ' ');
        for (const char* c = banner[row]; *c; ++c) line += static_cast<char>(glyph_of(*c));
        g.text.push_back(line);
        g.attrs.push_back(row <= 5 ? "r" : "b");
    }
    g.text.insert(g.text.end(), text.text.begin(), text.text.end());
    g.attrs.insert(g.attrs.end(), text.attrs.begin(), text.attrs.end());
    return g;
}

} // namespace

GoldenScreen first_page(const char (*banner)[BANNER_RECORD], const char* version,
                        const ScreenAttrs& attrs) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) lines.push_back(intro_lines[i]);
    // The version over the leading run of marks, the rest of the run blank.
    const size_t marks = lines[0].find_first_not_of('~');
    const std::string field = std::string(version) + std::string(marks, ' ');
    lines[0] = field.substr(0, marks) + lines[0].substr(marks);
    lines.push_back(PAGE_PROMPT);
    return below_banner(banner, text_area(lines, attrs.text), attrs);
}

GoldenScreen exit_screen(const char (*banner)[BANNER_RECORD], const ScreenAttrs& attrs) {
    return below_banner(banner, text_area({std::string(22, ' ') + QUIT_HINT}, attrs.text), attrs);
}

GoldenScreen cpu_only_report(const std::string& machine_row, int position,
                             const ScreenAttrs& attrs) {
    return report({CPU_HEADER}, CPU_ONLY_REFERENCES, machine_row, position, attrs);
}

GoldenScreen disk_report(const std::string& machine_row, int position, const ScreenAttrs& attrs) {
    return report({std::string(61, ' ') + "----Hard Disk----", DISK_HEADER_2}, DISK_REFERENCES,
                  machine_row, position, attrs);
}
