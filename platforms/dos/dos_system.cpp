#include "dos/dos_parts.h"
#include "dos/dos_vectors.h"
#include "dos/runtime/dos_services.h"
#include "dos/runtime/interrupts.h"
#include "platform/break_latch.h"

// The int 23h routine (break_routine.S): saves the registers, sets ds and
// es to the program's segment, calls dos_break_entry and returns with IRET,
// so that DOS resumes the call that noticed the break.
extern "C" void dos_break_routine();
extern "C" void dos_break_entry();

namespace {

BreakLatch break_latch;

} // namespace

void dos_deliver_break() {
    break_latch_deliver(break_latch);
}

void dos_break_entry() {
    dos_deliver_break();
}

void DosSystem::write_error(const char* bytes, size_t count) {
    dos_call(ah_al(DOS_WRITE, 0), ERROR_HANDLE, static_cast<uint16_t>(count), offset_of(bytes));
}

// The date is read first and not used: reading it just before the time is
// how the clock is read on this system.
ClockReading DosSystem::read_clock() {
    dos_call(ah_al(DOS_GET_DATE, 0));
    const DosRegs time = dos_call(ah_al(DOS_GET_TIME, 0));
    return ClockReading{high_byte(time.cx), low_byte(time.cx), high_byte(time.dx),
                        low_byte(time.dx)};
}

void DosSystem::set_break_checking(bool on) {
    dos_call(ah_al(DOS_BREAK_CHECKING, BREAK_CHECKING_SET), 0, 0, on ? 1 : 0);
}

void DosSystem::set_break_handler(BreakHandler handler) {
    break_latch_set_hook(break_latch, handler);
    hook_vector(DOS_BREAK_VECTOR, &dos_break_routine);
}

// DOS puts the break and critical-error vectors back itself (dos_vectors.h),
// so that a Ctrl-C typed now reaches the program's own routine and the code
// stays. Output to a file gets the final screen as text, as the terminal
// build writes it when its output is no terminal.
void DosSystem::exit(int code) {
    if (standard_handles.screen_redirected) write_screen_text(OUTPUT_HANDLE);
    dos_call(ah_al(DOS_EXIT, static_cast<uint8_t>(code)));
    __builtin_unreachable();
}
