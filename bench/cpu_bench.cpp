// Speed of the CPU tests: each kernel alone, each driver whole on a
// platform, and the driver overhead, the share of a driver's time that is
// not kernel work (the termination poll with its key-status query, the eight
// ticks and the loop): (driver - N * kernel) / driver. The fill test is the
// tightest, 410 polls around 3,357,900 byte stores, and should stay within
// 5 %.
//
// The drivers run on two platforms that keep the screen in memory: one whose
// key-status query costs nothing, and one that asks the terminal with a
// poll(2) system call every time, to show what an expensive query costs.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "console/platform.h"
#include "console/screen_platform.h"
#include "cpu/cpu_tests.h"

namespace {

// A platform with the screen in memory and no input. The drivers use only
// put_char and key_waiting; the other services answer as a system without
// keys, drives or files would.
class QuietPlatform : public ScreenPlatform {
  public:
    QuietPlatform() : ScreenPlatform(false) {}

    void write_error(const char*, size_t) override {}
    int read_key() override { return 0x03; }
    bool key_waiting() override { return false; }
    void idle() override {}
    ClockReading read_clock() override {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return ClockReading{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                            static_cast<uint8_t>(local.tm_sec), 0};
    }
    DriveSpace free_space(int) override { return DriveSpace{NO_SUCH_DRIVE, 0, 0}; }
    void set_verify(bool) override {}
    void set_break_checking(bool) override {}
    void set_break_handler(BreakHandler) override {}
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
    [[noreturn]] void exit(int code) override { std::exit(code); }
};

// The same, but every key-status query asks standard input with poll(2).
class PollingPlatform : public QuietPlatform {
  public:
    bool key_waiting() override {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return ::poll(&input, 1, 0) > 0;
    }
};

QuietPlatform quiet_platform;
PollingPlatform polling_platform;

struct PlatformChoice {
    const char* name;
    Platform* platform;
};

const PlatformChoice PLATFORMS[] = {
    {"quiet", &quiet_platform},
    {"poll", &polling_platform},
};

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

constexpr double FILL_OVERHEAD_TARGET = 0.05;

void run_kernel(benchmark::State& state, void (*kernel)()) {
    for (auto _ : state) kernel();
}

// The ticks go to the screen model, which scrolls as it fills; the cursor
// starts each run at the bar's usual row.
void run_driver(benchmark::State& state, void (*driver)(), Platform* platform) {
    install_platform(platform);
    platform->set_cursor(0, 14, 0);
    for (auto _ : state) driver();
    install_platform(nullptr);
}

// Shows the usual table and keeps the fastest real time per iteration of
// each benchmark (the least disturbed of its repetitions), in microseconds.
class TimeKeeper : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            double us = run.GetAdjustedRealTime();
            auto [entry, added] = fastest.emplace(run.run_name.function_name, us);
            if (!added && us < entry->second) entry->second = us;
        }
    }
    std::map<std::string, double> fastest;
};

void print_overheads(const std::map<std::string, double>& fastest) {
    std::printf("\nDriver overhead: (driver - N x kernel) / driver\n");
    for (const CpuTest& test : CPU_TESTS) {
        auto kernel = fastest.find(test.kernel_name);
        if (kernel == fastest.end()) continue;
        for (const PlatformChoice& choice : PLATFORMS) {
            auto driver = fastest.find(std::string(test.driver_name) + "/" + choice.name);
            if (driver == fastest.end()) continue;
            double work = test.iterations * kernel->second;
            double overhead = (driver->second - work) / driver->second;
            std::printf("  %-15s %-6s driver %10.1f us  kernels %10.1f us  overhead %6.2f %%",
                        test.driver_name, choice.name, driver->second, work, 100.0 * overhead);
            if (test.driver == run_fill_test)
                std::printf("  (target at most %.0f %%: %s)", 100.0 * FILL_OVERHEAD_TARGET,
                            overhead <= FILL_OVERHEAD_TARGET ? "met" : "missed");
            std::printf("\n");
        }
    }
}

void register_benchmarks() {
    for (const CpuTest& test : CPU_TESTS) {
        benchmark::RegisterBenchmark(test.kernel_name, run_kernel, test.kernel)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        for (const PlatformChoice& choice : PLATFORMS) {
            std::string name = std::string(test.driver_name) + "/" + choice.name;
            benchmark::RegisterBenchmark(name.c_str(), run_driver, test.driver, choice.platform)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_benchmarks();
    TimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    print_overheads(keeper.fastest);
    return 0;
}
