// dos_cycle_figures KERNELS.elf [PROGRAM.EXE PROGRAM.elf]: what the three
// CPU tests would take on an IBM PC/XT and on the five machines of the
// report's table, by the clocks that the PC of our own counts from Intel's
// tables (tools/x86/clocks8086.cpp says what they assume).
//
// It runs the kernels written by hand in 8086 code (dos_kernels_8086.s, the
// ideal) and, when given, a disk pass of the DOS build on the 8088, with the
// drivers, the kernels and the disk phases timed. For each machine it prints
// each test's predicted time (the drivers run their kernels as often as
// CPU_TEST_ITERATIONS says; the hand-written kernels' times are that many
// calls, without a driver) and the CPU index by the program's own formula and reference
// times, beside the report's table; what the count leaves out (DRAM
// refresh, the BIOS's timer interrupt, the DOS calls of the polls and the
// ticks), each counted or bounded, with the figures they give at most; the
// disk phases' own processor time on the reference machine beside their
// reference times; and the ratio translated / hand-written per kernel call.
//
// Exit code: 0 when printed (the program's part is said to be missing when
// its build is no 8086 code), 1 when a kernel did not do its work, 2 for a
// file that cannot be read.
#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/break_handling.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "cpu/cpu_test_symbols.h"
#include "cpu/cpu_tests.h"
#include "disk/disk_benchmark.h"
#include "elf_code.h"
#include "fake_session.h"
#include "machine.h"
#include "program_clocks.h"
#include "x86/elf_code.h"

