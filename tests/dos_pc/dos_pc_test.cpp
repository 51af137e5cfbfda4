// The DOS executable on the PC of machine.h: every way through the program
// that DOS offers, with the screens compared with the unit tests' golden
// screens, cell by cell. QUORVALEN_DOS_EXECUTABLE (and QUORVALEN_DOS_ELF)
// name another build to run; QUORVALEN_DOS_PC_X87=present gives the PC a
// coprocessor, for a build that still needs one. The program runs on the
// PC's 8088, which stops at any instruction that the 8088 lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "elf_symbols.h"
#include "golden_screens.h"
#include "machine.h"

// How gtest names a stack mode in its messages (beside the enum, for ADL).
void PrintTo(StackMode mode, std::ostream* os) {
    *os << (mode == StackMode::ms_dos ? "MS-DOS stack" : "DOSBox stack");
}

namespace {

const char* const PAGE_PROMPT = "Q to quit program, S to skip the rest";
const char* const NAME_PROMPT = "(26 characters maximum):";
const char* const DRIVE_PROMPT = "or type Q to quit this program:";
const char* const CONFIRMATION = "(Y, N, Q):";
const char* const NAME = "Unicorn PC";
const char* const TERMINATION = "Termination recognized. Please wait.";

std::string from_environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string executable_path() {
    return from_environment("QUORVALEN_DOS_EXECUTABLE", QUORVALEN_DOS_EXECUTABLE);
}

std::string elf_path() {
    return from_environment("QUORVALEN_DOS_ELF", QUORVALEN_DOS_ELF);
}

bool with_coprocessor() {
    return from_environment("QUORVALEN_DOS_PC_X87", "") == "present";
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

KeyEvent when_waiting(const std::string& text, const std::string& keys,
                      const std::string& snapshot = "") {
    return KeyEvent{Trigger::waiting_with_text, text, 0, keys_of(keys), snapshot};
}

std::deque<KeyEvent> to_drive_question() {
    return {when_waiting(PAGE_PROMPT, "s"), when_waiting(NAME_PROMPT, std::string(NAME) + "\r")};
}

// 25 blocks of the bar: the CPU tests are done, the disk tests under way.
const std::string DISK_TESTS_RUNNING(25, '\xDB');

std::deque<KeyEvent> disk_pass_script() {
    std::deque<KeyEvent> s = to_drive_question();
    s.push_back(when_waiting(DRIVE_PROMPT, "c", "drive question"));
    s.push_back(when_waiting(CONFIRMATION, "y", "confirmation"));
    s.push_back(KeyEvent{Trigger::shows_text, DISK_TESTS_RUNNING, 0, {}, "running"});
    s.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "n", "report"));
    return s;
}

// The PC for one case: the executable loaded, the script and faults set by
// the case, then run to its end.
class DosPc : public ::testing::Test {
  protected:
    void TearDown() override { machine_free(m); }

    void start(MachineConfig config = {}) {
        config.coprocessor = with_coprocessor();
        machine_init(m, config);
        const std::vector<uint8_t> image = file_bytes(executable_path());
        ASSERT_FALSE(image.empty())
            << "no DOS executable at " << executable_path() << " (scripts/build-dos.sh builds it)";
        ASSERT_TRUE(machine_load(m, image)) << m.failures.front();
    }

    void run() {
        machine_run(m);
        std::printf("[ ran      ] %llu blocks, %u ticks of the clock, exit code %d\n",
                    static_cast<unsigned long long>(m.blocks), clock_ticks(m) - m.start_tick,
                    m.exit_code);
    }

    // No failure of the machine (a write outside the memory, a service or an
    // instruction the PC has not, a hang), and the exit code.
    void expect_clean_end(int code) {
        for (const std::string& f : m.failures) ADD_FAILURE() << "the PC stopped the run: " << f;
        EXPECT_EQ(m.exit_code, code) << "error stream: " << m.error_out;
        EXPECT_TRUE(m.script.empty()) << m.script.size() << " key events never fired, next: \""
                                      << m.script.front().text << "\"";
    }

    const VideoModel& snapshot(const std::string& name) {
        static VideoModel blank{};
        auto it = m.snapshots.find(name);
        if (it == m.snapshots.end()) {
            ADD_FAILURE() << "no screen was taken at \"" << name << "\"";
            return blank;
        }
        return it->second;
    }

    bool test_file_left() const { return m.drive_c.files.count(TEST_FILE) != 0; }

    Machine m;
};

// --- Reading the report -------------------------------------------------------

