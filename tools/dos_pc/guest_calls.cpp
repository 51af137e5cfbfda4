#include "guest_calls.h"

#include <iterator>
#include <string>
#include <utility>

#include "machine.h"
#include "trace.h"

namespace {

// The trap stubs' vectors (at BREAK_RETURN, CRITICAL_RETURN, DOS_BREAK_DEFAULT and
// DOS_CRITICAL_DEFAULT).
constexpr uint8_t TRAP_BREAK_RETURN = 0xF0;
constexpr uint8_t TRAP_CRITICAL_RETURN = 0xF1;
constexpr uint8_t TRAP_BREAK_DEFAULT = 0xF2;
constexpr uint8_t TRAP_CRITICAL_DEFAULT = 0xF3;
// What DOS leaves on the caller's stack when it calls the program: int
// 24h's return to DOS (6 bytes) on the caller's registers AX to ES (18) on
// the caller's int 21h frame (6); int 23h's return to DOS on that frame.
constexpr uint16_t INTERRUPT_FRAME_BYTES = 6;
constexpr uint16_t CRITICAL_FRAME_BYTES = 30;
constexpr uint16_t BREAK_FRAME_BYTES = 12;

void put_trap(Machine& m, uint16_t offset, uint8_t vector) {
    poke8(m, linear(DOS_SEGMENT, offset), 0xCD);
    poke8(m, linear(DOS_SEGMENT, offset) + 1, vector);
}

void return_from_break_routine(Machine& m, Registers& r) {
    const Registers s = m.suspended;
    m.guest_call = GuestCall::none;
    const uint16_t expected_sp = static_cast<uint16_t>(s.sp - INTERRUPT_FRAME_BYTES);
    if (r.ss != s.ss || r.sp != expected_sp) {
        machine_fail(m, "the int 23h routine returned to DOS with SS:SP " + hex(r.ss, 4) + ":" +
                            hex(r.sp, 4) + ", expected " + hex(s.ss, 4) + ":" +
                            hex(expected_sp, 4) + " (an IRET)");
        return;
    }
    if (r.ax != s.ax || r.bx != s.bx || r.cx != s.cx || r.dx != s.dx || r.si != s.si ||
        r.di != s.di || r.bp != s.bp || r.ds != s.ds || r.es != s.es) {
        machine_fail(m,
                     "the int 23h routine did not keep the registers of the call at " + where(s));
        return;
    }
    // DOS starts the interrupted call again: the int 21h executes anew.
    r.sp = s.sp;
    r.cs = s.cs;
    r.ip = static_cast<uint16_t>(s.ip - 2);
    trace(m, TraceArea::guest, "int 23h routine returned: the call runs again", r);
}

void return_from_critical_error(Machine& m, Registers& r) {
    m.guest_call = GuestCall::none;
    const Registers& s = m.suspended;
    const uint16_t expected_sp =
        static_cast<uint16_t>(s.sp - CRITICAL_FRAME_BYTES + INTERRUPT_FRAME_BYTES);
    if (r.ss != s.ss || r.sp != expected_sp) {
        machine_fail(m, "the int 24h routine returned to DOS with SS:SP " + hex(r.ss, 4) + ":" +
                            hex(r.sp, 4) + ", expected " + hex(s.ss, 4) + ":" +
                            hex(expected_sp, 4) + " (an IRET)");
        return;
    }
    const uint8_t answer = static_cast<uint8_t>(r.ax & 0xFF);
    m.critical_answers.push_back(answer);
    trace(m, TraceArea::guest, "int 24h routine answered " + std::to_string(answer), r);
    r = m.suspended;
    CriticalResume resume = std::move(m.resume);
    m.resume = nullptr;
    if (answer == 2) {
        machine_fail(m, "the int 24h routine answered Abort for the call at " + where(r) +
                            ": the program must never be aborted by DOS");
    } else if (answer == 3 && !dos_offers_fail(m.config.dos)) {
        machine_fail(m, "the int 24h routine answered Fail (3) for the call at " + where(r) +
                            ", which DOS " + (m.config.dos == DosVersion::v1_10 ? "1.10" : "2.10") +
                            " does not offer (AH bit 3 was clear)");
    } else if (answer > 3) {
        machine_fail(m, "the int 24h routine answered " + std::to_string(answer) +
                            ", which is no answer (0 to 3)");
    } else if (answer == 1 && ++m.retries > 5) {
        machine_fail(m, "the int 24h routine answered Retry more than 5 times to one error");
    } else {
        const Registers call = r;
        resume(r, answer);
        if (!m.ended && m.guest_call == GuestCall::none)
            trace(m, TraceArea::guest, "the call at " + where(call_site(call)) + " returns", r);
    }
}

// The int 24h routine may leave DOS by returning straight to the program:
// it drops DOS's return, pops the caller's registers and returns through
// the caller's int 21h frame, with the carry set, as a call that failed.
// DOS then stays in its critical-error state until the program's next call
// above 0Ch, which is all it takes to put it right.
void check_return_to_program(Machine& m, uc_engine* uc) {
    const Registers r = read_registers(uc);
    const Registers s = m.suspended;
    m.guest_call = GuestCall::none;
    m.resume = nullptr;
    m.critical_answers.push_back(UNWOUND);
    trace(m, TraceArea::guest, "int 24h routine returned straight to the program", r);
    const std::string call = "the int 24h routine returned straight to the program at " + where(r);
    if ((s.ax >> 8) == 0x4C)
        machine_fail(m, call + " from its exit (4Ch), after which it has nothing to run");
    else if (r.ss != s.ss || r.sp != s.sp)
        machine_fail(m, call + " with SS:SP " + hex(r.ss, 4) + ":" + hex(r.sp, 4) + ", expected " +
                            hex(s.ss, 4) + ":" + hex(s.sp, 4) + " (DOS's frame unwound)");
    else if (r.bx != s.bx || r.cx != s.cx || r.dx != s.dx || r.si != s.si || r.di != s.di ||
             r.bp != s.bp || r.ds != s.ds || r.es != s.es)
        machine_fail(m, call + " without the registers BX to ES of the call");
    else if ((r.flags & CARRY) == 0)
        machine_fail(m, call + " with the carry clear: the program takes the failed call for done");
}

} // namespace

