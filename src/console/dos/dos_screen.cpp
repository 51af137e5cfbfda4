#include "console/dos/dos_parts.h"
#include "runtime/interrupts.h"

namespace {

// Function 06h takes DL = FFh as a request for input, so that one byte goes
// out through 02h, which writes every byte.
constexpr uint8_t DIRECT_INPUT_REQUEST = 0xFF;

} // namespace

void DosScreen::put_char(uint8_t c) {
    dos_call(ah_al(c == DIRECT_INPUT_REQUEST ? 0x02 : 0x06, 0), 0, 0, c);
}

void DosScreen::set_video_mode(uint8_t mode) {
    video_call(ah_al(0x00, mode));
}

uint8_t DosScreen::get_video_mode() {
    return low_byte(video_call(ah_al(0x0F, 0)).ax);
}

void DosScreen::set_active_page(uint8_t page) {
    video_call(ah_al(0x05, page));
}

void DosScreen::set_cursor(uint8_t page, uint8_t row, uint8_t col) {
    video_call(ah_al(0x02, 0), ah_al(page, 0), 0, ah_al(row, col));
}

void DosScreen::get_cursor(uint8_t page, uint8_t& row, uint8_t& col) {
    const DosRegs regs = video_call(ah_al(0x03, 0), ah_al(page, 0));
    row = high_byte(regs.dx);
    col = low_byte(regs.dx);
}

void DosScreen::scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                          uint8_t right) {
    video_call(ah_al(0x06, lines), ah_al(attr, 0), ah_al(top, left), ah_al(bottom, right));
}

void DosScreen::scroll_down(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                            uint8_t right) {
    video_call(ah_al(0x07, lines), ah_al(attr, 0), ah_al(top, left), ah_al(bottom, right));
}

void DosScreen::write_char_attr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
    video_call(ah_al(0x09, ch), ah_al(page, attr), count);
}
