// DOS calling the program: int 23h on a Ctrl-C, int 24h on a critical
// error, on the caller's stack as MS-DOS does. The hook cannot run guest
// code itself, so it pushes the frame DOS would push, points CS:IP at the
// program's vector and returns; the routine's IRET lands on a trap stub in
// DOS's segment ("int F0h"/"int F1h"), where the host checks the stack and
// resumes the DOS call. An int 24h routine may instead return straight to
// the program, unwinding DOS's frame: the call then fails as the routine
// left it, which the machine checks where the program goes on. DOS's own
// handlers (the vectors before the program sets its own) are trap stubs
// too, which stop the run: the program would have been ended.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "registers.h"

struct Machine;

// A DOS call suspended while the program's int 24h routine runs: what it
// does with the answer (0 ignore, 1 retry, 3 fail) to the caller's registers.
using CriticalResume = std::function<void(Registers& caller, uint8_t answer)>;
// The answer recorded when the routine returned straight to the program.
inline constexpr uint8_t UNWOUND = 0xFF;

enum class GuestCall { none, break_routine, critical_error };

struct GuestCallState {
    GuestCall guest_call = GuestCall::none;
    Registers suspended{};
    uint32_t critical_return = 0; // linear: where the program goes on after the call
    CriticalResume resume;
    uint32_t critical_errors = 0;
    uint32_t retries = 0; // of the error under way
    std::vector<uint8_t> critical_answers;
};

// DOS's default int 23h and 24h handlers and the trap stubs in its segment,
// the two vectors at the defaults, and the device header that int 24h names.
void install_guest_call_stubs(Machine& m);

void call_break_routine(Machine& m, Registers& r);
void call_critical_error(Machine& m, Registers& r, uint8_t ah, uint8_t drive, uint8_t error,
                         CriticalResume resume);
// An "int n" in DOS's segment: one of the trap stubs.
void guest_call_trap(Machine& m, Registers& r, uint32_t intno);
// At every block the program runs: an int 24h routine that returned
// straight to the program arrives at the address after the call.
void guest_call_on_block(Machine& m, uc_engine* uc, uint64_t address);