// The machine's bar as the golden screens write it: '>' and the full
// blocks, a half block for an odd tenth, '<', then the double line.
std::string bar(int full, bool half) {
    std::string cells = ">";
    for (int i = 0; i < full && cells.size() < 27; ++i) cells += '#';
    if (half && cells.size() < 27) cells += '|';
    if (cells.size() < 27) cells += '<';
    cells.resize(27, '=');
    return cells;
}

std::string bar_for(const std::string& shown) {
    if (shown == "Inf") return bar(26, false);
    std::string digits;
    for (char c : shown)
        if (c != '.') digits += c;
    const int tenths = std::atoi(digits.c_str());
    return bar(tenths / 2, tenths % 2 != 0);
}

std::string row_text(const VideoModel& v, int row) {
    std::string s;
    for (const Cell& c : v.cells[row]) s += static_cast<char>(c.ch);
    return s;
}

// A row with the golden screens' stand-ins for the bar's glyphs.
std::string readable(const std::string& row) {
    std::string s;
    for (char c : row) {
        switch (static_cast<uint8_t>(c)) {
        case 0xDB: s += '#'; break;
        case 0xDD: s += '|'; break;
        case 0x10: s += '>'; break;
        case 0x11: s += '<'; break;
        case 0xCD: s += '='; break;
        default: s += c >= 0x20 && c < 0x7F ? c : '?';
        }
    }
    return s;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> w;
    size_t at = 0;
    while ((at = s.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = s.find(' ', at);
        w.push_back(s.substr(at, end - at));
        at = end;
    }
    return w;
}

struct ReportRow {
    int position = -1;
    std::string cpu, sequential, random;
};

// The machine's row among the six of the table from first_row on.
ReportRow find_machine_row(const VideoModel& v, int first_row, bool disk) {
    char label[32];
    std::snprintf(label, sizeof label, "%26.26s", NAME);
    ReportRow found;
    for (int j = 0; j < 6; ++j) {
        const std::string row = row_text(v, first_row + j);
        if (row.compare(0, 26, label) != 0) continue;
        found.position = j;
        const std::vector<std::string> w = words(row.substr(26));
        if (!w.empty()) found.cpu = w.front();
        if (disk && w.size() >= 3) {
            found.sequential = w[w.size() - 2];
            found.random = w.back();
        }
    }
    return found;
}

std::string machine_row(const ReportRow& r, bool disk) {
    char text[128];
    std::snprintf(text, sizeof text, "%26.26s%6s  %s", NAME, r.cpu.c_str(), bar_for(r.cpu).c_str());
    std::string row = text;
    if (disk) {
        std::snprintf(text, sizeof text, "%7s%8s", r.sequential.c_str(), r.random.c_str());
        row += text;
    }
    return row;
}

// A figure that a run of this PC must give: a number above 0, not "Inf" (the
// clock steps many times over each test).
::testing::AssertionResult finite_positive(const std::string& figure) {
    if (figure.empty() || figure == "Inf" || std::atof(figure.c_str()) <= 0)
        return ::testing::AssertionFailure() << "figure \"" << figure << "\"";
    return ::testing::AssertionSuccess();
}

// The report at the run-again question against its golden screen, with the
// machine's row as its figures put it.
void expect_report(const VideoModel& v, bool disk, const ScreenAttrs& attrs) {
    const int first = disk ? 14 : 13;
    const ReportRow r = find_machine_row(v, first, disk);
    ASSERT_GE(r.position, 0) << "no row for \"" << NAME << "\" in the report";
    std::printf("[ report   ] %s\n", readable(row_text(v, first + r.position)).c_str());
    EXPECT_TRUE(finite_positive(r.cpu));
    if (disk) {
        EXPECT_TRUE(finite_positive(r.sequential));
        EXPECT_TRUE(finite_positive(r.random));
    }
    const std::string row = cp437(machine_row(r, disk));
    GoldenScreen g = disk ? disk_report(machine_row(r, disk), r.position, attrs)
                          : cpu_only_report(machine_row(r, disk), r.position, attrs);
    g.text[(disk ? 21 : 20) - g.first_row] = RUN_AGAIN;
    EXPECT_TRUE(matches_golden(v, g));
    EXPECT_EQ(v.cursor_row, disk ? 21 : 20);
    EXPECT_EQ(v.cursor_col, 51);
}

void expect_exit_screen(const Machine& m, const ScreenAttrs& attrs) {
    const VideoModel v = screen_of(m);
    EXPECT_TRUE(matches_golden(v, exit_screen(banner_lines, attrs)));
    EXPECT_EQ(v.cursor_row, 13);
    EXPECT_EQ(v.cursor_col, 0);
}

// The running screen of a disk pass: the notice and the frame of the bar,
// the bar filled from its left end, in the text attribute.
void expect_disk_running_screen(const VideoModel& v) {
    EXPECT_EQ(row_text(v, 12), std::string(22, ' ') + "Benchmark now running. Please wait..." +
                                   std::string(21, ' '));
    EXPECT_EQ(row_text(v, 14), std::string(33, ' ') + "Percent Complete" + std::string(31, ' '));
    EXPECT_EQ(row_text(v, 15), "       0               25              50              75    "
                               "           100     ");
    const std::string bar = row_text(v, 16);
    const size_t blocks = bar.find_first_not_of('\xDB', 8) - 8;
    EXPECT_EQ(bar.substr(0, 8), "       [");
    EXPECT_GE(blocks, 25u);
    EXPECT_EQ(bar.substr(8 + blocks, 65 - blocks), std::string(65 - blocks, '_'));
    EXPECT_EQ(bar.substr(73), "]      ");
    EXPECT_EQ(v.cursor_row, 16);
    EXPECT_EQ(v.cursor_col, 8 + blocks) << "the cursor stands on the next cell of the bar";
    for (int row = 12; row <= 16; ++row)
        for (const Cell& c : v.cells[row]) EXPECT_EQ(c.attr, 0x17) << "row " << row;
}

// --- The stack ----------------------------------------------------------------

constexpr uint8_t STACK_PAINT = 0xA7;
constexpr uint32_t DISK_BUFFER_BYTES = 32256;

struct StackWatch {
    uint32_t low = 0, high = 0; // linear, the painted range
    uint16_t top_offset = 0;    // the stack's top in the data segment
    bool has_bottom_symbol = false;
    uint16_t bottom_offset = 0;
};

// Paints the stack's range before the run, so that its deepest point shows
// afterwards as the lowest byte changed. The range: __stack_bottom to
// __stack_top where the build has them, else (the .COM) from the end of the
// disk buffer above the program to the initial SP.
StackWatch paint_stack(Machine& m) {
    StackWatch w;
    const std::map<std::string, uint32_t> symbols = read_elf_symbols(elf_path());
    uint32_t bottom = 0, top = m.entry.sp;
    if (symbols.count("__stack_bottom") && symbols.count("__stack_top")) {
        bottom = symbols.at("__stack_bottom");
        top = symbols.at("__stack_top");
        w.has_bottom_symbol = true;
    } else if (symbols.count("__heap_start")) {
        bottom = ((symbols.at("__heap_start") + 15) & ~15u) + DISK_BUFFER_BYTES;
    }
    w.bottom_offset = static_cast<uint16_t>(bottom);
    w.top_offset = static_cast<uint16_t>(top);
    w.low = linear(m.data_segment, static_cast<uint16_t>(bottom));
    w.high = linear(m.data_segment, 0) + top;
    for (uint32_t a = w.low; a < w.high; ++a) m.memory[a] = STACK_PAINT;
    return w;
}

uint32_t deepest_stack(const Machine& m, const StackWatch& w) {
    uint32_t a = w.low;
    while (a < w.high && m.memory[a] == STACK_PAINT) ++a;
    return a;
}

// --- The machine itself, on small programs made here ----------------------------

// A small-model .EXE: a header of two paragraphs with one relocation, code
// that loads its data segment through the fixed-up word, writes "MZ!" on
// handle 1 and ends with code 7; the data segment two paragraphs after the
// code's start, the stack in it.
std::vector<uint8_t> tiny_exe() {
    const std::vector<uint8_t> code = {
        0xB8, 0x02, 0x00, // mov ax, seg data (relocated: load segment + 2)
        0x8E, 0xD8,       // mov ds, ax
        0xB4, 0x40,       // mov ah, 40h
        0xBB, 0x01, 0x00, // mov bx, 1
        0xB9, 0x03, 0x00, // mov cx, 3
        0xBA, 0x00, 0x00, // mov dx, 0
        0xCD, 0x21,       // int 21h
        0xB8, 0x07, 0x4C, // mov ax, 4C07h
        0xCD, 0x21,       // int 21h
    };
    std::vector<uint8_t> image(32 + 32 + 256, 0);
    std::copy(code.begin(), code.end(), image.begin() + 32);
    image[64] = 'M';
    image[65] = 'Z';
    image[66] = '!';
    const uint32_t size = static_cast<uint32_t>(image.size());
    auto put = [&](size_t at, uint16_t v) {
        image[at] = static_cast<uint8_t>(v);
        image[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    image[0] = 'M';
    image[1] = 'Z';
    put(2, size % 512);
    put(4, static_cast<uint16_t>((size + 511) / 512));
    put(6, 1);     // relocations
    put(8, 2);     // header paragraphs
    put(0x0A, 16); // min alloc
    put(0x0C, 0xFFFF);
    put(0x0E, 2); // SS: the data segment
    put(0x10, 0x100);
    put(0x14, 0);    // IP
    put(0x16, 0);    // CS
    put(0x18, 0x1C); // the relocation table
    put(0x1C, 1);    // offset 1 in segment 0: the word of "mov ax"
    put(0x1E, 0);
    return image;
}

class TinyProgram : public ::testing::Test {
  protected:
    void TearDown() override { machine_free(m); }
    void run(const std::vector<uint8_t>& image, MachineConfig config = {}) {
        machine_init(m, config);
        ASSERT_TRUE(machine_load(m, image)) << m.failures.front();
        machine_run(m);
    }
    std::string failure() const { return m.failures.empty() ? "" : m.failures.front(); }
    Machine m;
};

TEST_F(TinyProgram, AnExeIsLoadedByItsHeaderWithItsRelocations) {
    run(tiny_exe());
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(m.console_out, "MZ!");
    EXPECT_EQ(m.exit_code, 7);
    const uint16_t load = PSP_SEGMENT + 0x10;
    EXPECT_EQ(m.entry.cs, load);
    EXPECT_EQ(m.entry.ss, load + 2);
    EXPECT_EQ(m.entry.sp, 0x100);
    EXPECT_EQ(m.entry.ds, PSP_SEGMENT);
    EXPECT_EQ(m.entry.es, PSP_SEGMENT);
    // All the memory there is, as DOS gives it to a program that asks for
    // up to FFFFh paragraphs more.
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 2)), FULL_MEMORY_TOP);
}

