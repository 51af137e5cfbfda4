// The browser services the web platform calls, written in JavaScript
// (web_library.js) and run in the program's worker. The ones marked "waits"
// suspend the program until the browser has answered: the build reads them
// from web_library.js as the only imports that may suspend, so only the
// functions that can reach one of them carry the code that suspends and
// resumes.
#pragma once

#include <cstdint>

extern "C" {

// Whether the page asked for the monochrome adapter (?mono).
int web_monochrome();
// Sends the page the Unicode code points of the 256 characters of code page
// 437, by code, before the first screen: the page shows the screen's
// characters and turns typed ones into codes by them.
void web_code_page(const uint32_t* code_points);
// Sends the 80x25 cells (character, attribute), the cursor, the mode and
// the bell count to the page, which shows them. waiting marks the screen at
// which the program waits for a key: the page keeps the last such screen,
// so that it can be copied after the exit has blanked it.
void web_show_screen(const void* cells, int cursor_row, int cursor_col, int mode, int bells,
                     int waiting);

// The keystrokes the page has sent and the program has not taken yet (at
// most the PC's 15), and their codes one by one.
int web_key_count();
int web_peek_key();
int web_take_key();
// Waits until the page sends something or timeout_ms pass (never, when
// negative).
void web_wait_input(int timeout_ms);
// Waits for the worker's queued messages to be taken, and no longer.
void web_yield();

// The local time of day: hour << 24 | minute << 16 | second << 8 | hundredths.
int32_t web_clock();

// Files in the page's origin-private storage, by name. Failures return the
// negative of a WebFileError.
// Waits: the free bytes of the storage (quota less usage), or a negative
// number when the page has no storage.
double web_free_bytes();
// Waits: opens the file for synchronous transfers (creating it, empty, when
// create is set) and returns its handle.
int web_open_file(const char* name, int create);
int web_read_file(int handle, void* buffer, int count, double at);
// flush: the data is on the storage before the call returns.
int web_write_file(int handle, const void* buffer, int count, double at, int flush);
void web_close_file(int handle);
// Closes every file that is still open.
void web_close_all_files();
// Waits: deletes the file; 0 or the negative of a WebFileError.
int web_delete_file(const char* name);

// Tells the page that the program ended with the code, and waits for ever.
void web_end(int code);
}
