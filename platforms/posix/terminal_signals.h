// The terminal's modes and the signals that reach the program: raw mode on
// and off, the text that gives the terminal back, the break hook, and the
// handlers that keep the terminal usable and leave no test file behind on
// every way out short of SIGKILL. Everything a handler touches lives here
// and is used only through async-signal-safe calls.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// Saves the terminal's modes (when standard input is one), installs the
// signal handlers and switches to raw mode.
void start_terminal_signals();
// The program is ending by its own exit: a stop or continue signal from now
// on leaves the terminal as it is.
void stop_terminal_signals();

// Gives the terminal back: its saved modes, normal video and the cursor
// where the leave text puts it. Safe in a signal handler; the second call
// does nothing.
void restore_terminal();
// Writes all of data, going on after interruptions; gives up when the
// descriptor is gone. Safe in a signal handler.
void write_fully(int fd, const char* data, size_t length);
// The terminal shows the program's screen (and its hidden cursor) from now
// on, so restoring it must send the leave text.
void note_screen_shown();
// What restoring sends to the terminal: the main flow prepares it, a handler
// always finds a whole one. A text longer than LEAVE_ROOM is cut.
inline constexpr size_t LEAVE_ROOM = 64;
void set_leave_text(const char* text, size_t length);

// The break hook. A break (SIGINT, a Ctrl-C at the key-status query, the end
// of input) runs it once; every later break is ignored (break_latch.h).
void set_break_hook(BreakHandler hook);
void deliver_break();

// True once after the terminal was given back and taken again (a stop and
// continue): the screen must be drawn whole.
bool take_redraw_request();
// True once after the terminal's size changed.
bool take_size_change();
// True while a redraw or a size change waits to be taken.
bool terminal_news_pending();

// Signals whose default action ends the process, which get the orderly
// death: delete the open test file, give the terminal back, die by the same
// signal. Exposed for the tests.
extern const int ENDING_SIGNALS[];
extern const int ENDING_SIGNAL_COUNT;