TEST_F(TinyProgram, AnX87InstructionStopsTheRunWithItsAddress) {
    run(std::vector<uint8_t>({0xDB, 0xE3, 0xB8, 0x00, 0x4C, 0xCD, 0x21})); // fninit; exit
    EXPECT_NE(failure().find("x87 instruction (DB E3"), std::string::npos) << failure();
    EXPECT_NE(failure().find("0800:0100"), std::string::npos) << failure();
}

TEST_F(TinyProgram, WithACoprocessorTheX87InstructionRuns) {
    MachineConfig c;
    c.coprocessor = true;
    run(std::vector<uint8_t>({0xDB, 0xE3, 0xB8, 0x00, 0x4C, 0xCD, 0x21}), c);
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(m.exit_code, 0);
}

TEST_F(TinyProgram, AWriteBelowThePspStopsTheRunWithItsAddress) {
    // xor ax,ax; mov es,ax; mov [es:0084h],ax (the int 21h vector)
    run(std::vector<uint8_t>(
        {0x31, 0xC0, 0x8E, 0xC0, 0x26, 0xA3, 0x84, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21}));
    EXPECT_NE(failure().find("write of 2 bytes at 00084h from 0800:01"), std::string::npos)
        << failure();
}

TEST_F(TinyProgram, AWriteAboveTheTopSegmentStopsTheRun) {
    MachineConfig c;
    c.memory_top = 0x1800; // 64 KB for the program
    // mov ax,1800h; mov es,ax; mov [es:0],ax
    run(std::vector<uint8_t>(
            {0xB8, 0x00, 0x18, 0x8E, 0xC0, 0x26, 0xA3, 0x00, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21}),
        c);
    EXPECT_NE(failure().find("write of 2 bytes at 18000h"), std::string::npos) << failure();
}

