#include "program_clocks.h"

#include <iterator>
#include <string_view>

#include "control/prompt_texts.h"
#include "cpu/cpu_test_symbols.h"
#include "machine.h"

namespace {

// The tests' symbols in the same order.
static_assert(std::size(CPU_TEST_SYMBOLS) == CPU_TESTS &&
              std::string_view(CPU_TEST_SYMBOLS[0].test) == "fib" &&
              std::string_view(CPU_TEST_SYMBOLS[1].test) == "fill" &&
              std::string_view(CPU_TEST_SYMBOLS[2].test) == "sieve");
// The routine that the fib test's kernel calls: fib itself.
constexpr const char* FIB = CPU_TEST_SYMBOLS[0].callee;
constexpr const char* PHASES[DISK_PHASES] = {"_Z16file_write_phasev", "_Z18sector_write_phasev",
                                             "_Z15file_read_phasev", "_Z17sector_read_phasev",
                                             "_Z17random_read_phasev"};

KeyEvent when_waiting(const std::string& text, const std::string& keys) {
    return KeyEvent{Trigger::waiting_with_text, text, 0, keys_of(keys), ""};
}

// The confirmation of disk tests on the drive.
std::string disk_prompt(char letter) {
    std::string text = DISK_PROMPT;
    return text.replace(text.find("%c"), 2, 1, letter);
}

// A pass as the operator answers it: the name, the drive (Enter for none),
// the confirmation, and Q at the end.
std::deque<KeyEvent> operator_answers(Pass pass) {
    const bool disk = pass == Pass::with_disk;
    return {when_waiting(PAGE_PROMPT, "s"), when_waiting(NAME_PROMPT, "Cycles\r"),
            when_waiting(DRIVE_PROMPT, disk ? "c" : "\r"),
            when_waiting(disk ? disk_prompt('C') : CPU_ONLY_PROMPT, "y"),
            when_waiting(RUN_AGAIN_PROMPT, "q")};
}

// Times the routine of the symbol; "no symbol NAME" where the map has none.
std::string watch(Machine& m, const std::map<std::string, uint32_t>& symbols, const char* name) {
    const auto it = symbols.find(name);
    if (it == symbols.end()) return std::string("no symbol ") + name;
    watch_routine(m, name, m.entry.cs, static_cast<uint16_t>(it->second));
    return "";
}

// The routines that the pass times, kernels first: "" or what is missing.
std::string watch_all(Machine& m, const std::map<std::string, uint32_t>& symbols, Pass pass) {
    std::vector<const char*> names;
    for (const CpuTestSymbols& test : CPU_TEST_SYMBOLS) names.push_back(test.kernel);
    for (const CpuTestSymbols& test : CPU_TEST_SYMBOLS) names.push_back(test.driver);
    names.push_back(FIB);
    if (pass == Pass::with_disk) names.insert(names.end(), std::begin(PHASES), std::end(PHASES));
    for (const char* name : names) {
        const std::string missing = watch(m, symbols, name);
        if (!missing.empty()) return missing;
    }
    return "";
}

// Why the CPU tests' figures cannot be taken, or "".
std::string check_cpu_tests(const Machine& m) {
    const RoutineClocks* f = routine_clocks(m, FIB);
    const RoutineClocks* fk = routine_clocks(m, CPU_TEST_SYMBOLS[0].kernel);
    if (!f || !fk || f->calls != fib_calls_per_kernel() * fk->outer_calls)
        return "fib does not make both of its calls";
    for (int i = 0; i < CPU_TESTS; ++i) {
        const RoutineClocks* kernel = routine_clocks(m, CPU_TEST_SYMBOLS[i].kernel);
        const RoutineClocks* driver = routine_clocks(m, CPU_TEST_SYMBOLS[i].driver);
        if (!kernel || !driver ||
            kernel->outer_calls != static_cast<uint64_t>(CPU_TEST_ITERATIONS[i]) ||
            driver->outer_calls != 1)
            return std::string(CPU_TEST_SYMBOLS[i].driver) + " did not run its kernel " +
                   std::to_string(CPU_TEST_ITERATIONS[i]) + " times";
    }
    return "";
}

std::string check_disk_phases(const Machine& m) {
    for (const char* name : PHASES) {
        const RoutineClocks* r = routine_clocks(m, name);
        if (!r || r->outer_calls != 1) return std::string(name) + " did not run once";
    }
    return "";
}

} // namespace

uint64_t fib_calls_per_kernel() {
    // calls(n) = 1 + calls(n - 1) + calls(n - 2), calls(1) = calls(2) = 1.
    uint64_t previous = 1, calls = 1;
    for (int n = 3; n <= FIB_ARGUMENT; ++n) {
        const uint64_t next = 1 + calls + previous;
        previous = calls;
        calls = next;
    }
    return calls;
}

double at_most_ms(double own_ms, double refresh_share, double timer_share) {
    return own_ms / (1.0 - timer_share) / (1.0 - refresh_share);
}

ProgramClocks count_program(const std::vector<uint8_t>& image,
                            const std::map<std::string, uint32_t>& symbols, Pass pass) {
    ProgramClocks p;
    Machine m;
    machine_init(m, MachineConfig{});
    if (!machine_load(m, image)) {
        p.missing = m.failures.front();
        machine_free(m);
        return p;
    }
    p.missing = watch_all(m, symbols, pass);
    if (!p.missing.empty()) {
        machine_free(m);
        return p;
    }
    m.script = operator_answers(pass);
    machine_run(m);
    if (!m.failures.empty()) p.missing = m.failures.front();
    if (p.missing.empty()) p.missing = check_cpu_tests(m);
    if (p.missing.empty() && pass == Pass::with_disk) p.missing = check_disk_phases(m);
    if (p.missing.empty()) {
        for (int i = 0; i < CPU_TESTS; ++i)
            for (int k = 0; k < PC_MODELS; ++k) {
                p.cpu_test[i][k] = routine_clocks(m, CPU_TEST_SYMBOLS[i].driver)->clocks[k];
                p.kernel_call[i][k] =
                    static_cast<double>(routine_clocks(m, CPU_TEST_SYMBOLS[i].kernel)->clocks[k]) /
                    CPU_TEST_ITERATIONS[i];
            }
        for (int k = 0; k < PC_MODELS; ++k)
            p.clocks_per_instruction[k] =
                static_cast<double>(executed_clocks(m, static_cast<PcModel>(k))) /
                static_cast<double>(m.cpu.executed);
        if (pass == Pass::with_disk)
            for (int i = 0; i < DISK_PHASES; ++i)
                for (int k = 0; k < PC_MODELS; ++k)
                    p.disk_phase[i][k] = routine_clocks(m, PHASES[i])->clocks[k];
    }
    machine_free(m);
    return p;
}