void install_guest_call_stubs(Machine& m) {
    put_trap(m, DOS_BREAK_DEFAULT, TRAP_BREAK_DEFAULT);
    put_trap(m, DOS_CRITICAL_DEFAULT, TRAP_CRITICAL_DEFAULT);
    put_trap(m, BREAK_RETURN, TRAP_BREAK_RETURN);
    put_trap(m, CRITICAL_RETURN, TRAP_CRITICAL_RETURN);
    set_vector(m, 0x23, DOS_SEGMENT, DOS_BREAK_DEFAULT);
    set_vector(m, 0x24, DOS_SEGMENT, DOS_CRITICAL_DEFAULT);
    // A block device: next pointer FFFF:FFFF, attribute 0.
    poke16(m, linear(DOS_SEGMENT, DEVICE_HEADER), 0xFFFF);
    poke16(m, linear(DOS_SEGMENT, DEVICE_HEADER) + 2, 0xFFFF);
}

void call_break_routine(Machine& m, Registers& r) {
    m.suspended = r;
    const uint16_t flags = static_cast<uint16_t>(r.flags);
    const uint16_t frame[] = {BREAK_RETURN, DOS_SEGMENT, flags, r.ip, r.cs, flags};
    const uint16_t sp = static_cast<uint16_t>(r.sp - BREAK_FRAME_BYTES);
    for (size_t i = 0; i < std::size(frame); ++i)
        poke16(m, linear(r.ss, static_cast<uint16_t>(sp + 2 * i)), frame[i]);
    r.sp = sp;
    r.ip = peek16(m, 0x23 * 4);
    r.cs = peek16(m, 0x23 * 4 + 2);
    m.guest_call = GuestCall::break_routine;
    trace(m, TraceArea::guest, "int 23h routine for the call at " + where(call_site(m.suspended)),
          r);
}

void call_critical_error(Machine& m, Registers& r, uint8_t ah, uint8_t drive, uint8_t error,
                         CriticalResume resume) {
    ++m.critical_errors;
    m.suspended = r;
    m.critical_return = linear(r.cs, r.ip);
    m.resume = std::move(resume);
    const uint16_t sp = static_cast<uint16_t>(r.sp - CRITICAL_FRAME_BYTES);
    const uint16_t frame[] = {CRITICAL_RETURN,
                              DOS_SEGMENT,
                              static_cast<uint16_t>(r.flags),
                              r.ax,
                              r.bx,
                              r.cx,
                              r.dx,
                              r.si,
                              r.di,
                              r.bp,
                              r.ds,
                              r.es,
                              r.ip,
                              r.cs,
                              static_cast<uint16_t>(r.flags)};
    for (size_t i = 0; i < std::size(frame); ++i)
        poke16(m, linear(r.ss, static_cast<uint16_t>(sp + 2 * i)), frame[i]);
    r.sp = sp;
    r.ax = static_cast<uint16_t>(ah << 8 | drive);
    r.di = error;
    r.bp = DOS_SEGMENT;
    r.si = DEVICE_HEADER;
    r.ds = r.es = DOS_SEGMENT;
    r.ip = peek16(m, 0x24 * 4);
    r.cs = peek16(m, 0x24 * 4 + 2);
    m.guest_call = GuestCall::critical_error;
    trace(m, TraceArea::guest, "int 24h routine for the call at " + where(call_site(m.suspended)),
          r);
}

void guest_call_trap(Machine& m, Registers& r, uint32_t intno) {
    if (intno == TRAP_BREAK_RETURN && m.guest_call == GuestCall::break_routine)
        return_from_break_routine(m, r);
    else if (intno == TRAP_CRITICAL_RETURN && m.guest_call == GuestCall::critical_error)
        return_from_critical_error(m, r);
    else if (intno == TRAP_BREAK_DEFAULT)
        machine_fail(m, "DOS's own Ctrl-C handler ran (the program had no int 23h vector of "
                        "its own): the program would have been ended");
    else if (intno == TRAP_CRITICAL_DEFAULT)
        machine_fail(m, "DOS's own critical-error prompt (Abort, Retry, Fail?) ran: the "
                        "program had no int 24h vector of its own");
    else
        machine_fail(m, "a DOS trap stub was reached out of turn at " + where(r));
}

void guest_call_on_block(Machine& m, uc_engine* uc, uint64_t address) {
    if (m.guest_call == GuestCall::critical_error && address == m.critical_return)
        check_return_to_program(m, uc);
}
