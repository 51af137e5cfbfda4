#include "dos/dos_parts.h"
#include "dos/runtime/dos_services.h"
#include "dos/runtime/interrupts.h"
#include "platform/video_model.h"

namespace {

// Function 06h takes DL = FFh as a request for input, so that one byte goes
// out through 02h, which writes every byte.
constexpr uint8_t DIRECT_INPUT_REQUEST = 0xFF;
constexpr uint8_t PAGE = 0;

void move_cursor(uint16_t row_col) {
    video_call(ah_al(VIDEO_SET_CURSOR, 0), ah_al(PAGE, 0), 0, row_col);
}

uint8_t char_at(uint8_t row, uint8_t col) {
    move_cursor(ah_al(row, col));
    return low_byte(video_call(ah_al(VIDEO_READ_CHAR, 0), ah_al(PAGE, 0)).ax);
}

// The program's windows reach one column past the last (their right column
// is 80, which covers the full width where the column is clipped). A BIOS
// may take the column as given instead: one blanks a cell more, another
// works out the rows' step from it and leaves rows half blanked. The BIOS
// gets the mode's last column.
uint8_t within_the_mode(uint8_t right) {
    return right < SCREEN_COLS ? right : static_cast<uint8_t>(SCREEN_COLS - 1);
}

void write_bytes(uint16_t handle, const char* bytes, int count) {
    dos_call(ah_al(DOS_WRITE, 0), handle, static_cast<uint16_t>(count), offset_of(bytes));
}

} // namespace

// DOS's console output follows handle 1; when that goes to a file the
// screen is drawn through the BIOS's teletype, which keeps the same rules.
void DosScreen::put_char(uint8_t c) {
    if (standard_handles.screen_redirected)
        video_call(ah_al(VIDEO_TELETYPE, c), ah_al(PAGE, 0));
    else
        dos_call(ah_al(c == DIRECT_INPUT_REQUEST ? DOS_DISPLAY_OUTPUT : DOS_DIRECT_CONSOLE, 0), 0,
                 0, c);
}

// Read back through the BIOS, a row at a time; a run of blank rows is
// written only when a row with text follows it.
void write_screen_text(uint16_t handle) {
    const uint16_t cursor = video_call(ah_al(VIDEO_GET_CURSOR, 0), ah_al(PAGE, 0)).dx;
    static const char LINE_END[] = "\r\n";
    int blank_rows = 0;
    for (uint8_t row = 0; row < SCREEN_ROWS; ++row) {
        char text[SCREEN_COLS];
        int length = 0;
        for (uint8_t col = 0; col < SCREEN_COLS; ++col) {
            text[col] = static_cast<char>(char_at(row, col));
            if (text[col] != ' ') length = col + 1;
        }
        if (length == 0) {
            ++blank_rows;
            continue;
        }
        for (; blank_rows > 0; --blank_rows) write_bytes(handle, LINE_END, 2);
        write_bytes(handle, text, length);
        write_bytes(handle, LINE_END, 2);
    }
    move_cursor(cursor);
}

void DosScreen::set_video_mode(uint8_t mode) {
    video_call(ah_al(VIDEO_SET_MODE, mode));
}

uint8_t DosScreen::get_video_mode() {
    return low_byte(video_call(ah_al(VIDEO_GET_MODE, 0)).ax);
}

void DosScreen::set_active_page(uint8_t page) {
    video_call(ah_al(VIDEO_SET_PAGE, page));
}

void DosScreen::set_cursor(uint8_t page, uint8_t row, uint8_t col) {
    video_call(ah_al(VIDEO_SET_CURSOR, 0), ah_al(page, 0), 0, ah_al(row, col));
}

void DosScreen::get_cursor(uint8_t page, uint8_t& row, uint8_t& col) {
    const DosRegs regs = video_call(ah_al(VIDEO_GET_CURSOR, 0), ah_al(page, 0));
    row = high_byte(regs.dx);
    col = low_byte(regs.dx);
}

void DosScreen::scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                          uint8_t right) {
    video_call(ah_al(VIDEO_SCROLL_UP, lines), ah_al(attr, 0), ah_al(top, left),
               ah_al(bottom, within_the_mode(right)));
}

void DosScreen::scroll_down(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                            uint8_t right) {
    video_call(ah_al(VIDEO_SCROLL_DOWN, lines), ah_al(attr, 0), ah_al(top, left),
               ah_al(bottom, within_the_mode(right)));
}

void DosScreen::write_char_attr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
    video_call(ah_al(VIDEO_WRITE_CHAR_ATTR, ch), ah_al(page, attr), count);
}
