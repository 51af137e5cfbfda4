// Stand-in until the introduction pages land: sets up the screen only.
#include "control/introduction.h"

#include "console/screen.h"

char banner_lines[BANNER_ROWS][BANNER_RECORD];
const char* intro_lines[INTRO_LINE_COUNT + 1];

void translate_banner_glyphs(char*) {}

void show_introduction(const char*) {
    init_screen();
    clear_screen();
}
