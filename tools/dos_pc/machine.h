// A PC of our own for the DOS executable: an 8088 (unicorn's UC_MODE_16, a
// 386 in real mode, with an instruction hook that stops at anything an 8088
// would not run and counts clocks: cpu_watch.h) with 1 MB of memory, a small
// DOS and BIOS written here in host code, an in-memory hard disk and a
// scripted keyboard.
//
// - Memory: the interrupt vectors at 0, DOS's segment (its default int
//   23h/24h handlers, the trap stubs, a device header) at DOS_SEGMENT, the
//   program from PSP_SEGMENT up to the top segment of its memory, the text
//   page at B800h (B000h in mode 7). Only the program's block is writable by
//   the guest. Any other guest write stops the run with its address (the
//   pages are mapped read-only, so the check costs nothing); the host's DOS
//   and BIOS write as they please. Before the program is loaded its block
//   holds a pattern made from a seed, as memory that DOS never cleared: the
//   loader writes only the PSP and the image, not the BSS or the stack.
// - Interrupts: every "int n" reaches the host hook. 10h and 16h are the
//   BIOS, 20h and 21h are DOS (1.10, 2.10 or 3.30); any other, and any
//   processor exception, stops the run with its CS:IP. An x87 instruction traps (CR0.EM
//   is set by a start-up stub in the guest, since only the guest's own "mov
//   cr0" reaches unicorn's translation) unless the machine has a
//   coprocessor.
// - DOS calling the program (int 23h on Ctrl-C, int 24h on a critical
//   error), on the caller's stack as MS-DOS does: the hook cannot run guest
//   code itself, so it pushes the frame DOS would push, points CS:IP at the
//   program's vector and returns; the routine's IRET lands on a trap stub in
//   DOS's segment ("int F0h"/"int F1h"), where the host checks the stack and
//   resumes the DOS call. An int 24h routine may instead return straight to
//   the program, unwinding DOS's frame: the call then fails as the routine
//   left it, which the machine checks where the program goes on.
// - Ctrl-C: DOS looks for one in the keyboard buffer at the console
//   functions 01h-0Ch but 06h and 07h, and with BREAK ON at every other
//   function too; it echoes "^C" and calls int 23h.
// - Clock: 18.2 ticks a second, one tick per BLOCKS_PER_TICK translated
//   blocks executed (a block hook), and disk transfers cost blocks too, so
//   every figure is reproducible. At every tick the timer's interrupt (IRQ
//   0) comes as soon as the program's interrupt flag is set, wherever it
//   runs, and its handlers (the BIOS's and those of resident programs) use
//   timer_depth bytes of the stack below SS:SP: the machine writes there
//   what they would push. The lowest SP of the program's stack is watched
//   at every block; it must stay timer_depth above the stack's bottom.
// - Standard input and output may be files (COMMAND.COM's "<" and ">"):
//   the console functions, 3Fh and 40h then read and write them, and IOCTL
//   4400h tells them from the console.
// - Keys: a script of events, each with a trigger (the program waits for a
//   key while the screen shows a text, a number of writes to the test file,
//   a text on the screen, or a number of DOS calls after the event before)
//   and the keys it puts in the BIOS buffer.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "bios_keyboard.h"
#include "bios_video.h"
#include "console/video_model.h"
#include "cpu_watch.h"
#include "dos.h"
#include "drive.h"
#include "guest_calls.h"
#include "loader.h"
#include "memory.h"
#include "registers.h"
#include "timer.h"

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

// A machine with its memory, BIOS and DOS set up, no program yet.
void machine_init(Machine& m, const MachineConfig& config);
void machine_free(Machine& m);
// Runs until the program ends or the machine stops it with a failure.
void machine_run(Machine& m);

// Stops the run with a failure: what went wrong, where the guest was.
void machine_fail(Machine& m, const std::string& what);
