// The BIOS's video (int 10h) over the text page in the emulated video
// memory (B800h, B000h in mode 7), 80 by 25 cells of a character and its
// attribute, as the display shows them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/video_model.h"

struct Machine;
struct Registers;

// How the BIOS's scroll (int 10h, functions 06h and 07h) takes a window
// whose right column lies past the mode's last: it clips the window there,
// or it takes the columns as given, as a free XT BIOS does, and works out
// the step from the end of one row of the window to the start of the next
// in a byte, so that the rows of a window 81 columns wide lie 416 bytes
// apart and the rows between them keep what they held.
enum class ScrollWindow { clipped, as_given };

struct VideoState {
    uint8_t video_mode = 3;
    uint8_t cursor_row = 0, cursor_col = 0;
    uint32_t bells = 0;
};

void bios_video(Machine& m, Registers& r);
// The name of an int 10h function, by AH; nullptr for one it does not serve.
const char* bios_video_function(uint8_t ah);

// What DOS's console output comes to: the BIOS's teletype output.
void video_tty_out(Machine& m, uint8_t ch);
// A mode set: the page blank, the cursor at the top left.
void video_reset_mode(Machine& m, uint8_t mode);
// The text page as the display shows it.
VideoModel screen_of(const Machine& m);
bool screen_shows(const Machine& m, const std::string& text);
// The text page as text, a "." for a cell outside printable ASCII.
std::string screen_text(const Machine& m);
