#include "dos/dos_parts.h"
#include "dos/runtime/dos_services.h"
#include "dos/runtime/interrupts.h"

namespace {

// IOCTL 4400h's device word: bit 7 set for a device, and then bits 0 and 1
// for the console's input and output; a file's bits 0 to 5 are its drive.
constexpr uint16_t DEVICE = 0x0080;
constexpr uint16_t CONSOLE_INPUT = 0x0001, CONSOLE_OUTPUT = 0x0002;

// A handle that DOS cannot tell about is taken for the console.
uint16_t device_word(uint16_t handle) {
    const DosRegs regs = dos_call(ah_al(DOS_IOCTL, IOCTL_DEVICE_WORD), handle);
    return (regs.flags & CARRY_FLAG) != 0 ? DEVICE | CONSOLE_INPUT | CONSOLE_OUTPUT : regs.dx;
}

bool is_console(uint16_t word, uint16_t console_bit) {
    return (word & DEVICE) != 0 && (word & console_bit) != 0;
}

} // namespace

StandardHandles standard_handles = {false, false, false};

void find_standard_handles() {
    const uint16_t input = device_word(INPUT_HANDLE);
    const uint16_t output = device_word(OUTPUT_HANDLE);
    standard_handles.keys_redirected = !is_console(input, CONSOLE_INPUT);
    standard_handles.keys_from_file = (input & DEVICE) == 0;
    standard_handles.screen_redirected = !is_console(output, CONSOLE_OUTPUT);
}
