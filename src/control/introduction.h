// The banner and the paged introduction.
#pragma once

inline constexpr int BANNER_ROWS = 11;
inline constexpr int BANNER_RECORD = 70;
inline constexpr int INTRO_LINE_COUNT = 55;

extern char banner_lines[BANNER_ROWS][BANNER_RECORD];
extern const char* intro_lines[INTRO_LINE_COUNT + 1];

void show_introduction(const char* version);
void translate_banner_glyphs(char* row);
// The banner's placeholders and the version field's marks back where
// show_introduction rewrote them: the state a fresh run starts from, for a
// process that runs the program more than once (the tests).
void reset_introduction();