TEST_F(TinyProgram, AnInterruptOtherThanTheBiosAndDosStopsTheRun) {
    run(std::vector<uint8_t>({0xCD, 0x15}));
    EXPECT_NE(failure().find("int 15h at 0800:0100"), std::string::npos) << failure();
}

TEST_F(TinyProgram, ADos3FunctionStopsTheRun) {
    run(std::vector<uint8_t>({0xB4, 0x59, 0xCD, 0x21})); // extended error: DOS 3.0
    EXPECT_NE(failure().find("function 59h"), std::string::npos) << failure();
    EXPECT_NE(failure().find("not a DOS 2.0 function"), std::string::npos) << failure();
}

TEST_F(TinyProgram, TheClockStepsByFiveOrSixHundredths) {
    // 200 times (SI): int 21h 2Ch, store DX at [di], di += 2, a loop of
    // 4000h; then exit.
    run(std::vector<uint8_t>({0xBF, 0x00, 0x10, 0xBE, 0xC8, 0x00, 0xB4, 0x2C, 0xCD, 0x21,
                              0x89, 0x15, 0x83, 0xC7, 0x02, 0xB9, 0x00, 0x40, 0xE2, 0xFE,
                              0x4E, 0x75, 0xEF, 0xB8, 0x00, 0x4C, 0xCD, 0x21}));
    ASSERT_EQ(failure(), "");
    int steps = 0;
    for (int i = 1; i < 200; ++i) {
        const uint16_t a = peek16(m, linear(PSP_SEGMENT, 0x1000 + 2 * (i - 1)));
        const uint16_t b = peek16(m, linear(PSP_SEGMENT, 0x1000 + 2 * i));
        const int ha = (a >> 8) * 100 + (a & 0xFF), hb = (b >> 8) * 100 + (b & 0xFF);
        if (ha == hb) continue;
        ++steps;
        const int step = (hb - ha + 6000) % 6000; // across a minute too
        EXPECT_TRUE(step == 5 || step == 6) << ha << " to " << hb;
    }
    EXPECT_GT(steps, 10);
}

