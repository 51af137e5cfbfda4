// The DOS executable's figures against the host build's: every time of day
// that the program read through DOS function 2Ch during a disk pass is
// recorded, replayed into the host's own timing harness, CPU benchmark, disk
// benchmark and report, and the indices and the table that the host makes
// of them must be those the program left in its globals and drew on the
// emulated screen, bit for bit and cell for cell. So a difference in the
// DOS build's arithmetic (its integer widths, its software floating point,
// its formatter) shows as a wrong figure. Beside it, a number in an error
// report that a 16-bit int would print otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "console/screen.h"
#include "control/prompts.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "cpu/timing.h"
#include "disk/disk_benchmark.h"
#include "dos_build.h"
#include "fake_session.h"
#include "machine.h"
#include "x86/elf_code.h"

namespace {

const char* const NAME = "Unicorn PC";
// The report's rows: its two header lines from row 12, then the table.
constexpr int REPORT_FIRST_ROW = 12;
constexpr int REPORT_LAST_ROW = 19;
// Three CPU tests and five disk phases, each timed by one time_run.
constexpr int TIMED_RUNS = 8;

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

KeyEvent when_waiting(const std::string& text, const std::string& keys,
                      const std::string& snapshot = "") {
    return KeyEvent{Trigger::waiting_with_text, text, 0, keys_of(keys), snapshot};
}

// The times of day that DOS gave, in milliseconds since midnight.
struct ClockLog {
    const Machine* m;
    uint32_t time_calls = 0; // the PC's count of function 2Ch calls at the last one seen
    std::vector<int32_t> readings;
};

// Added after the machine's own interrupt hook, so it runs after it (unicorn
// calls a kind's hooks in the order they were added): a call that the PC
// has just counted as function 2Ch has DOS's answer in CX and DX. (Another
// call may leave 2Ch in AH: a seek's new position, say.)
void record_time_of_day(uc_engine* uc, uint32_t intno, void* data) {
    ClockLog& log = *static_cast<ClockLog*>(data);
    if (intno != 0x21) return;
    const auto count = log.m->dos_calls.find(0x2C);
    if (count == log.m->dos_calls.end() || count->second == log.time_calls) return;
    log.time_calls = count->second;
    const Registers r = read_registers(uc);
    const int32_t hour = r.cx >> 8, minute = r.cx & 0xFF, second = r.dx >> 8,
                  hundredths = r.dx & 0xFF;
    log.readings.push_back(((hour * 60 + minute) * 60 + second) * 1000 + hundredths * 10);
}

struct Figures {
    double cpu = 0.0, sequential = 0.0, random = 0.0;
};

uint64_t bits_of(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

::testing::AssertionResult same_bits(const char* what, double dos, double host) {
    if (bits_of(dos) == bits_of(host)) return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "%s: the DOS program has %.17g, the host %.17g", what, dos,
                  host);
    return ::testing::AssertionFailure() << text;
}

// A global double of the program, from its place in the data segment.
double guest_double(const Machine& m, const std::map<std::string, uint32_t>& symbols,
                    const std::string& name) {
    double value = 0.0;
    const auto it = symbols.find(name);
    if (it == symbols.end()) {
        ADD_FAILURE() << "no symbol " << name << " in the DOS build's ELF file";
        return value;
    }
    std::memcpy(&value, &m.memory[linear(m.data_segment, 0) + it->second], sizeof value);
    return value;
}

void do_nothing() {}

// The readings replayed into the host's time_run, one timed run after the
// other: the milliseconds that the program measured.
std::vector<int32_t> host_times(const std::vector<int32_t>& readings) {
    FakeSession s;
    s.fake.clock_readings(readings);
    std::vector<int32_t> times;
    while (s.fake.clock_reads() < static_cast<long>(readings.size())) {
        int32_t ms = 0;
        time_run(do_nothing, &ms);
        times.push_back(ms);
    }
    EXPECT_EQ(s.fake.clock_reads(), static_cast<long>(readings.size()))
        << "the last timed run read past the recorded readings";
    return times;
}

// The same readings replayed into the host's CPU and disk benchmarks (the
// CPU tests' work stood in for, since only the clock makes their figure; the
// disk phases real, on the fake's drive), then the report of that pass drawn
// on the fake's screen.
Figures host_pass(const std::vector<int32_t>& readings, VideoModel& screen) {
    FakeSession s;
    s.fake.clock_readings(readings);
    std::strcpy(system_name, NAME);
    test_file_path[0] = 'C';
    run_cpu_benchmark_of(CpuTestRoutines{do_nothing, do_nothing, do_nothing});
    run_disk_benchmark();
    EXPECT_EQ(s.fake.clock_reads(), static_cast<long>(readings.size()))
        << "the host read the clock another number of times than the DOS program";
    clear_screen();
    print_report();
    screen = s.fake.video();
    return Figures{cpu_index, sequential_index, random_index};
}

std::string row_cells(const VideoModel& v, int row) {
    std::string s;
    for (const Cell& c : v.cells[row]) s += static_cast<char>(c.ch);
    return s;
}

std::string row_attrs(const VideoModel& v, int row) {
    std::string s;
    for (const Cell& c : v.cells[row]) s += static_cast<char>(c.attr);
    return s;
}

// The keys to the confirmation of a disk pass on drive C.
std::deque<KeyEvent> to_disk_confirmation() {
    return {when_waiting("Q to quit program, S to skip the rest", "s"),
            when_waiting("(26 characters maximum):", std::string(NAME) + "\r"),
            when_waiting("or type Q to quit this program:", "c"), when_waiting("(Y, N, Q):", "y")};
}

class DosFigures : public ::testing::Test {
  protected:
    void TearDown() override { machine_free(m); }
    ::testing::AssertionResult load() {
        const std::string exe = dos_executable_path();
        if (machine_load(m, file_bytes(exe))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no DOS executable at " << exe;
    }
    void expect_no_failure() const {
        for (const std::string& f : m.failures) ADD_FAILURE() << "the PC stopped the run: " << f;
    }
    Machine m;
};

TEST_F(DosFigures, TheReportShowsTheIndicesTheHostComputesFromTheSameClockReadings) {
    machine_init(m, MachineConfig{});
    ClockLog clock{&m, 0, {}};
    uc_hook hook;
    ASSERT_EQ(uc_hook_add(m.uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(record_time_of_day),
                          &clock, 1, 0),
              UC_ERR_OK);
    m.hooks.push_back(hook);
    ASSERT_TRUE(load());
    m.script = to_disk_confirmation();
    m.script.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "n", "report"));
    machine_run(m);
    expect_no_failure();
    ASSERT_EQ(m.exit_code, 0) << "error stream: " << m.error_out;
    ASSERT_EQ(m.snapshots.count("report"), 1u) << "the report never showed";

