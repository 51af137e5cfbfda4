// Prints a golden screen of the unit tests for the emulator check and the
// browser test of the web edition, one line per row that the screen holds:
// the row number, then the 80 character codes and the 80 attributes, each in
// hex.
//
//   golden_print [--mono] drive-question
//   golden_print [--mono] shortage LETTER KB
//   golden_print [--mono] cpu-confirmation
//   golden_print [--mono] disk-confirmation LETTER
//   golden_print [--mono] exit
//   golden_print [--mono] first-page
//   golden_print [--mono] cpu-report POSITION MACHINE_ROW
//   golden_print [--mono] disk-report POSITION MACHINE_ROW
//
// --mono takes the monochrome attributes. MACHINE_ROW is the row of the
// machine under test written with the stand-ins of cp437(); a report comes
// with the run-again question on the row below the blank one under the table,
// as the program leaves it waiting.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/program.h"
#include "golden_screens.h"

namespace {

[[noreturn]] void usage() {
    std::fputs("usage: golden_print [--mono] SCREEN [ARGUMENTS] (see golden_print.cpp)\n", stderr);
    std::exit(2);
}

void print(const GoldenScreen& g) {
    for (size_t i = 0; i < g.text.size(); ++i) {
        std::printf("%d ", g.first_row + static_cast<int>(i));
        for (size_t col = 0; col < SCREEN_COLS; ++col) {
            unsigned char ch = col < g.text[i].size() ? g.text[i][col] : ' ';
            std::printf("%02X", ch);
        }
        std::putchar(' ');
        const std::string& keys = g.attrs[i];
        for (size_t col = 0; col < SCREEN_COLS; ++col)
            std::printf("%02X", g.legend.at(col < keys.size() ? keys[col] : keys.back()));
        std::putchar('\n');
    }
}

// The run-again question on the row below the blank one after the table.
GoldenScreen with_run_again_question(GoldenScreen g, int table_end_row) {
    g.text[table_end_row + 1 - g.first_row] = RUN_AGAIN;
    return g;
}

GoldenScreen screen(const ScreenAttrs& attrs, int argc, char** argv) {
    std::string name = argv[0];
    if (name == "drive-question" && argc == 1) return drive_question(attrs.text);
    if (name == "shortage" && argc == 3)
        return shortage_message(argv[1][0], std::atol(argv[2]), attrs.text);
    if (name == "cpu-confirmation" && argc == 1) return cpu_only_confirmation(attrs.text);
    if (name == "disk-confirmation" && argc == 2) return disk_confirmation(argv[1][0], attrs.text);
    if (name == "exit" && argc == 1) return exit_screen(banner_lines, attrs);
    if (name == "first-page" && argc == 1) return first_page(banner_lines, version_text, attrs);
    if (name == "cpu-report" && argc == 3)
        return with_run_again_question(cpu_only_report(argv[2], std::atoi(argv[1]), attrs), 19);
    if (name == "disk-report" && argc == 3)
        return with_run_again_question(disk_report(argv[2], std::atoi(argv[1]), attrs), 20);
    usage();
}

} // namespace

int main(int argc, char** argv) {
    ScreenAttrs attrs = COLOUR_ATTRS;
    if (argc > 1 && std::strcmp(argv[1], "--mono") == 0) {
        attrs = MONOCHROME_ATTRS;
        --argc;
        ++argv;
    }
    if (argc < 2) usage();
    print(screen(attrs, argc - 1, argv + 1));
    return 0;
}