// Installs an int 24h routine that answers Fail, creates X.DAT, writes a
// byte to it (the write fault is armed) and ends with AL = FFh when the
// write's carry was set; the write's AX is kept at 012Fh.
std::vector<uint8_t> failing_write_program() {
    return {0xB8, 0x24, 0x25, 0xBA, 0x26, 0x01, 0xCD, 0x21, 0xB4, 0x3C, 0x31, 0xC9, 0xBA,
            0x29, 0x01, 0xCD, 0x21, 0x89, 0xC3, 0xB4, 0x40, 0xB9, 0x01, 0x00, 0xBA, 0x29,
            0x01, 0xCD, 0x21, 0xA3, 0x2F, 0x01, 0x18, 0xC0, 0xB4, 0x4C, 0xCD, 0x21, 0xB0,
            0x03, 0xCF, 'X',  '.',  'D',  'A',  'T',  0x00, 0x00, 0x00};
}

TEST_F(TinyProgram, AnInt24hRoutineThatAnswersFailFailsTheCallOnDos3) {
    machine_init(m, MachineConfig{});
    m.drive_c.faults.write_fault_at = 1;
    ASSERT_TRUE(machine_load(m, failing_write_program()));
    machine_run(m);
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(m.exit_code, 0xFF) << "the write's carry flag";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x12F)), 0x53) << "fail on int 24h";
    EXPECT_EQ(m.critical_answers, std::vector<uint8_t>{3});
}

TEST_F(TinyProgram, FailIsNoAnswerOnDos2) {
    MachineConfig c;
    c.dos = DosVersion::v2_10;
    machine_init(m, c);
    m.drive_c.faults.write_fault_at = 1;
    ASSERT_TRUE(machine_load(m, failing_write_program()));
    machine_run(m);
    EXPECT_NE(failure().find("answered Fail (3)"), std::string::npos) << failure();
    EXPECT_NE(failure().find("DOS 2.10 does not offer"), std::string::npos) << failure();
}

TEST_F(TinyProgram, ACtrlCAtAConsoleReadRunsInt23hAndRestartsTheCall) {
    // int 23h: inc byte [cs:0116h]; iret. Then int 21h 08h, exit with the key.
    machine_init(m, MachineConfig{});
    m.key_buffer = {KEY_CTRL_C, key_of('a')};
    ASSERT_TRUE(
        machine_load(m, {0xB8, 0x23, 0x25, 0xBA, 0x10, 0x01, 0xCD, 0x21, 0xB4, 0x08, 0xCD, 0x21,
                         0xB4, 0x4C, 0xCD, 0x21, 0x2E, 0xFE, 0x06, 0x16, 0x01, 0xCF, 0x00}));
    machine_run(m);
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(m.exit_code, 'a');
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x116)), 1) << "int 23h calls";
    EXPECT_EQ(row_text(screen_of(m), 0).substr(0, 2), "^C");
}

TEST(ElfSymbols, TheDosBuildsMapHasItsEntry) {
    const std::map<std::string, uint32_t> symbols = read_elf_symbols(elf_path());
    ASSERT_FALSE(symbols.empty()) << "no symbols in " << elf_path();
    EXPECT_TRUE(symbols.count("_start")) << elf_path();
}

// --- The program ----------------------------------------------------------------

