// Times the five disk phases on a real file system and, in the same run and
// on the same file, exactly the same transfers replayed by fio with the same
// flags (direct transfers, each write durable before it returns). Prints our
// time over fio's for each phase.
//
// The file lies in a fresh directory under QUORVALEN_BENCH_DIR, or under the
// current directory when that is unset; run it from the build directory so
// that it measures the disk and not a tmpfs /tmp. Needs fio on the PATH.
//
// Our time is the wall time of the whole phase, with its positioning,
// verification, progress blocks and polls. fio's is the sum of its transfer
// latencies alone, so the ratio counts every cost of ours against fio's bare
// transfers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cpu/timing.h"
#include "disk/disk_phases.h"
#include "disk/sector_io.h"
#include "disk/test_file_name.h"
#include "platform/key_codes.h"
#include "platform/model_screen.h"
#include "posix/posix_files_part.h"

extern char** environ;

namespace {

constexpr int PHASES = 5;
// Other work on the machine shares the disk: each side runs often enough,
// in alternating turns, that the medians compare the two under the same
// conditions.
constexpr int RUNS = 15;
const char* const DRIVE_VARIABLE = "QUORVALEN_DRIVE_T";
const char* const TEST_FILE_PATH = "T:" TEST_FILE_NAME;

// The program's own services, with the files on the real file system and
// no terminal: the screen is only modelled, no key ever waits.
class BenchKeyboard : public KeyboardPart {
  public:
    int read_key() override { return KEY_CTRL_C; }
    // A zero-wait poll of standard input, the cost of the terminal's key query.
    bool key_waiting() override {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        poll(&input, 1, 0);
        return false;
    }
    void idle() override {}
    int read_line(char* line, int) override {
        line[0] = '\0';
        return 0;
    }
};

class BenchSystem : public SystemPart {
  public:
    void write_error(const char* bytes, size_t count) override {
        std::fwrite(bytes, 1, count, stderr);
    }
    ClockReading read_clock() override { return ClockReading{12, 0, 0, 0}; }
    void set_break_checking(bool) override {}
    void set_break_handler(BreakHandler) override {}
    [[noreturn]] void exit(int code) override;
};

ModelScreen bench_screen(false);
BenchKeyboard bench_keyboard;
PosixFilesPart bench_files;
BenchSystem bench_system;
Platform bench_platform{&bench_screen, &bench_keyboard, &bench_files, &bench_system};
std::string work_directory;
std::string test_file;

// One transfer of a phase: its direction, byte offset and length.
struct Transfer {
    bool write;
    int32_t offset;
    int32_t bytes;
};

struct Phase {
    const char* name;
    TestRoutine routine;
    std::vector<Transfer> transfers;
    std::vector<double> ours_seconds; // one sample a run
    std::vector<double> fio_seconds;
};

std::vector<Transfer> whole_file(bool write) {
    std::vector<Transfer> transfers;
    for (int32_t sector = 0; sector < TEST_FILE_SECTORS; sector += BUFFER_SECTORS) {
        int32_t count = std::min(BUFFER_SECTORS, TEST_FILE_SECTORS - sector);
        transfers.push_back({write, sector * SECTOR_SIZE, count * SECTOR_SIZE});
    }
    return transfers;
}

std::vector<Transfer> each_sector(bool write) {
    std::vector<Transfer> transfers;
    for (int32_t sector = 0; sector < TEST_FILE_SECTORS; ++sector)
        transfers.push_back({write, sector * SECTOR_SIZE, SECTOR_SIZE});
    return transfers;
}

// The sectors that the random phase reads from a fresh generator, drawn by
// the program's own generator.
std::vector<Transfer> random_sectors() {
    std::vector<Transfer> transfers;
    random_seed = 0;
    for (int32_t i = 0; i < TEST_FILE_SECTORS; ++i) {
        int32_t sector = static_cast<int32_t>(next_random()) % TEST_FILE_SECTORS;
        transfers.push_back({false, sector * SECTOR_SIZE, SECTOR_SIZE});
    }
    random_seed = 0;
    return transfers;
}

Phase phases[PHASES] = {
    {"file write (63-sector writes)", file_write_phase, {}, {}, {}},
    {"sector write (1-sector writes)", sector_write_phase, {}, {}, {}},
    {"file read (63-sector reads)", file_read_phase, {}, {}, {}},
    {"sector read (1-sector reads)", sector_read_phase, {}, {}, {}},
    {"random read (1-sector reads)", random_read_phase, {}, {}, {}},
};

void plan_transfers() {
    phases[0].transfers = whole_file(true);
    phases[1].transfers = each_sector(true);
    phases[2].transfers = whole_file(false);
    phases[3].transfers = each_sector(false);
    phases[4].transfers = random_sectors();
}

// fio replays a version 2 I/O log: the file's name, then one action a line.
std::string write_replay_log(const Phase& phase, int index) {
    std::string log_path = work_directory + "/phase" + std::to_string(index + 1) + ".log";
    FILE* log = std::fopen(log_path.c_str(), "w");
    if (log == nullptr) return std::string();
    std::fprintf(log, "fio version 2 iolog\n%s add\n%s open\n", test_file.c_str(),
                 test_file.c_str());
    for (const Transfer& t : phase.transfers) {
        std::fprintf(log, "%s %s %ld %ld\n", test_file.c_str(), t.write ? "write" : "read",
                     static_cast<long>(t.offset), static_cast<long>(t.bytes));
    }
    std::fprintf(log, "%s close\n", test_file.c_str());
    std::fclose(log);
    return log_path;
}

// Runs fio without a shell and returns its JSON report, or "" on failure.
std::string run_fio(const std::string& log_path, const std::string& report_path) {
    std::vector<std::string> args = {"fio",
                                     "--name=quorvalen-phase",
                                     "--ioengine=psync",
                                     "--direct=1",
                                     "--sync=dsync",
                                     "--read_iolog=" + log_path,
                                     "--output-format=json",
                                     "--output=" + report_path};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "fio", nullptr, nullptr, argv.data(), environ) != 0) return "";
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    FILE* in = std::fopen(report_path.c_str(), "r");
    if (in == nullptr) return "";
    std::string report;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) report.append(chunk, n);
    std::fclose(in);
    return report;
}