namespace {

constexpr int TESTS = CPU_TESTS;

constexpr uint16_t COM_ORIGIN = 0x100;

struct Timing {
    std::string missing;                  // why there are no figures, when there are none
    double kernel[TESTS][PC_MODELS] = {}; // clocks per kernel call
    double test[TESTS][PC_MODELS] = {};   // clocks per test
};

// The hand-written kernels bear the names of the program's own without
// their signatures: fib_kernel for _Z10fib_kernelv.
std::string plain_name(const char* symbol) {
    int status = 0;
    char* name = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    const std::string demangled = status == 0 ? name : symbol;
    std::free(name);
    return demangled.substr(0, demangled.find('('));
}

std::string hand_kernel(int test) {
    return plain_name(CPU_TEST_SYMBOLS[test].kernel);
}

// fib, which the fib test's kernel calls.
std::string hand_fib() {
    return plain_name(CPU_TEST_SYMBOLS[0].callee);
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool symbol(const ElfCode& code, const std::string& name, uint16_t& offset) {
    for (const CodeSymbol& s : code.symbols)
        if (s.name == name) {
            offset = static_cast<uint16_t>(s.value);
            return true;
        }
    return false;
}

// What the hand-written kernels left, against the program's own kernels
// run on the host.
std::string check_hand_results(const Machine& m, const ElfCode& code) {
    uint16_t fib_at = 0, fill_at = 0, flags_at = 0, count_at = 0;
    if (!symbol(code, "fib_result", fib_at) || !symbol(code, "fill_buffer_at", fill_at) ||
        !symbol(code, "sieve_flags_at", flags_at) || !symbol(code, "sieve_count", count_at))
        return "the kernels' result symbols are missing";
    const auto word = [&](uint16_t offset) { return peek16(m, linear(PSP_SEGMENT, offset)); };
    if (static_cast<int16_t>(word(fib_at)) != fib(FIB_ARGUMENT))
        return "fib(" + std::to_string(FIB_ARGUMENT) + ") is wrong";
    const uint16_t buffer = word(fill_at);
    for (int i = 0; i < FILL_BYTES; ++i)
        if (peek8(m, linear(PSP_SEGMENT, static_cast<uint16_t>(buffer + i))) != 0x20)
            return "the fill left a byte that is no space";
    if (peek8(m, linear(PSP_SEGMENT, static_cast<uint16_t>(buffer - 1))) == 0x20)
        return "the fill stored below its buffer";
    static uint8_t flags[SIEVE_FLAGS];
    const int16_t count = sieve_flags(flags);
    if (static_cast<int16_t>(word(count_at)) != count) return "the sieve's count is wrong";
    const uint16_t at = word(flags_at);
    for (int i = 0; i < SIEVE_FLAGS; ++i)
        if (peek8(m, linear(PSP_SEGMENT, static_cast<uint16_t>(at + i))) != flags[i])
            return "the sieve's flag " + std::to_string(i) + " is wrong";
    return "";
}

Timing time_hand_kernels(const std::string& path) {
    Timing t;
    const ElfCode code = read_elf_code(path);
    if (!code.error.empty() || code.address != COM_ORIGIN) {
        t.missing = code.error.empty() ? path + " is not linked at 100h" : code.error;
        return t;
    }
    Machine m;
    machine_init(m, MachineConfig{});
    if (!machine_load(m, code.bytes)) {
        t.missing = m.failures.front();
        machine_free(m);
        return t;
    }
    uint16_t offset = 0;
    for (int i = 0; i < TESTS; ++i)
        if (symbol(code, hand_kernel(i), offset))
            watch_routine(m, hand_kernel(i), PSP_SEGMENT, offset);
    if (symbol(code, hand_fib(), offset)) watch_routine(m, hand_fib(), PSP_SEGMENT, offset);
    machine_run(m);
    if (!m.failures.empty()) t.missing = m.failures.front();
    if (t.missing.empty()) t.missing = check_hand_results(m, code);
    const RoutineClocks* f = routine_clocks(m, hand_fib());
    if (t.missing.empty() && (!f || f->calls != fib_calls_per_kernel()))
        t.missing = "fib does not make both of its calls";
    for (int i = 0; i < TESTS && t.missing.empty(); ++i) {
        const RoutineClocks* r = routine_clocks(m, hand_kernel(i));
        if (!r || r->outer_calls != 1) {
            t.missing = hand_kernel(i) + " did not run once";
            break;
        }
        for (int k = 0; k < PC_MODELS; ++k) {
            t.kernel[i][k] = static_cast<double>(r->clocks[k]);
            t.test[i][k] = t.kernel[i][k] * CPU_TEST_ITERATIONS[i];
        }
    }
    machine_free(m);
    return t;
}

// The program's pass, with the disk tests: its CPU tests and disk phases.
ProgramClocks count_the_program(const std::string& exe, const std::string& elf) {
    const std::vector<uint8_t> image = file_bytes(exe);
    const std::map<std::string, uint32_t> symbols = read_elf_symbols(elf);
    if (image.empty() || symbols.empty()) {
        ProgramClocks p;
        p.missing = "cannot read " + (image.empty() ? exe : elf);
        return p;
    }
    return count_program(image, symbols, Pass::with_disk);
}

Timing program_timing(const ProgramClocks& p) {
    Timing t;
    t.missing = p.missing;
    for (int i = 0; i < TESTS && t.missing.empty(); ++i)
        for (int k = 0; k < PC_MODELS; ++k) {
            t.kernel[i][k] = p.kernel_call[i][k];
            t.test[i][k] = static_cast<double>(p.cpu_test[i][k]);
        }
    return t;
}

// A tick of the timer, counted on the common path of bios_tick_8086.s: the
// interrupt itself (its cost is an INT's), the BIOS's routine to its IRET
// with the user's tick that it calls, and the return to an instruction of
// three bytes. Each instruction after a transfer came with its refetch.
constexpr uint8_t INTERRUPT[] = {0xCD, 0x08};         // int 8
constexpr uint8_t INTERRUPTED[] = {0x8B, 0x46, 0xFE}; // mov ax,[bp-2]
constexpr uint32_t MAX_TICK_INSTRUCTIONS = 64;

double tick_clocks(const ElfCode& code, PcModel model, std::string& missing) {
    uint16_t at = 0, user = 0;
    if (!symbol(code, "bios_tick", at) || !symbol(code, "user_tick", user)) {
        missing = "the timer's routines are missing";
        return 0;
    }
    const auto instruction_at = [&](uint32_t offset) {
        const uint32_t index = offset - code.address;
        return decode_instruction(&code.bytes[index],
                                  static_cast<uint32_t>(code.bytes.size() - index));
    };
    const Instruction user_iret = instruction_at(user);
    double clocks = instruction_clocks(decode_instruction(INTERRUPT, sizeof INTERRUPT), model, {});
    bool fetched = true;
    for (uint32_t n = 0; n < MAX_TICK_INSTRUCTIONS; ++n) {
        const Instruction ins = instruction_at(at);
        if (ins.length == 0 || ins.op == Op::none) break;
        if (fetched) clocks += transfer_clocks(model, ins);
        clocks += instruction_clocks(ins, model,
                                     Execution{false, 0, fetched, static_cast<uint8_t>(at & 3)});
        if (ins.op == Op::iret)
            return clocks +
                   transfer_clocks(model, decode_instruction(INTERRUPTED, sizeof INTERRUPTED));
        fetched = false;
        if (ins.op == Op::int_n) {
            clocks += transfer_clocks(model, user_iret) +
                      instruction_clocks(user_iret, model, Execution{false, 0, true, 0});
            fetched = true;
        }
        at = static_cast<uint16_t>(at + ins.length);
    }
    missing = "bios_tick does not reach its IRET";
    return 0;
}

void no_work() {}

// The CPU index that the program computes from these milliseconds: its own
// formula and reference times, run on the test suite's fake platform with
// clock readings that make time_run measure them.
double program_index(const int32_t (&ms)[TESTS]) {
    FakeSession s;
    install_break_handler();
    std::vector<int32_t> readings;
    int32_t at = 1000;
    for (int32_t t : ms) {
        readings.insert(readings.end(), {at, at + 10, at + 10 + t});
        at += t + 1000;
    }
    s.fake.clock_readings(readings);
    run_cpu_benchmark_of(CpuTestRoutines{no_work, no_work, no_work});
    return cpu_index;
}

// The report's index for the machine, or -1 when the table has none.
double table_index(PcModel model) {
    const std::string name = model_info(model).name;
    const std::string machine = name.substr(0, name.find(" ("));
    for (const ResultRow& row : reference_table)
        if (std::strncmp(row.name, machine.c_str(), machine.size()) == 0 &&
            row.name[machine.size()] == ' ')
            return row.cpu;
    return -1;
}

// Milliseconds of each test on each machine.
using Times = double[TESTS][PC_MODELS];

void print_times(const Times& ms) {
    for (int k = 0; k < PC_MODELS; ++k) {
        const PcModel model = static_cast<PcModel>(k);
        int32_t whole[TESTS];
        std::printf("  %-28s", model_info(model).name);
        for (int i = 0; i < TESTS; ++i) {
            whole[i] = static_cast<int32_t>(std::lround(ms[i][k]));
            std::printf(" %9d ms", whole[i]);
        }
        std::printf("   %6.2f", program_index(whole));
        const double table = table_index(model);
        if (table >= 0) std::printf("   %6.2f", table);
        std::printf("\n");
    }
}

bool print_timing(const char* title, const Timing& t) {
    std::printf("\n%s\n", title);
    if (!t.missing.empty()) {
        std::printf("  not timed: %s\n", t.missing.c_str());
        return false;
    }
    Times ms;
    for (int i = 0; i < TESTS; ++i)
        for (int k = 0; k < PC_MODELS; ++k)
            ms[i][k] = clocks_to_ms(static_cast<uint64_t>(t.test[i][k]), static_cast<PcModel>(k));
    print_times(ms);
    return true;
}

// DRAM refresh, at most: the share of the time in which it holds the bus.
// The PC and XT refresh through DMA channel 0 every 72 processor clocks and
// take 4 of them (documented). The AT-class machines refresh every
// 15.0857 us (timer channel 1), and each refresh holds the processor for at
// most one bus cycle with its wait states and 2 clocks of the bus's hand-over.
constexpr double XT_REFRESH_SHARE = 4.0 / 72.0;
constexpr double AT_REFRESH_PERIOD_S = 15.0857e-6;
constexpr double REFRESH_HAND_OVER_CLOCKS = 2.0;
constexpr double BUS_CYCLE_CLOCKS = 2.0;

double refresh_share(PcModel model) {
    const PcModelInfo& pc = model_info(model);
    if (pc.chip == Chip::i8088) return XT_REFRESH_SHARE;
    return (BUS_CYCLE_CLOCKS + pc.wait_states + REFRESH_HAND_OVER_CLOCKS) /
           (AT_REFRESH_PERIOD_S * pc.clock_hz);
}

// The timer's ticks: its input frequency / 65,536.
constexpr double TICKS_PER_SECOND = TIMER_INPUT_HZ / 65536.0;

// The DOS calls that each test's driver makes: a key-status poll (function
// 0Bh) before every kernel and eight progress ticks (06h, a character out).
// MS-DOS's code cannot be counted here; each call is taken at most as many
// instructions as below, at the mean clocks of an instruction of the pass.
constexpr double STATUS_CALL_INSTRUCTIONS = 300;
constexpr double OUTPUT_CALL_INSTRUCTIONS = 600;
constexpr double TICKS_PER_TEST = 8;

double dos_calls_ms(const ProgramClocks& p, int test, PcModel model) {
    const double instructions = CPU_TEST_ITERATIONS[test] * STATUS_CALL_INSTRUCTIONS +
                                TICKS_PER_TEST * OUTPUT_CALL_INSTRUCTIONS;
    return instructions * p.clocks_per_instruction[static_cast<int>(model)] * 1000.0 /
           model_info(model).clock_hz;
}

void print_left_out(const ProgramClocks& p, const ElfCode& hand) {
    std::string missing;
    double tick[PC_MODELS];
    for (int k = 0; k < PC_MODELS; ++k)
        tick[k] = tick_clocks(hand, static_cast<PcModel>(k), missing);
    std::printf("\nWhat the count leaves out: DRAM refresh (at most), the BIOS's timer interrupt\n"
                "(%.1f times a second, counted on bench/bios_tick_8086.s) and the DOS calls of\n"
                "the polls and the progress ticks (at most %.0f and %.0f instructions each):\n",
                TICKS_PER_SECOND, STATUS_CALL_INSTRUCTIONS, OUTPUT_CALL_INSTRUCTIONS);
    if (!missing.empty()) {
        std::printf("  not counted: %s\n", missing.c_str());
        return;
    }
    std::printf("  %-28s %8s   %-22s %s\n", "", "refresh", "timer: a tick, share",
                "DOS calls: each test");
    Times most;
    for (int k = 0; k < PC_MODELS; ++k) {
        const PcModel model = static_cast<PcModel>(k);
        const double timer_share = tick[k] * TICKS_PER_SECOND / model_info(model).clock_hz;
        std::printf("  %-28s %6.1f %%   %4.0f clocks, %4.2f %%    ", model_info(model).name,
                    100.0 * refresh_share(model), tick[k], 100.0 * timer_share);
        for (int i = 0; i < TESTS; ++i) {
            const double dos = dos_calls_ms(p, i, model);
            std::printf(" %4.0f ms", dos);
            most[i][k] = at_most_ms(clocks_to_ms(p.cpu_test[i][k], model), refresh_share(model),
                                    timer_share) +
                         dos;
        }
        std::printf("\n");
    }
    std::printf("\nThe program with all of them, at most:\n");
    print_times(most);
}

void print_disk_phases(const ProgramClocks& p) {
    const PcModel model = PcModel::at_model_99;
    std::printf("\nThe disk phases' own processor time on the %s, between their\n"
                "DOS calls (the buffer, the verification, the positioning, the random numbers):\n",
                model_info(model).name);
    for (int i = 0; i < DISK_PHASES; ++i) {
        const double ms = clocks_to_ms(p.disk_phase[i][static_cast<int>(model)], model);
        std::printf("  %d %-14s %9.0f ms of its reference %9.0f ms (%.1f %%)\n", i + 1,
                    DISK_PHASE_NAMES[i], ms, PHASE_REFERENCE_MS[i],
                    100.0 * ms / PHASE_REFERENCE_MS[i]);
    }
}

void print_ratios(const Timing& program, const Timing& hand) {
    std::printf("\nTranslated / hand-written, per kernel call:\n");
    for (int k = 0; k < PC_MODELS; ++k) {
        std::printf("  %-28s", model_info(static_cast<PcModel>(k)).name);
        for (int i = 0; i < TESTS; ++i)
            std::printf(" %12.2f", program.kernel[i][k] / hand.kernel[i][k]);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: dos_cycle_figures KERNELS.elf [PROGRAM.EXE PROGRAM.elf]\n");
        return 2;
    }
    std::printf("Predicted from Intel's clock counts (8088: 4 clocks per bus byte; 80286 and\n"
                "80386: the tables' clocks with their wait states, no cache), DOS and BIOS\n"
                "services not counted.\n\n");
    std::printf("  %-28s", "");
    for (const char* name : CPU_TEST_NAMES) std::printf(" %12s", name);
    std::printf("   %6s   %6s\n", "index", "table");
    std::printf("  %-28s", "Reference (AT Model 99)");
    for (double ms : CPU_TEST_REFERENCE_MS) std::printf(" %9.0f ms", ms);
    std::printf("\n");

    const Timing hand = time_hand_kernels(argv[1]);
    print_timing(("Kernels written by hand in 8086 code (" +
                  std::to_string(CPU_TEST_ITERATIONS[0]) + ", " +
                  std::to_string(CPU_TEST_ITERATIONS[1]) + " and " +
                  std::to_string(CPU_TEST_ITERATIONS[2]) + " calls, no driver):")
                     .c_str(),
                 hand);
    if (argc == 2) return hand.missing.empty() ? 0 : 1;

    const std::string title = std::string("The program (") + argv[2] +
                              ") on the 8088, the CPU tests as its drivers run them:";
    const ProgramClocks p = count_the_program(argv[2], argv[3]);
    const Timing program = program_timing(p);
    if (print_timing(title.c_str(), program)) {
        print_left_out(p, read_elf_code(argv[1]));
        print_disk_phases(p);
        if (hand.missing.empty()) print_ratios(program, hand);
    }
    return hand.missing.empty() ? 0 : 1;
}
