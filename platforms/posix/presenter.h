// Mirrors the 80x25 screen model onto an ANSI (ECMA-48) terminal. The
// presenter remembers the frame it last sent and turns the next one into the
// bytes that change only the cells that differ: cursor addressing, colours as
// SGR, code page 437 glyphs as UTF-8 or as ASCII stand-ins. It does no I/O
// itself; the platform writes the bytes out in one go.
#pragma once

#include <cstdint>
#include <string>

#include "platform/video_model.h"

struct Presenter {
    Cell shown[SCREEN_ROWS][SCREEN_COLS]; // what the terminal holds now
    bool shown_valid;                     // false: the next frame redraws everything
    int term_rows;
    int term_cols;
    bool utf8;
    // The terminal's cursor as the last frame left it.
    bool cursor_visible;
    int cursor_row;
    int cursor_col;
    uint32_t bells_rung;
    std::string out; // the bytes of the last frame, reused from frame to frame
};

void presenter_init(Presenter& p, int term_rows, int term_cols, bool utf8);
// A new terminal size; the next frame redraws the whole screen.
void presenter_resize(Presenter& p, int term_rows, int term_cols);
// The terminal's contents are unknown (after a resume); redraw next time.
void presenter_invalidate(Presenter& p);
// Fills p.out with the bytes that bring the terminal to the model's state.
// Empty when nothing changed.
void presenter_frame(Presenter& p, const VideoModel& v);
// The SGR sequence (without the escape and the "[") for an attribute: the
// PC's colours, or reverse, bold and normal video on a monochrome display.
std::string presenter_sgr(uint8_t attr, bool monochrome);
// The terminal row where the shell should go on once the program ends: the
// line after its last output, clipped to the terminal. A row equal to the
// terminal's height means "one line below the last row".
int presenter_exit_row(const Presenter& p, const VideoModel& v);
