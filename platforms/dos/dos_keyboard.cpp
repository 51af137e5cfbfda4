#include "dos/dos_parts.h"
#include "dos/runtime/dos_services.h"
#include "dos/runtime/interrupts.h"
#include "platform/key_codes.h"
#include "platform/line_input.h"

namespace {

// Function 0Ah's count byte: at most 254 characters and the CR.
constexpr int LINE_INPUT_ROOM = 255;
// A text file may end in Ctrl-Z.
constexpr uint8_t END_OF_FILE_MARK = 0x1A;

// Where DOS hands a Ctrl-C typed during a computation to int 23h, some
// emulated DOSes leave it in the keyboard buffer as the key 03h. So before
// the key-status call the first waiting key is looked at through the BIOS,
// and a 03h there is taken and handed to the break hook, as int 23h would.
void take_waiting_break() {
    const DosRegs peek = keyboard_call(ah_al(KEYBOARD_PEEK, 0));
    if ((peek.flags & ZERO_FLAG) != 0 || low_byte(peek.ax) != KEY_CTRL_C) return;
    keyboard_call(ah_al(KEYBOARD_READ, 0));
    dos_deliver_break();
}

void display_output(uint8_t c) {
    dos_call(ah_al(DOS_DISPLAY_OUTPUT, 0), 0, 0, c);
}

} // namespace

void DosKeyboard::end_of_input() {
    if (end_delivered_) return;
    end_delivered_ = true;
    dos_deliver_break();
}

// One byte through handle 0: CR, LF and CR LF are Enter.
int DosKeyboard::read_redirected_key() {
    waiting_for_key_ = false;
    key_just_read_ = true;
    for (;;) {
        uint8_t byte = 0;
        const DosRegs regs = dos_call(ah_al(DOS_READ, 0), INPUT_HANDLE, 1, offset_of(&byte));
        if ((regs.flags & CARRY_FLAG) != 0 || regs.ax == 0 || byte == END_OF_FILE_MARK) {
            end_of_input();
            return KEY_CTRL_C;
        }
        const bool line_feed_of_pair = byte == LINE_FEED && after_carriage_return_;
        after_carriage_return_ = byte == CARRIAGE_RETURN;
        if (line_feed_of_pair) continue;
        return byte == LINE_FEED ? KEY_ENTER : byte;
    }
}

int DosKeyboard::read_key() {
    if (standard_handles.keys_redirected) return read_redirected_key();
    return low_byte(dos_call(ah_al(DOS_INPUT_NO_ECHO, 0)).ax);
}

// Function 0Bh tells of handle 0 when it is redirected, and still hands a
// Ctrl-C typed at the keyboard to int 23h; at the end of a file it says "no
// key" for ever. The query that follows a read belongs to that key (the
// question looks for a break that came with it); any later one that finds
// the file at its end is the end of the input.
bool DosKeyboard::key_waiting() {
    take_waiting_break();
    const bool ready = low_byte(dos_call(ah_al(DOS_INPUT_STATUS, 0)).ax) != 0;
    if (!standard_handles.keys_redirected) return ready;
    const bool after_read = key_just_read_;
    key_just_read_ = false;
    if (!ready && standard_handles.keys_from_file && !after_read) {
        end_of_input();
        return true;
    }
    return ready && waiting_for_key_;
}

// DOS runs one program at a time: there is nobody to give the processor to,
// and the caller's next key-status query is the wait.
void DosKeyboard::idle() {
    waiting_for_key_ = true;
}

// The buffer holds the count byte, the length DOS stores and the line with
// its CR, which is not part of the result. DOS hands a Ctrl-C typed here to
// int 23h and starts the line again; where one is stored in the line as the
// key 03h instead, the line ends before it and the break goes to the hook.
// Where DOS's line input would read a file or echo into one, the line is
// edited here, with the echo on the screen.
int DosKeyboard::read_line(char* line, int room) {
    if (standard_handles.keys_redirected || standard_handles.screen_redirected)
        return edit_line(*this, *platform().screen, line, room);
    if (room < 1) return 0;
    uint8_t buffer[2 + LINE_INPUT_ROOM];
    buffer[0] = static_cast<uint8_t>(room < LINE_INPUT_ROOM ? room : LINE_INPUT_ROOM);
    buffer[1] = 0;
    dos_call(ah_al(DOS_BUFFERED_INPUT, 0), 0, 0, offset_of(buffer));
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
