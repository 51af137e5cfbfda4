#include "console/dos/dos_parts.h"
#include "console/key_codes.h"
#include "runtime/interrupts.h"

namespace {

// Function 0Ah's count byte: at most 254 characters and the CR.
constexpr int LINE_INPUT_ROOM = 255;

// Where DOS hands a Ctrl-C typed during a computation to int 23h, some
// emulated DOSes leave it in the keyboard buffer as the key 03h. So before
// the key-status call the first waiting key is looked at through the BIOS,
// and a 03h there is taken and handed to the break hook, as int 23h would.
void take_waiting_break() {
    const DosRegs peek = keyboard_call(0x0100);
    if ((peek.flags & ZERO_FLAG) != 0 || low_byte(peek.ax) != KEY_CTRL_C) return;
    keyboard_call(0x0000);
    dos_deliver_break();
}

void display_output(uint8_t c) {
    dos_call(0x0200, 0, 0, c);
}

} // namespace

int DosKeyboard::read_key() {
    return low_byte(dos_call(0x0800).ax);
}

bool DosKeyboard::key_waiting() {
    take_waiting_break();
    return low_byte(dos_call(0x0B00).ax) != 0;
}

// DOS runs one program at a time: there is nobody to give the processor to,
// and the caller's next key-status query is the wait.
void DosKeyboard::idle() {}

// The buffer holds the count byte, the length DOS stores and the line with
// its CR, which is not part of the result. DOS hands a Ctrl-C typed here to
// int 23h and starts the line again; where one is stored in the line as the
// key 03h instead, the line ends before it and the break goes to the hook.
int DosKeyboard::read_line(char* line, int room) {
    if (room < 1) return 0;
    uint8_t buffer[2 + LINE_INPUT_ROOM];
    buffer[0] = static_cast<uint8_t>(room < LINE_INPUT_ROOM ? room : LINE_INPUT_ROOM);
    buffer[1] = 0;
    dos_call(0x0A00, 0, 0, offset_of(buffer));
    const int stored = buffer[1] < buffer[0] ? buffer[1] : buffer[0] - 1;
    int length = 0;
    while (length < stored && buffer[2 + length] != KEY_CTRL_C) {
        line[length] = static_cast<char>(buffer[2 + length]);
        ++length;
    }
    line[length] = '\0';
    if (length < stored) dos_deliver_break();
    display_output(CARRIAGE_RETURN);
    display_output(LINE_FEED);
    return length;
}