TEST_F(DosPc, ADiskPassReportsAllThreeFiguresAndLeavesNoTestFile) {
    start();
    const StackWatch stack = paint_stack(m);
    m.script = disk_pass_script();
    run();
    expect_clean_end(0);
    EXPECT_TRUE(matches_golden(snapshot("drive question"), drive_question()));
    EXPECT_TRUE(matches_golden(snapshot("confirmation"), disk_confirmation('C')));
    expect_disk_running_screen(snapshot("running"));
    expect_report(snapshot("report"), true, COLOUR_ATTRS);
    EXPECT_TRUE(m.test_file_seen) << "the test file was never opened";
    EXPECT_FALSE(test_file_left());
    EXPECT_TRUE(m.verify) << "the verify flag is off";
    EXPECT_TRUE(m.break_checking) << "Ctrl-Break checking is off";
    EXPECT_EQ(m.error_out, "");
    expect_exit_screen(m, COLOUR_ATTRS);

    const uint32_t deepest = deepest_stack(m, stack);
    std::printf("[ stack    ] deepest point %04X:%04X, %u bytes below the top %04X "
                "(lowest SP at a service call %04X)\n",
                m.data_segment, deepest - linear(m.data_segment, 0), stack.high - deepest,
                stack.top_offset, m.min_sp_at_calls);
    EXPECT_GT(deepest, stack.low) << "the stack reached the bottom of its range, "
                                  << hex(stack.bottom_offset, 4) << " (or below)";
    if (stack.has_bottom_symbol) {
        EXPECT_GT(m.min_sp_at_calls, stack.bottom_offset);
    }
}

TEST_F(DosPc, ACpuOnlyPassReportsTheCpuIndexOnDos2) {
    MachineConfig c;
    c.dos = DosVersion::v2_10;
    start(c);
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT, "\r"));
    m.script.push_back(when_waiting(CONFIRMATION, "y", "confirmation"));
    m.script.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "q", "report"));
    run();
    expect_clean_end(0);
    EXPECT_TRUE(matches_golden(snapshot("confirmation"), cpu_only_confirmation()));
    expect_report(snapshot("report"), false, COLOUR_ATTRS);
    EXPECT_FALSE(m.test_file_seen);
    expect_exit_screen(m, COLOUR_ATTRS);
}

TEST_F(DosPc, AMonochromeDisplayGetsTheMonochromeAttributes) {
    MachineConfig c;
    c.monochrome_display = true;
    start(c);
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT, "\r", "drive question"));
    m.script.push_back(when_waiting(CONFIRMATION, "y"));
    m.script.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "n", "report"));
    run();
    expect_clean_end(0);
    EXPECT_EQ(m.video_mode, MONOCHROME_TEXT_MODE);
    EXPECT_TRUE(matches_golden(snapshot("drive question"), drive_question(0x07)));
    expect_report(snapshot("report"), false, MONOCHROME_ATTRS);
    expect_exit_screen(m, MONOCHROME_ATTRS);
}

TEST_F(DosPc, CtrlCAtTheDriveQuestionEndsWithCode2) {
    start();
    m.script = to_drive_question();
    m.script.push_back(KeyEvent{Trigger::waiting_with_text, DRIVE_PROMPT, 0, {KEY_CTRL_C}, ""});
    run();
    expect_clean_end(2);
    expect_exit_screen(m, COLOUR_ATTRS);
}

TEST_F(DosPc, CtrlCDuringTheDiskTestsEndsWithCode1AndNoTestFile) {
    start();
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT, "c"));
    m.script.push_back(when_waiting(CONFIRMATION, "y"));
    m.script.push_back(KeyEvent{Trigger::test_file_writes, "", 20, {KEY_CTRL_C}, ""});
    run();
    expect_clean_end(1);
    EXPECT_TRUE(m.test_file_seen);
    EXPECT_FALSE(test_file_left());
    EXPECT_NE(m.error_out.find(TERMINATION), std::string::npos) << m.error_out;
    expect_exit_screen(m, COLOUR_ATTRS);
}

TEST_F(DosPc, TheDriveNotReadyAtTheFreeSpaceQuestionIsNoDrive) {
    for (DosVersion dos : {DosVersion::v2_10, DosVersion::v3_30}) {
        SCOPED_TRACE(dos == DosVersion::v2_10 ? "DOS 2.10" : "DOS 3.30");
        machine_free(m);
        m = Machine{};
        MachineConfig c;
        c.dos = dos;
        start(c);
        m.drive_c.faults.not_ready_at_free_space = true;
        m.script = to_drive_question();
        m.script.push_back(when_waiting(DRIVE_PROMPT, "c"));
        m.script.push_back(when_waiting("drive C has only", "q", "shortage"));
        run();
        expect_clean_end(1);
        EXPECT_GE(m.critical_errors, 1u) << "no int 24h call was made";
        EXPECT_TRUE(matches_golden(snapshot("shortage"), shortage_message('C', 0)));
    }
}

