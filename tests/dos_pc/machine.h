// A PC of our own for the DOS executable: an 8088 (unicorn's UC_MODE_16, a
// 386 in real mode, with an instruction hook that stops at anything an 8088
// would not run and counts clocks: cpu_watch.h) with 1 MB of memory, a small
// DOS and BIOS written here in host code, an in-memory hard disk and a
// scripted keyboard.
//
// - Memory: the interrupt vectors at 0, DOS's segment (its default int
//   23h/24h handlers, the trap stubs, a device header) at DOS_SEGMENT, DOS's
//   stack at DOS_STACK_SEGMENT, the program from PSP_SEGMENT up to the top
//   segment of its memory, the text page at B800h (B000h in mode 7). Only
//   the program's block is writable by the guest; DOS's stack is writable
//   while the program's int 24h routine runs on it. Any other guest write
//   stops the run with its address (the pages are mapped read-only, so the
//   check costs nothing); the host's DOS and BIOS write as they please.
// - Interrupts: every "int n" reaches the host hook. 10h and 16h are the
//   BIOS, 21h is DOS (2.10 or 3.30); any other, and any processor
//   exception, stops the run with its CS:IP. An x87 instruction traps (CR0.EM
//   is set by a start-up stub in the guest, since only the guest's own "mov
//   cr0" reaches unicorn's translation) unless the machine has a
//   coprocessor.
// - DOS calling the program (int 23h on Ctrl-C, int 24h on a critical
//   error): the hook cannot run guest code itself, so it pushes the frame
//   DOS would push, points CS:IP at the program's vector and returns; the
//   routine's IRET lands on a trap stub in DOS's segment ("int F0h"/"int
//   F1h"), where the host checks the stack and resumes the DOS call.
// - Clock: 18.2 ticks a second, one tick per BLOCKS_PER_TICK translated
//   blocks executed (a block hook), and disk transfers cost blocks too, so
//   every figure is reproducible.
// - Keys: a script of events, each with a trigger (the program waits for a
//   key while the screen shows a text, a number of writes to the test file,
//   or a text on the screen) and the keys it puts in the BIOS buffer.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/video_model.h"
#include "cpu_watch.h"
#include "drive.h"

enum class DosVersion { v2_10, v3_30 };
// Where a .COM's stack starts: MS-DOS puts it at the end of the memory it
// gives when that is below 64 KB, DOSBox at FFFEh whatever the memory.
enum class StackMode { ms_dos, dosbox };

inline constexpr uint16_t DOS_SEGMENT = 0x0060;
inline constexpr uint16_t DOS_STACK_SEGMENT = 0x0100;
inline constexpr uint16_t PSP_SEGMENT = 0x0800;
inline constexpr uint16_t FULL_MEMORY_TOP = 0xA000; // 640 KB
// The CPU tests then take about half a minute of the emulated clock, which
// puts the CPU index inside the report's chart and every figure is finite.
inline constexpr uint64_t BLOCKS_PER_TICK = 25000;
// What the disk costs in blocks: per transfer, per sector moved and per
// seek, which gives disk figures of a few times the reference PC's.
inline constexpr uint64_t DISK_CALL_BLOCKS = 2250;
inline constexpr uint64_t DISK_SECTOR_BLOCKS = 675;
inline constexpr uint64_t DISK_SEEK_BLOCKS = 3750;
// A run that has not ended after this many blocks hangs.
inline constexpr uint64_t BLOCK_BUDGET = 400'000'000;

struct MachineConfig {
    DosVersion dos = DosVersion::v3_30;
    uint16_t memory_top = FULL_MEMORY_TOP; // a multiple of 100h (a 4 KB page)
    StackMode stack_mode = StackMode::ms_dos;
    bool monochrome_display = false;
    bool coprocessor = false;
    // DOS refuses an .EXE whose image and least memory (the header's) do not
    // fit; a loader that does not, and gives it less, shows what the
    // program's own start-up does with too little memory.
    bool loader_checks_least_memory = true;
    // An 8088 checks every instruction and counts its clocks (cpu_watch.h);
    // a 386 runs whatever unicorn runs.
    Processor processor = Processor::i8088;
};

// BIOS key codes: scan code in the high byte, character in the low one.
inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_CTRL_C = 0x2E03;
uint16_t key_of(char c);
std::vector<uint16_t> keys_of(const std::string& text);

enum class Trigger {
    waiting_with_text, // the program waits for a key and the screen shows text
    shows_text,        // the screen shows text at a keyboard or disk call
    test_file_writes,  // count writes to the test file have been made
};