    const std::vector<int32_t> times = host_times(clock.readings);
    ASSERT_EQ(times.size(), static_cast<size_t>(TIMED_RUNS))
        << clock.readings.size() << " readings of the clock";
    std::printf("[ times    ] from %zu readings: fib %d, fill %d, sieve %d, file write %d, sector "
                "write %d, file read %d, sector read %d, random read %d ms\n",
                clock.readings.size(), times[0], times[1], times[2], times[3], times[4], times[5],
                times[6], times[7]);
    // The clock steps many times over each test on this PC, so a time of 0
    // or a negative one means that the readings are not the program's.
    for (int32_t ms : times) EXPECT_GT(ms, 0);

    VideoModel host_screen{};
    const Figures host = host_pass(clock.readings, host_screen);
    const std::map<std::string, uint32_t> symbols = read_elf_symbols(dos_elf_path());
    EXPECT_TRUE(same_bits("cpu_index", guest_double(m, symbols, "cpu_index"), host.cpu));
    EXPECT_TRUE(same_bits("sequential_index", guest_double(m, symbols, "sequential_index"),
                          host.sequential));
    EXPECT_TRUE(same_bits("random_index", guest_double(m, symbols, "random_index"), host.random));
    std::printf("[ indices  ] CPU %.17g, sequential %.17g, random %.17g\n", host.cpu,
                host.sequential, host.random);

    const VideoModel& dos_screen = m.snapshots.at("report");
    for (int row = REPORT_FIRST_ROW; row <= REPORT_LAST_ROW; ++row) {
        EXPECT_EQ(row_cells(dos_screen, row), row_cells(host_screen, row)) << "row " << row;
        EXPECT_EQ(row_attrs(dos_screen, row), row_attrs(host_screen, row)) << "row " << row;
    }
}

// A DOS error code that the program has no text for is printed as an
// unsigned number, as on the host: FFFFh reads 65535, where a 16-bit int
// would make it -1.
TEST_F(DosFigures, AnUnknownDosErrorReadsItsCodeAsTheHostPrintsIt) {
    machine_init(m, MachineConfig{});
    ASSERT_TRUE(load());
    m.drive_c.faults.create_error = 0xFFFF;
    m.script = to_disk_confirmation();
    machine_run(m);
    expect_no_failure();
    EXPECT_EQ(m.exit_code, 1);
    EXPECT_NE(m.error_out.find("Kestobern (d_create): DOS error 65535\r\n"), std::string::npos)
        << m.error_out;
}

} // namespace
