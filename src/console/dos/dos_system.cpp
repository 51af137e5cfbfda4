#include "console/dos/dos_parts.h"
#include "runtime/interrupts.h"

// The int 23h routine (break_routine.S): saves the registers, sets ds and
// es to the program's segment, calls dos_break_entry and returns with IRET,
// so that DOS resumes the call that noticed the break.
extern "C" void dos_break_routine();
extern "C" void dos_break_entry();

namespace {

constexpr uint8_t BREAK_VECTOR = 0x23;
constexpr int SIGNAL_INTERRUPT = 2;
constexpr uint16_t ERROR_HANDLE = 2;

BreakHandler break_hook = nullptr;

// DOS's own int 23h vector, put back on the way out.
bool vector_saved = false;
uint16_t saved_offset = 0;
uint16_t saved_segment = 0;

void set_break_vector(uint16_t segment, uint16_t offset) {
    DosRegs regs = dos_regs(ah_al(0x25, BREAK_VECTOR), 0, 0, offset);
    regs.ds = segment;
    dos_int21(&regs);
}

} // namespace

void dos_deliver_break() {
    const BreakHandler hook = break_hook;
    break_hook = nullptr;
    if (hook != nullptr) hook(SIGNAL_INTERRUPT);
}

void dos_break_entry() {
    dos_deliver_break();
}

void DosSystem::write_error(const char* bytes, size_t count) {
    dos_call(0x4000, ERROR_HANDLE, static_cast<uint16_t>(count), offset_of(bytes));
}

// The date is read first and not used: reading it just before the time is
// how the clock is read on this system.
ClockReading DosSystem::read_clock() {
    dos_call(0x2A00);
    const DosRegs time = dos_call(0x2C00);
    return ClockReading{high_byte(time.cx), low_byte(time.cx), high_byte(time.dx),
                        low_byte(time.dx)};
}

void DosSystem::set_break_checking(bool on) {
    dos_call(0x3301, 0, 0, on ? 1 : 0);
}

void DosSystem::set_break_handler(BreakHandler handler) {
    break_hook = handler;
    if (!vector_saved) {
        const DosRegs get = dos_call(ah_al(0x35, BREAK_VECTOR));
        saved_offset = get.bx;
        saved_segment = get.es;
        vector_saved = true;
    }
    set_break_vector(dos_program_segment(),
                     static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&dos_break_routine)));
}

// DOS also restores the vector from the program's PSP when the program
// ends; putting it back here keeps the machine as it was even for a DOS
// that does not.
void DosSystem::exit(int code) {
    if (vector_saved) set_break_vector(saved_segment, saved_offset);
    dos_call(ah_al(0x4C, static_cast<uint8_t>(code)));
    __builtin_unreachable();
}
