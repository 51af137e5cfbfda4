// The notice before the program starts on a terminal smaller than its
// screen: the user learns the size it needs and the size it has, and can
// enlarge the window and go on, go on as it is (the screen cut off), or
// quit. Only the start is checked; later size changes are the presenter's.
#pragma once

#include <string>

// Whether a terminal of rows x cols cannot show the whole 80x25 screen. A
// size of 0 is one the terminal did not tell, and counts as large enough.
bool terminal_too_small(int rows, int cols);

// The notice for a terminal of rows x cols, its lines ended with CR LF for a
// terminal in raw mode.
std::string size_notice_text(int rows, int cols);

// Shows the notice on out and waits for one key on in (a terminal in raw
// mode). False when the key was Q or Ctrl-C, that is the user quits; true for
// any other key, and when no key can come.
bool size_notice_go_on(int in, int out, int rows, int cols);
