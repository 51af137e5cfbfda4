// dos_cycle_figures KERNELS.elf [PROGRAM.EXE PROGRAM.elf]: what the three
// CPU tests would take on an IBM PC/XT and on the three 80286 machines of
// the report's table, by the clocks that the PC of our own counts from
// Intel's tables (tools/x86/clocks8086.cpp says what they assume).
//
// It runs the kernels written by hand in 8086 code (dos_kernels_8086.s, the
// ideal) and, when given, the DOS build's CPU-only pass on the 8088, with
// the drivers and the kernels timed. For each machine it prints each test's
// predicted time (the drivers run their kernels 12, 410 and 76 times; the
// hand-written kernels' times are that many calls, without a driver) and the
// CPU index by the program's own formula and reference times, beside the
// report's table; then the ratio translated / hand-written per kernel call.
//
// Exit code: 0 when printed (the program's part is said to be missing when
// its build is no 8086 code), 1 when a kernel did not do its work, 2 for a
// file that cannot be read.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/break_handling.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "cpu/cpu_tests.h"
#include "elf_code.h"
#include "fake_session.h"
#include "machine.h"
#include "program_clocks.h"
#include "x86/elf_code.h"

namespace {

constexpr int TESTS = CPU_TESTS;

constexpr int16_t ITERATIONS[TESTS] = {FIB_ITERATIONS, FILL_ITERATIONS, SIEVE_ITERATIONS};
constexpr const char* HAND_KERNELS[TESTS] = {"fib_kernel", "fill_kernel", "sieve_kernel"};
constexpr const char* HAND_FIB = "fib";
constexpr uint16_t COM_ORIGIN = 0x100;

struct Timing {
    std::string missing;                  // why there are no figures, when there are none
    double kernel[TESTS][PC_MODELS] = {}; // clocks per kernel call
    double test[TESTS][PC_MODELS] = {};   // clocks per test
};

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool symbol(const ElfCode& code, const char* name, uint16_t& offset) {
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
    if (static_cast<int16_t>(word(fib_at)) != fib(FIB_ARGUMENT)) return "fib(24) is wrong";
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
    for (const char* name : HAND_KERNELS)
        if (symbol(code, name, offset)) watch_routine(m, name, PSP_SEGMENT, offset);
    if (symbol(code, HAND_FIB, offset)) watch_routine(m, HAND_FIB, PSP_SEGMENT, offset);
    machine_run(m);
    if (!m.failures.empty()) t.missing = m.failures.front();
    if (t.missing.empty()) t.missing = check_hand_results(m, code);
    const RoutineClocks* f = routine_clocks(m, HAND_FIB);
    if (t.missing.empty() && (!f || f->calls != fib_calls_per_kernel()))
        t.missing = "fib does not make both of its calls";
    for (int i = 0; i < TESTS && t.missing.empty(); ++i) {
        const RoutineClocks* r = routine_clocks(m, HAND_KERNELS[i]);
        if (!r || r->outer_calls != 1) {
            t.missing = std::string(HAND_KERNELS[i]) + " did not run once";
            break;
        }
        for (int k = 0; k < PC_MODELS; ++k) {
            t.kernel[i][k] = static_cast<double>(r->clocks[k]);
            t.test[i][k] = t.kernel[i][k] * ITERATIONS[i];
        }
    }
    machine_free(m);
    return t;
}

Timing time_program(const std::string& exe, const std::string& elf) {
    Timing t;
    const std::vector<uint8_t> image = file_bytes(exe);
    const std::map<std::string, uint32_t> symbols = read_elf_symbols(elf);
    if (image.empty() || symbols.empty()) {
        t.missing = "cannot read " + (image.empty() ? exe : elf);
        return t;
    }
    const ProgramClocks p = count_program(image, symbols, Pass::cpu_only);
    t.missing = p.missing;
    for (int i = 0; i < TESTS && t.missing.empty(); ++i)
        for (int k = 0; k < PC_MODELS; ++k) {
            t.kernel[i][k] = p.kernel_call[i][k];
            t.test[i][k] = static_cast<double>(p.cpu_test[i][k]);
        }
    return t;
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

constexpr double REFERENCE_MS[TESTS] = {FIB_REFERENCE_MS, FILL_REFERENCE_MS, SIEVE_REFERENCE_MS};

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

void print_timing(const char* title, const Timing& t) {
    std::printf("\n%s\n", title);
    if (!t.missing.empty()) {
        std::printf("  not timed: %s\n", t.missing.c_str());
        return;
    }
    for (int k = 0; k < PC_MODELS; ++k) {
        const PcModel model = static_cast<PcModel>(k);
        int32_t ms[TESTS];
        std::printf("  %-28s", model_info(model).name);
        for (int i = 0; i < TESTS; ++i) {
            const double v = clocks_to_ms(static_cast<uint64_t>(t.test[i][k]), model);
            ms[i] = static_cast<int32_t>(std::lround(v));
            std::printf(" %9d ms", ms[i]);
        }
        std::printf("   %6.2f", program_index(ms));
        const double table = table_index(model);
        if (table >= 0) std::printf("   %6.2f", table);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: dos_cycle_figures KERNELS.elf [PROGRAM.EXE PROGRAM.elf]\n");
        return 2;
    }
    std::printf("Predicted from Intel's clock counts (8088: 4 clocks per bus byte; 80286: the\n"
                "table's clocks with its wait states), DOS and BIOS services not counted.\n\n");
    std::printf("  %-28s", "");
    for (const char* name : CPU_TEST_NAMES) std::printf(" %12s", name);
    std::printf("   %6s   %6s\n", "index", "table");
    std::printf("  %-28s", "Reference (AT Model 99)");
    for (double ms : REFERENCE_MS) std::printf(" %9.0f ms", ms);
    std::printf("\n");

    const Timing hand = time_hand_kernels(argv[1]);
    print_timing("Kernels written by hand in 8086 code (12, 410 and 76 calls, no driver):", hand);
    if (argc == 2) return hand.missing.empty() ? 0 : 1;

    const std::string title = std::string("The program (") + argv[2] +
                              ") on the 8088, the CPU tests as its drivers run them:";
    const Timing program = time_program(argv[2], argv[3]);
    print_timing(title.c_str(), program);
    if (hand.missing.empty() && program.missing.empty()) {
        std::printf("\nTranslated / hand-written, per kernel call:\n");
        for (int k = 0; k < PC_MODELS; ++k) {
            std::printf("  %-28s", model_info(static_cast<PcModel>(k)).name);
            for (int i = 0; i < TESTS; ++i)
                std::printf(" %12.2f", program.kernel[i][k] / hand.kernel[i][k]);
            std::printf("\n");
        }
    }
    return hand.missing.empty() ? 0 : 1;
}