struct KeyEvent {
    Trigger trigger;
    std::string text;
    uint32_t count = 0;
    std::vector<uint16_t> keys;
    std::string snapshot; // when not empty, the screen is kept under this name
};

struct Registers {
    uint16_t ax, bx, cx, dx, si, di, bp, sp, ds, es, ss, cs, ip;
    uint32_t flags;
};

inline constexpr const char* TEST_FILE = "$DEMO$$$.$$$";
inline constexpr uint32_t CARRY = 0x0001;
inline constexpr uint32_t ZERO = 0x0040;

struct OpenFile {
    bool open = true;
    std::string name; // empty: the console
    uint32_t position = 0;
};

// A DOS call suspended while the program's int 24h routine runs: what it
// does with the answer (0 ignore, 1 retry, 3 fail) to the caller's registers.
using CriticalResume = std::function<void(Registers& caller, uint8_t answer)>;

struct Machine {
    MachineConfig config;
    uc_engine* uc = nullptr;
    std::vector<uint8_t> memory;
    std::vector<uc_hook> hooks;

    // The program.
    uint16_t top_segment = 0;
    uint16_t data_segment = 0; // SS at entry: where the ELF's data offsets lie
    Registers entry{};
    bool is_exe = false;

    // BIOS.
    uint8_t video_mode = 3;
    uint8_t cursor_row = 0, cursor_col = 0;
    uint32_t bells = 0;
    std::deque<uint16_t> key_buffer;
    int pending_scan = -1; // the second code of a special key that DOS gave as 0
    std::deque<KeyEvent> script;
    std::map<std::string, VideoModel> snapshots;
    uint32_t idle_polls = 0;
    uint64_t last_poll_block = 0;

    // DOS.
    bool verify = false;
    bool break_checking = false;
    std::vector<OpenFile> handles; // index = handle
    Drive drive_c;
    std::string console_out, error_out; // what handles 1 and 2 wrote
    bool test_file_seen = false;
    uint32_t test_file_writes = 0;
    std::map<uint8_t, uint32_t> dos_calls;

    // The clock.
    uint64_t blocks = 0;
    uint64_t disk_blocks = 0;
    uint32_t start_tick = 0;

    // DOS calling the program.
    enum class GuestCall { none, break_routine, critical_error } guest_call = GuestCall::none;
    Registers suspended{};
    CriticalResume resume;
    uint32_t critical_errors = 0, retries = 0;
    std::vector<uint8_t> critical_answers;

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
// Loads a .COM or an MZ .EXE (told apart by the "MZ" mark) as DOS does;
// false with a failure recorded when it cannot.
bool machine_load(Machine& m, const std::vector<uint8_t>& image);
// Runs until the program ends or the machine stops it with a failure.
void machine_run(Machine& m);

// Stops the run with a failure: what went wrong, where the guest was.
void machine_fail(Machine& m, const std::string& what);
std::string where(const Registers& r);
std::string hex(uint32_t value, int digits);

Registers read_registers(uc_engine* uc);
void write_registers(uc_engine* uc, const Registers& r);
uint32_t linear(uint16_t segment, uint16_t offset);
uint8_t peek8(const Machine& m, uint32_t address);
uint16_t peek16(const Machine& m, uint32_t address);
void poke8(Machine& m, uint32_t address, uint8_t value);
void poke16(Machine& m, uint32_t address, uint16_t value);
std::string peek_asciiz(const Machine& m, uint16_t segment, uint16_t offset);

// The clock's ticks since midnight.
uint32_t clock_ticks(const Machine& m);

// DOS calling the program: int 23h on the program's stack, int 24h on DOS's.
void call_break_routine(Machine& m, Registers& r);
void call_critical_error(Machine& m, Registers& r, uint8_t ah, uint8_t drive, uint8_t error,
                         CriticalResume resume);

// The services (bios_services.cpp, dos_services.cpp).
void bios_video(Machine& m, Registers& r);
void bios_keyboard(Machine& m, Registers& r);
void dos_service(Machine& m, Registers& r);
void video_tty_out(Machine& m, uint8_t ch);
void video_reset_mode(Machine& m, uint8_t mode);
// The text page as the display shows it.
VideoModel screen_of(const Machine& m);
bool screen_shows(const Machine& m, const std::string& text);
// Keyboard script: the events whose trigger holds now fire, in order.
void check_script(Machine& m, bool waiting);
// A key-status query that found no key: counts towards "waiting".
void note_idle_poll(Machine& m);
void note_busy(Machine& m);
