// Speed of the CPU tests: each kernel alone, each driver whole on a
// platform, and the driver overhead, the share of a driver's time that is
// not kernel work (the termination poll with its key-status query, the eight
// ticks and the loop): (driver - N * kernel) / driver.
//
// The drivers run on the platforms below. The fill test is the tightest,
// 410 polls around 3,357,900 byte stores, and its overhead must stay within
// 5 % on each platform the program itself can run on:
//   quiet     the screen in memory and a key-status query that costs nothing:
//             the overhead of the drivers alone;
//   pipe      the program's terminal platform with the keys from a pipe and
//             the screen shown nowhere, as when its output is redirected:
//             the cost of its own key-status query;
//   terminal  the terminal platform itself, when standard input and output
//             are a terminal: the query and the ticks drawn on the screen
//             (the figures are then kept until the terminal is restored at
//             exit).
// One more platform, poll, asks standard input with a poll(2) system call at
// every query. It is not one the program uses and has no target: it shows
// what a query costs that is not held to one look a millisecond, as the
// terminal platform's is.
//
// The exit status is 1 when the fill test misses its target on one of its
// platforms.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu_tests.h"
#include "platform/key_codes.h"
#include "platform/model_screen.h"
#include "platform/platform.h"
#include "posix/terminal.h"

namespace {

// Parts of a platform with the screen in memory and no input. The drivers
// use only put_char and key_waiting; the other services answer as a system
// without keys, drives or files would.
class QuietKeyboard : public KeyboardPart {
  public:
    int read_key() override { return KEY_CTRL_C; }
    bool key_waiting() override { return false; }
    void idle() override {}
    int read_line(char* line, int) override {
        line[0] = '\0';
        return 0;
    }
};

// The same, but every key-status query asks standard input with poll(2).
class PollingKeyboard : public QuietKeyboard {
  public:
    bool key_waiting() override {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return ::poll(&input, 1, 0) > 0;
    }
};

class NoFiles : public FilesPart {
  public:
    DriveSpace free_space(int) override { return DriveSpace{NO_SUCH_DRIVE, 0, 0}; }
    void set_verify(bool) override {}
    int16_t open_file(const char*) override { return NO_FILE; }
    int16_t create_file(const char*) override { return NO_FILE; }
    int32_t seek_file(int16_t, int32_t) override { return -1; }
    int read_file(int16_t, void*, int) override { return -1; }
    int write_file(int16_t, const void*, int) override { return -1; }
    void close_file(int16_t) override {}
    void delete_file(const char*) override {}
    const char* system_error() override { return nullptr; }
    void* allocate(size_t) override { return nullptr; }
    void release(void*) override {}
};

class QuietSystem : public SystemPart {
  public:
    void write_error(const char*, size_t) override {}
    ClockReading read_clock() override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        return ClockReading{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                            static_cast<uint8_t>(local.tm_sec),
                            static_cast<uint8_t>(now.tv_nsec / 10'000'000)};
    }
    void set_break_checking(bool) override {}
    void set_break_handler(BreakHandler) override {}
    [[noreturn]] void exit(int code) override { std::exit(code); }
};

ModelScreen quiet_screen(false);
QuietKeyboard quiet_keyboard;
PollingKeyboard polling_keyboard;
NoFiles no_files;
QuietSystem quiet_system;
Platform quiet_platform{&quiet_screen, &quiet_keyboard, &no_files, &quiet_system};
Platform polling_platform{&quiet_screen, &polling_keyboard, &no_files, &quiet_system};

// The terminal platform starts (raw mode, full screen) at its first use.
Platform* terminal_platform() {
    static Platform* started = &start_platform();
    return started;
}

void no_break() {}

// The terminal platform's keyboard and system parts over a pipe that stays
// open and empty, with the screen going to /dev/null, which is not a
// terminal and so is not drawn on.
Platform* pipe_platform() {
    static ModelScreen screen(false);
    static int keys[2] = {-1, -1};
    if (keys[0] < 0 && pipe(keys) != 0) std::abort();
    static int nowhere = open("/dev/null", O_WRONLY);
    static Terminal terminal(screen, false, TerminalFds{keys[0], nowhere, nowhere}, no_break);
    static Platform platform{&screen, &terminal, &no_files, &terminal};
    return &platform;
}

struct PlatformChoice {
    const char* name;
    Platform* (*platform)();
    bool held_to_target; // the fill test's overhead target applies here
};

std::vector<PlatformChoice> platforms;

bool in_a_terminal() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void choose_platforms() {
    platforms.push_back({"quiet", []() -> Platform* { return &quiet_platform; }, true});
    platforms.push_back({"pipe", pipe_platform, true});
    platforms.push_back({"poll", []() -> Platform* { return &polling_platform; }, false});
    if (in_a_terminal()) platforms.push_back({"terminal", terminal_platform, true});
}

struct CpuTest {
    const char* driver_name;
    void (*driver)();
    const char* kernel_name;
    void (*kernel)();
    int16_t iterations;
};

constexpr CpuTest CPU_TESTS[] = {
    {"run_fib_test", run_fib_test, "fib_kernel", fib_kernel, FIB_ITERATIONS},
    {"run_fill_test", run_fill_test, "fill_kernel", fill_kernel, FILL_ITERATIONS},
    {"run_sieve_test", run_sieve_test, "sieve_kernel", sieve_kernel, SIEVE_ITERATIONS},
};

