// The terminal platform: the screen model shown on a POSIX terminal, keys
// from the terminal, files in directories that stand for drives, the local
// clock. start_platform() puts it together.
#pragma once

// Whether the terminal should get no colour: NO_COLOR set and not empty, no
// TERM or TERM=dumb, or a TERM naming a terminal without colour (the vt
// family, the "-mono" and "-m" variants). Any argument may be nullptr (unset).
bool terminal_is_colourless(const char* no_color, const char* term);
