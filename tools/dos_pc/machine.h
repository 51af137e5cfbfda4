// A PC of our own for the DOS executable: an 8088 (unicorn's UC_MODE_16, a
// 386 in real mode, with an instruction hook that stops at anything an 8088
// would not run and counts clocks: cpu_watch.h) with 1 MB of memory, a small
// DOS and BIOS written here in host code, in-memory drives and a scripted
// keyboard. Each device has a file and a header of its own:
//
//   machine        the whole: the memory's mapping, the hooks that give
//                  every "int n", block and bad access to the devices, the run
//   memory         the memory's map, the host's reads and writes
//   registers      the guest's registers as the services take them
//   loader         a .COM or an .EXE and its PSP
//   bios_video     int 10h over the text page
//   bios_keyboard  int 16h over the key buffer that a script fills
//   dos            int 20h and 21h
//   drive          the drives A, B and C and the faults armed on them
//   timer          the clock, the timer's interrupt, the watch on the stack
//   guest_calls    DOS calling the program: int 23h and 24h
//   service        the tables that name the BIOS's and DOS's functions
//   trace          the trace of the calls, by area
//   cpu_watch      the processor as an 8088: the instructions it runs, their
//                  clocks
//   program_clocks the DOS build's CPU tests and disk phases counted on it
//
// A device's header declares its state, which the machine takes as a base,
// and includes no other device's header (only registers.h, a record that
// they share); the sources include machine.h and the headers of the
// devices they call.
//
// - Memory: only the program's block is writable by the guest. Any other
//   guest write stops the run with its address (the pages are mapped
//   read-only, so the check costs nothing); the host's DOS and BIOS write as
//   they please. The protection goes by 4 KB pages: a memory top that is no
//   multiple of 100h leaves the block's last part read-only.
// - Interrupts: every "int n" reaches the host hook. 10h and 16h are the
//   BIOS, 20h and 21h are DOS (1.10, 2.10 or 3.30); any other, and any
//   processor exception, stops the run with its CS:IP. An x87 instruction
//   traps (CR0.EM is set by a start-up stub in the guest, since only the
//   guest's own "mov cr0" reaches unicorn's translation) unless the machine
//   has a coprocessor.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bios_keyboard.h"
#include "bios_video.h"
#include "cpu_watch.h"
#include "dos.h"
#include "drive.h"
#include "guest_calls.h"
#include "loader.h"
#include "memory.h"
#include "registers.h"
#include "timer.h"
#include "trace.h"

// A run that has not ended after this many blocks hangs.
inline constexpr uint64_t BLOCK_BUDGET = 400'000'000;

struct MachineConfig {
    DosVersion dos = DosVersion::v3_30;
    uint16_t memory_top = FULL_MEMORY_TOP; // a multiple of 100h (a 4 KB page)
    StackMode stack_mode = StackMode::ms_dos;
    bool monochrome_display = false;
    ScrollWindow scroll_window = ScrollWindow::clipped;
    bool coprocessor = false;
    // DOS refuses an .EXE whose image and least memory (the header's) do not
    // fit; a loader that does not, and gives it less, shows what the
    // program's own start-up does with too little memory.
    bool loader_checks_least_memory = true;
    // An 8088 checks every instruction and counts its clocks (cpu_watch.h);
    // a 386 runs whatever unicorn runs.
    Processor processor = Processor::i8088;
    // What the timer's interrupt pushes on the stack; 0: no timer.
    uint16_t timer_depth = 256;
    // The memory's content before the program is loaded (fill_byte).
    uint32_t memory_seed = 1987;
    // The offset of the stack's bottom in the program's stack segment, where
    // it is known (the ELF's __stack_bottom); 0: unknown, not checked.
    uint16_t stack_bottom = 0;
    // "< KEYS.TXT": handle 0 is that file on drive C, holding input_text.
    bool input_redirected = false;
    std::string input_text;
    // "> OUT.TXT": handle 1 is that file on drive C, created empty.
    bool output_redirected = false;
    // The areas whose calls are traced, by default those that
    // QUORVALEN_DOS_PC_TRACE names, and the stream of the trace (trace.h).
    TraceAreas trace = trace_areas_from_environment();
    std::FILE* trace_out = stderr;
};

// The machine: its devices' states, each declared with its device (a base
// of its own, so that a field reads m.entry wherever it is declared), and
// the processor, the memory and the outcome of the run.
struct Machine : LoadedProgram,
                 VideoState,
                 KeyboardState,
                 DosState,
                 DriveState,
                 TimerState,
                 GuestCallState {
    MachineConfig config;
    uc_engine* uc = nullptr;
    std::vector<uint8_t> memory;
    std::vector<uc_hook> hooks;

    // The 8088's checks and clocks.
    CpuWatch cpu;

    // The outcome.
    bool ended = false;
    int exit_code = -1;
    std::vector<std::string> failures;
    uint16_t min_sp_at_calls = 0xFFFF;
};

// A machine with its memory, BIOS and DOS set up, no program yet; a machine
// run before starts afresh. Where unicorn refuses the engine, the memory's
// mapping or a hook, the machine fails (and has ended) with its error.
void machine_init(Machine& m, const MachineConfig& config);
void machine_free(Machine& m);
// Runs until the program ends or the machine stops it with a failure.
void machine_run(Machine& m);

// Stops the run with a failure: what went wrong, where the guest was.
void machine_fail(Machine& m, const std::string& what);
// Adds a hook of the type on the whole memory, with the machine as its data;
// false, the machine failed, where unicorn refuses it.
bool machine_hook(Machine& m, int type, void* callback);