TEST_F(DosPc, ADriveThatDoesNotExistAndADriveTooSmallGetTheirShortageMessages) {
    start();
    m.drive_c.free_clusters = 508; // 1016 KB
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT, "d"));
    m.script.push_back(when_waiting("drive D has only", "x", "D"));
    m.script.push_back(when_waiting(DRIVE_PROMPT, "c", "asked again"));
    m.script.push_back(when_waiting("drive C has only", "q", "C"));
    run();
    expect_clean_end(1);
    EXPECT_TRUE(matches_golden(snapshot("D"), shortage_message('D', 0)));
    EXPECT_TRUE(matches_golden(snapshot("asked again"), drive_question()));
    EXPECT_TRUE(matches_golden(snapshot("C"), shortage_message('C', 1016)));
    EXPECT_FALSE(m.test_file_seen);
    expect_exit_screen(m, COLOUR_ATTRS);
}

// DOS takes a Ctrl-C typed into the line input itself: it echoes it, calls
// the program's int 23h routine and starts the input again. The program
// ends at the top of its first pass.
TEST_F(DosPc, CtrlCAtTheNamePromptGoesThroughInt23hAndEndsWithCode1) {
    start();
    m.script = {when_waiting(PAGE_PROMPT, "s"),
                KeyEvent{Trigger::waiting_with_text, NAME_PROMPT, 0, {KEY_CTRL_C}, ""},
                when_waiting(NAME_PROMPT, std::string(NAME) + "\r")};
    run();
    expect_clean_end(1);
    EXPECT_GE(m.dos_calls[0x0A], 2u) << "the line input was not started again";
    EXPECT_NE(m.error_out.find(TERMINATION), std::string::npos) << m.error_out;
    expect_exit_screen(m, COLOUR_ATTRS);
}

TEST_F(DosPc, CtrlCDuringTheCpuTestsEndsWithCode1BeforeAnyDiskTest) {
    start();
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT, "c"));
    m.script.push_back(when_waiting(CONFIRMATION, "y"));
    // Three blocks of the bar: the first CPU test is under way.
    m.script.push_back(KeyEvent{Trigger::shows_text, "[\xDB\xDB\xDB_", 0, {KEY_CTRL_C}, ""});
    run();
    expect_clean_end(1);
    EXPECT_FALSE(m.test_file_seen) << "the disk tests ran";
    EXPECT_LT(m.blocks, 8'000'000u) << "the CPU tests did not wind down";
    EXPECT_NE(m.error_out.find(TERMINATION), std::string::npos) << m.error_out;
    expect_exit_screen(m, COLOUR_ATTRS);
}

// Memory too small for the disk buffer: the stack and the program fit, the
// 32,256 bytes do not.
class LowMemory : public DosPc, public ::testing::WithParamInterface<StackMode> {};

TEST_P(LowMemory, TheDiskTestsEndWithNoMemoryForTheBuffer) {
    MachineConfig c;
    c.stack_mode = GetParam();
    c.memory_top = PSP_SEGMENT + 0xC00; // 48 KB
    start(c);
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT, "c"));
    m.script.push_back(when_waiting(CONFIRMATION, "y"));
    run();
    expect_clean_end(1);
    EXPECT_NE(m.error_out.find("No memory for disk buffer. Aborting."), std::string::npos)
        << m.error_out;
    EXPECT_FALSE(test_file_left());
}

INSTANTIATE_TEST_SUITE_P(BothStacks, LowMemory,
                         ::testing::Values(StackMode::ms_dos, StackMode::dosbox),
                         [](const ::testing::TestParamInfo<StackMode>& info) {
                             return info.param == StackMode::ms_dos ? "MsDosStack" : "DosboxStack";
                         });

// Memory that does not even hold the stack, from a loader that gives less
// than the header asks: the start-up says so and ends before it pushes
// anything where the stack would be.
TEST_F(DosPc, TooLittleMemoryForTheStackEndsAtOnceWithCode1) {
    MachineConfig c;
    // The PSP and the image, to the next 4 KB: the image fits, its BSS and
    // its 10 KB stack do not.
    const uint32_t loaded = 0x100 + static_cast<uint32_t>(file_bytes(executable_path()).size());
    c.memory_top = static_cast<uint16_t>(PSP_SEGMENT + (loaded + 0xFFF) / 0x1000 * 0x100);
    c.loader_checks_least_memory = false;
    start(c);
    run();
    expect_clean_end(1);
    EXPECT_EQ(m.error_out, "Not enough memory for Quorvalen.\r\n");
}