constexpr double FILL_OVERHEAD_TARGET_PCT = 5.0;

void run_kernel(benchmark::State& state, void (*kernel)()) {
    for (auto _ : state) kernel();
}

// The ticks go to the screen model, which scrolls as it fills; the cursor
// starts each run at the bar's usual row.
void use_platform(Platform* (*choice)()) {
    Platform* platform = choice();
    install_platform(platform);
    platform->screen->set_cursor(0, 14, 0);
}

void run_driver(benchmark::State& state, void (*driver)(), Platform* (*choice)()) {
    use_platform(choice);
    for (auto _ : state) driver();
    install_platform(nullptr);
}

double microseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The overhead from pairs taken side by side: one driver run, then its N
// kernels alone. Each pair gives an overhead of its own and the median of
// them is the figure: a pair that a busy machine disturbed (in either half)
// moves it no more than one that it did not.
void measure_overhead(benchmark::State& state, const CpuTest* test, Platform* (*choice)()) {
    use_platform(choice);
    std::vector<double> driver_us, kernels_us, overhead_pct;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        test->driver();
        double driver = microseconds_since(start);
        start = std::chrono::steady_clock::now();
        for (int16_t i = 0; i < test->iterations; ++i) test->kernel();
        double kernels = microseconds_since(start);
        driver_us.push_back(driver);
        kernels_us.push_back(kernels);
        overhead_pct.push_back(100.0 * (driver - kernels) / driver);
    }
    install_platform(nullptr);
    state.counters["driver_us"] = median(driver_us);
    state.counters["kernels_us"] = median(kernels_us);
    state.counters["overhead_pct"] = median(overhead_pct);
}

std::string overhead_name(const CpuTest& test, const PlatformChoice& choice) {
    return std::string("overhead/") + test.driver_name + "/" + choice.name;
}

// Shows the usual table and keeps the overhead figures for the summary.
class OverheadKeeper : public benchmark::ConsoleReporter {
  public:
    OverheadKeeper() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto overhead = run.counters.find("overhead_pct");
            if (overhead == run.counters.end()) continue;
            Figures& f = figures[run.run_name.function_name];
            f.driver_us = run.counters.at("driver_us").value;
            f.kernels_us = run.counters.at("kernels_us").value;
            f.overhead_pct = overhead->second.value;
        }
    }
    struct Figures {
        double driver_us, kernels_us, overhead_pct;
    };
    std::map<std::string, Figures> figures;
};

// While the terminal platform owns the screen, everything is written here
// and shown once the terminal is restored.
std::ostringstream report;

void show_report() {
    std::fputs(report.str().c_str(), stdout);
}

// Prints the overheads and tells whether the fill test met its target on
// every platform that is held to it.
bool print_overheads(const std::map<std::string, OverheadKeeper::Figures>& figures) {
    char line[200];
    bool met = true;
    report << "\nDriver overhead: (driver - N x kernel) / driver, the median of pairs run side by "
              "side\n";
    for (const CpuTest& test : CPU_TESTS) {
        for (const PlatformChoice& choice : platforms) {
            auto found = figures.find(overhead_name(test, choice));
            if (found == figures.end()) continue;
            const OverheadKeeper::Figures& f = found->second;
            std::snprintf(line, sizeof line,
                          "  %-15s %-8s driver %10.1f us  kernels %10.1f us  overhead %6.2f %%",
                          test.driver_name, choice.name, f.driver_us, f.kernels_us, f.overhead_pct);
            report << line;
            if (test.driver == run_fill_test && choice.held_to_target) {
                bool within = f.overhead_pct <= FILL_OVERHEAD_TARGET_PCT;
                met = met && within;
                std::snprintf(line, sizeof line, "  (target at most %.0f %%: %s)",
                              FILL_OVERHEAD_TARGET_PCT, within ? "met" : "missed");
                report << line;
            } else if (test.driver == run_fill_test) {
                report << "  (no target: a system call at every query)";
            }
            report << "\n";
        }
    }
    std::string held;
    for (const PlatformChoice& choice : platforms)
        if (choice.held_to_target) held += std::string(held.empty() ? "" : ", ") + choice.name;
    std::snprintf(line, sizeof line, "Fill test overhead at most %.0f %% on %s: %s\n",
                  FILL_OVERHEAD_TARGET_PCT, held.c_str(), met ? "met" : "MISSED");
    report << line;
    return met;
}

void register_benchmarks() {
    for (const CpuTest& test : CPU_TESTS) {
        benchmark::RegisterBenchmark(test.kernel_name, run_kernel, test.kernel)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        for (const PlatformChoice& choice : platforms) {
            std::string name = std::string(test.driver_name) + "/" + choice.name;
            benchmark::RegisterBenchmark(name.c_str(), run_driver, test.driver, choice.platform)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
    for (const CpuTest& test : CPU_TESTS)
        for (const PlatformChoice& choice : platforms)
            benchmark::RegisterBenchmark(overhead_name(test, choice).c_str(), measure_overhead,
                                         &test, choice.platform)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(2.0);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Registered before the terminal platform registers its restore, so it
    // runs after it.
    std::atexit(show_report);
    choose_platforms();
    register_benchmarks();
    OverheadKeeper keeper;
    keeper.SetOutputStream(&report);
    keeper.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    return print_overheads(keeper.figures) ? 0 : 1;
}
