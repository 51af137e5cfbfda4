// The banner and the paged introduction.
#pragma once

inline constexpr int BANNER_ROWS = 11;
inline constexpr int BANNER_RECORD = 70;
inline constexpr int INTRO_LINE_COUNT = 55;

extern char banner_lines[BANNER_ROWS][BANNER_RECORD];
extern const char* intro_lines[INTRO_LINE_COUNT + 1];

void show_introduction(const char* version);
void translate_banner_glyphs(char* row);