// The number after "key" : at or after from, or -1.
double number_after(const std::string& text, const std::string& key, size_t from) {
    size_t at = text.find("\"" + key + "\" : ", from);
    if (at == std::string::npos) return -1;
    return std::strtod(text.c_str() + at + key.size() + 5, nullptr);
}

// fio's total transfer latency for the direction, in seconds, or -1.
double fio_transfer_seconds(const std::string& report, bool write) {
    size_t section = report.find(write ? "\"write\" : {" : "\"read\" : {");
    if (section == std::string::npos) return -1;
    size_t latency = report.find("\"lat_ns\" : {", section);
    if (latency == std::string::npos) return -1;
    double count = number_after(report, "N", latency);
    double mean_ns = number_after(report, "mean", latency);
    if (count <= 0 || mean_ns < 0) return -1;
    return count * mean_ns / 1e9;
}

// Puts the data patterns back over the whole file, outside any timing: the
// phases read and verify what the file write phase left, and fio's writes
// leave data of their own. The reads land in the buffer, so it is refilled
// first.
void restore_patterns() {
    for (int32_t i = 0; i < BUFFER_SECTORS; ++i)
        std::memset(disk_buffer + i * SECTOR_SIZE, pattern_table[i], SECTOR_SIZE);
    write_whole_file();
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// The phase as the program runs it, from a rewound file and a fresh
// generator; returns its time in seconds.
double time_ours(Phase& phase) {
    rewind_test_file();
    random_seed = 0;
    auto start = std::chrono::steady_clock::now();
    phase.routine();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The same transfers replayed by fio; its total transfer latency in
// seconds, or -1 when it did not run.
double time_fio(const Phase& phase, const std::string& log_path) {
    if (log_path.empty()) return -1;
    std::string report = run_fio(log_path, work_directory + "/fio.json");
    return report.empty() ? -1 : fio_transfer_seconds(report, phase.transfers[0].write);
}

// Each iteration times the phase once ourselves and once through fio, the
// two in turn first, so that whatever else loads the disk weighs on both
// alike. The iteration time is ours; fio's median goes into a counter.
void compare(benchmark::State& state, int index) {
    Phase& phase = phases[index];
    std::string log_path = write_replay_log(phase, index);
    restore_patterns();
    bool ours_first = true;
    for (auto _ : state) {
        double ours = 0, fio = 0;
        if (ours_first) {
            ours = time_ours(phase);
            fio = time_fio(phase, log_path);
        } else {
            fio = time_fio(phase, log_path);
            ours = time_ours(phase);
        }
        ours_first = !ours_first;
        if (fio < 0) {
            state.SkipWithError("fio did not run or gave no latencies");
            return;
        }
        state.SetIterationTime(ours);
        phase.ours_seconds.push_back(ours);
        phase.fio_seconds.push_back(fio);
    }
    state.counters["direct"] = posix_direct_transfers(test_file_handle) ? 1 : 0;
    state.counters["fio_median_ms"] = median(phase.fio_seconds) * 1e3;
}

bool set_up_test_file() {
    const char* base = std::getenv("QUORVALEN_BENCH_DIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : ".") +
                          "/quorvalen-disk-bench-XXXXXX";
    std::vector<char> room(pattern.begin(), pattern.end());
    room.push_back('\0');
    if (mkdtemp(room.data()) == nullptr) return false;
    char* absolute = realpath(room.data(), nullptr);
    if (absolute == nullptr) return false;
    work_directory = absolute;
    std::free(absolute);
    test_file = work_directory + "/" TEST_FILE_NAME;
    setenv(DRIVE_VARIABLE, work_directory.c_str(), 1);
    install_platform(&bench_platform);
    bench_platform.files->set_verify(true); // as the program switches it on at start-up
    d_create(TEST_FILE_PATH, TEST_FILE_SECTORS);
    return true;
}

void tear_down_test_file() {
    remove_test_file();
    for (int i = 0; i < PHASES; ++i)
        unlink((work_directory + "/phase" + std::to_string(i + 1) + ".log").c_str());
    unlink((work_directory + "/fio.json").c_str());
    rmdir(work_directory.c_str());
}

// The disk code has already removed the test file when it ends the run.
void BenchSystem::exit(int code) {
    std::fprintf(stderr, "disk_bench: the disk run failed (exit code %d)\n", code);
    tear_down_test_file();
    std::exit(code);
}

void print_ratios() {
    std::printf("\nMedians of %d runs each\n%-32s %10s %10s %10s\n", RUNS, "phase", "ours ms",
                "fio ms", "ours/fio");
    for (const Phase& p : phases) {
        if (p.ours_seconds.empty() || p.fio_seconds.empty()) {
            std::printf("%-32s %10s\n", p.name, "not measured");
            continue;
        }
        double ours_ms = median(p.ours_seconds) * 1e3;
        double fio_ms = median(p.fio_seconds) * 1e3;
        std::printf("%-32s %10.2f %10.2f %10.3f\n", p.name, ours_ms, fio_ms, ours_ms / fio_ms);
    }
    std::printf("direct transfers on the test file: %s\n",
                posix_direct_transfers(test_file_handle) ? "yes" : "no (page cache)");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!set_up_test_file()) {
        std::perror("disk_bench: cannot make the work directory");
        return 1;
    }
    plan_transfers();
    for (int i = 0; i < PHASES; ++i) {
        std::string name = "phase" + std::to_string(i + 1) + "/ours_and_fio";
        benchmark::RegisterBenchmark(name.c_str(), compare, i)
            ->UseManualTime()
            ->Iterations(RUNS)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    print_ratios();
    tear_down_test_file();
    benchmark::Shutdown();
    return 0;
}