// A fault of the drive during the disk tests and the program's report.
struct DiskFailure {
    const char* name;
    DosVersion dos;
    DriveFaults faults;
    int exit_code;
    const char* message;
    bool critical_error; // the fault reaches the program's int 24h routine
    // The system error reporter's line, which names the cause; nullptr where
    // the row does not check it.
    const char* reporter_line = nullptr;
};

DriveFaults with(void (*set)(DriveFaults&)) {
    DriveFaults f;
    set(f);
    return f;
}

const DiskFailure DISK_FAILURES[] = {
    {"CreationFails", DosVersion::v3_30, with([](DriveFaults& f) { f.create_error = 5; }), 1,
     "Unable to create file \"C:$DEMO$$$.$$$\". Aborting.", false},
    {"DiskFillsUp", DosVersion::v3_30, with([](DriveFaults& f) { f.disk_full_after = 10; }), 2,
     "Error writing sector 630 (32256/-1). Aborting.", false},
    {"WriteFaultFailedOnDos3", DosVersion::v3_30,
     with([](DriveFaults& f) { f.write_fault_at = 5; }), 2,
     "Error writing sector 252 (32256/-1). Aborting.", true, "Kestobern (dw): Write fault\r\n"},
    {"WriteFaultIgnoredOnDos2", DosVersion::v2_10,
     with([](DriveFaults& f) { f.write_fault_at = 5; }), 2,
     "Error writing sector 252 (32256/-1). Aborting.", true, "Kestobern (dw): Write fault\r\n"},
    {"ReadFaultFailedOnDos3", DosVersion::v3_30, with([](DriveFaults& f) { f.read_fault_at = 3; }),
     2, "Error reading sector 126 (32256/-1). Aborting.", true, "Kestobern (dr): Read fault\r\n"},
    {"ReadFaultIgnoredOnDos2", DosVersion::v2_10, with([](DriveFaults& f) { f.read_fault_at = 3; }),
     2, "Error reading sector 126 (32256/-1). Aborting.", true, "Kestobern (dr): Read fault\r\n"},
    {"ShortRead", DosVersion::v3_30, with([](DriveFaults& f) { f.short_read_at = 2; }), 2,
     "Error reading sector 63 (32256/16128). Aborting.", false},
    {"SeekFails", DosVersion::v3_30, with([](DriveFaults& f) { f.seek_fails_at = 3; }), 2,
     "Error in lseek. (0). Aborting.", false},
    {"BadByte", DosVersion::v3_30, with([](DriveFaults& f) { f.bad_byte_sector = 100; }), 2,
     "Pattern read error sector 63. Aborting.", false},
};

void PrintTo(const DiskFailure& f, std::ostream* os) {
    *os << f.name;
}

class DiskFailures : public DosPc, public ::testing::WithParamInterface<DiskFailure> {};

TEST_P(DiskFailures, EndTheProgramWithTheirReportAndNoTestFile) {
    const DiskFailure& f = GetParam();
    MachineConfig c;
    c.dos = f.dos;
    start(c);
    m.drive_c.faults = f.faults;
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT, "c"));
    m.script.push_back(when_waiting(CONFIRMATION, "y"));
    run();
    expect_clean_end(f.exit_code);
    EXPECT_NE(m.error_out.find(f.message), std::string::npos)
        << "expected \"" << f.message << "\" on the error stream, which holds: " << m.error_out;
    EXPECT_FALSE(test_file_left()) << "the test file is left";
    if (f.reporter_line != nullptr) {
        EXPECT_NE(m.error_out.find(f.reporter_line), std::string::npos)
            << "expected \"" << f.reporter_line
            << "\" on the error stream, which holds: " << m.error_out;
    }
    if (f.critical_error) {
        EXPECT_EQ(m.critical_errors, 1u) << "int 24h calls";
        const uint8_t answer = f.dos == DosVersion::v2_10 ? 0 : 3; // Ignore; Fail
        EXPECT_EQ(m.critical_answers, std::vector<uint8_t>{answer});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DiskFailures, ::testing::ValuesIn(DISK_FAILURES),
                         [](const ::testing::TestParamInfo<DiskFailure>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
