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

#include "control/program.h"
#include "dos_build.h"
#include "golden_screens.h"
#include "machine.h"
#include "x86/elf_code.h"

// How gtest names a stack mode in its messages (beside the enum, for ADL).
void PrintTo(StackMode mode, std::ostream* os) {
    *os << (mode == StackMode::ms_dos ? "MS-DOS stack" : "DOSBox stack");
}

void PrintTo(DosVersion dos, std::ostream* os) {
    *os << (dos == DosVersion::v1_10   ? "DOS 1.10"
            : dos == DosVersion::v2_10 ? "DOS 2.10"
                                       : "DOS 3.30");
}

namespace {

const char* const PAGE_PROMPT_PART = "Q to quit program, S to skip the rest";
const char* const NAME_PROMPT_PART = "(26 characters maximum):";
const char* const DRIVE_PROMPT_PART = "or type Q to quit this program:";
const char* const CONFIRMATION_PART = "(Y, N, Q):";
const char* const NAME = "Unicorn PC";
const char* const TERMINATION = "Termination recognized. Please wait.";

std::string from_environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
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
    return {when_waiting(PAGE_PROMPT_PART, "s"),
            when_waiting(NAME_PROMPT_PART, std::string(NAME) + "\r")};
}

// 25 blocks of the bar: the CPU tests are done, the disk tests under way.
const std::string DISK_TESTS_RUNNING(25, '\xDB');

std::deque<KeyEvent> disk_pass_script() {
    std::deque<KeyEvent> s = to_drive_question();
    s.push_back(when_waiting(DRIVE_PROMPT_PART, "c", "drive question"));
    s.push_back(when_waiting(CONFIRMATION_PART, "y", "confirmation"));
    s.push_back(KeyEvent{Trigger::shows_text, DISK_TESTS_RUNNING, 0, {}, "running"});
    s.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "n", "report"));
    return s;
}

// The PC for one case: the executable loaded, the script and faults set by
// the case, then run to its end.
class DosPc : public ::testing::Test {
  protected:
    void TearDown() override { machine_free(m); }

    // The PC checks that the stack keeps the timer's room above the build's
    // __stack_bottom.
    void start(MachineConfig config = {}) {
        config.coprocessor = with_coprocessor();
        const std::map<std::string, uint32_t> symbols = read_elf_symbols(dos_elf_path());
        if (symbols.count("__stack_bottom"))
            config.stack_bottom = static_cast<uint16_t>(symbols.at("__stack_bottom"));
        machine_init(m, config);
        const std::vector<uint8_t> image = file_bytes(dos_executable_path());
        ASSERT_FALSE(image.empty())
            << "no DOS executable at \"" << dos_executable_path() << "\" (the record of "
            << QUORVALEN_DOS_BUILD_DIR << "; scripts/build-dos.sh builds it)";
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

    Drive& drive_for(char letter) {
        return letter == 'A' ? m.drive_a : letter == 'B' ? m.drive_b : m.drive_c;
    }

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
// The room that a disk pass must leave between its deepest SP, with the
// timer's bytes below it, and the stack's bottom, below which the registers'
// memory homes lie: room for a resident program's deeper handler, a later
// BIOS or a change of the program.
constexpr int STACK_ROOM = 2048;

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
    const std::map<std::string, uint32_t> symbols = read_elf_symbols(dos_elf_path());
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

// The data area's faults of a transfer, at its at-th call on the drive.
CriticalFault write_fault(uint32_t at) {
    return CriticalFault{0x40, at, DiskArea::data, true, WRITE_FAULT};
}

CriticalFault read_fault(uint32_t at) {
    return CriticalFault{0x3F, at, DiskArea::data, false, READ_FAULT};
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

TEST_F(TinyProgram, AMachineInitialisedAgainRunsItsNewProgram) {
    // mov dl, c; mov ah, 2; int 21h; mov ax, 4C0nh; int 21h
    const auto printing = [](uint8_t c, uint8_t code) {
        return std::vector<uint8_t>{0xB2, c, 0xB4, 0x02, 0xCD, 0x21, 0xB8, code, 0x4C, 0xCD, 0x21};
    };
    run(printing('A', 1));
    ASSERT_EQ(failure(), "");
    const uint64_t executed = m.cpu.executed;
    machine_free(m);
    run(printing('B', 2));
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(m.exit_code, 2);
    EXPECT_EQ(m.console_out, "") << "handle 1 was not written";
    EXPECT_EQ(row_text(screen_of(m), 0).substr(0, 2), "B ");
    EXPECT_EQ(m.cpu.executed, executed) << "the instructions of one run";
}

TEST_F(TinyProgram, MemoryThatUnicornCannotMapFailsTheMachine) {
    MachineConfig c;
    c.memory_top = 0x0700; // below the PSP: the top's read-only pages overlap the low ones
    machine_init(m, c);
    EXPECT_NE(failure().find("unicorn could not map"), std::string::npos) << failure();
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
    m.drive_c.faults.critical = write_fault(1);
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
    m.drive_c.faults.critical = write_fault(1);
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

// The frame of int 24h on the caller's stack: a write fault on X.DAT; the
// routine keeps its SS:SP (0244h), AX and DI (0240h) at entry and the 30
// bytes at SS:SP (0200h), and answers Fail. SP before the write at 024Ah.
std::vector<uint8_t> critical_frame_program() {
    return {
        0xB8, 0x24, 0x25,       // mov ax, 0x2524
        0xBA, 0x2C, 0x01,       // mov dx, offset handler+0x100
        0xCD, 0x21,             // int 0x21
        0xB4, 0x3C,             // mov ah, 0x3C
        0x31, 0xC9,             // xor cx, cx
        0xBA, 0x5D, 0x01,       // mov dx, offset name+0x100
        0xCD, 0x21,             // int 0x21
        0x89, 0xC3,             // mov bx, ax
        0x89, 0x26, 0x4A, 0x02, // mov [0x24A], sp
        0xB4, 0x40,             // mov ah, 0x40
        0xB9, 0x01, 0x00,       // mov cx, 1
        0xBE, 0x51, 0x51,       // mov si, 0x5151
        0xBF, 0x52, 0x52,       // mov di, 0x5252
        0xBD, 0x53, 0x53,       // mov bp, 0x5353
        0xCD, 0x21,             // int 0x21
        // after (0127h):
        0xB8, 0x00, 0x4C, // mov ax, 0x4C00
        0xCD, 0x21,       // int 0x21
        // handler:
        0x2E, 0x8C, 0x16, 0x44, 0x02,       // mov cs:[0x244], ss
        0x2E, 0x89, 0x26, 0x46, 0x02,       // mov cs:[0x246], sp
        0x2E, 0xA3, 0x40, 0x02,             // mov cs:[0x240], ax
        0x2E, 0x89, 0x3E, 0x42, 0x02,       // mov cs:[0x242], di
        0x56,                               // push si
        0x57,                               // push di
        0x51,                               // push cx
        0x1E,                               // push ds
        0x06,                               // push es
        0x89, 0xE6,                         // mov si, sp
        0x83, 0xC6, 0x0A,                   // add si, 10
        0x16,                               // push ss
        0x1F,                               // pop ds
        0x0E,                               // push cs
        0x07,                               // pop es
        0xBF, 0x00, 0x02,                   // mov di, 0x200
        0xB9, 0x0F, 0x00,                   // mov cx, 15
        0xF3, 0xA5,                         // rep movsw
        0x07,                               // pop es
        0x1F,                               // pop ds
        0x59,                               // pop cx
        0x5F,                               // pop di
        0x5E,                               // pop si
        0xB0, 0x03,                         // mov al, 3
        0xCF,                               // iret
        0x58, 0x2E, 0x44, 0x41, 0x54, 0x00, // name: .asciz "X.DAT"
    };
}

TEST_F(TinyProgram, Int24hRunsOnTheCallersStackOverItsRegistersAndItsInt21hFrame) {
    machine_init(m, MachineConfig{});
    m.drive_c.faults.critical = write_fault(1);
    ASSERT_TRUE(machine_load(m, critical_frame_program()));
    machine_run(m);
    ASSERT_EQ(failure(), "");
    const uint16_t sp_before = peek16(m, linear(PSP_SEGMENT, 0x24A));
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x244)), PSP_SEGMENT) << "SS";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x246)), sp_before - 30) << "SP";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x240)), 0x3F02)
        << "AH: a write in the data area, Fail, Retry and Ignore offered; AL: drive C";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x242)) & 0xFF, WRITE_FAULT);
    // Above DOS's return (three words): AX BX CX DX SI DI BP DS ES of the
    // call, then its IP, CS and flags.
    const uint16_t expected[] = {0x4005, 5,           1,           0x15D, 0x5151,     0x5252,
                                 0x5353, PSP_SEGMENT, PSP_SEGMENT, 0x127, PSP_SEGMENT};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, static_cast<uint16_t>(0x206 + 2 * i))), expected[i])
            << "word " << 3 + i << " of the frame";
}

// A create that meets a critical error in the directory; the routine
// returns straight to the program (drops DOS's return and the caller's AX,
// pops BX to ES, sets the carry in the int 21h frame). The call's AX and
// flags after it at 0240h and 0242h.
std::vector<uint8_t> returning_to_program() {
    return {
        0xB8, 0x24, 0x25,       // mov ax, 0x2524
        0xBA, 0x2A, 0x01,       // mov dx, offset handler+0x100
        0xCD, 0x21,             // int 0x21
        0xB4, 0x3C,             // mov ah, 0x3C
        0x31, 0xC9,             // xor cx, cx
        0xBA, 0x45, 0x01,       // mov dx, offset name+0x100
        0xBB, 0x54, 0x54,       // mov bx, 0x5454
        0xBE, 0x51, 0x51,       // mov si, 0x5151
        0xBF, 0x52, 0x52,       // mov di, 0x5252
        0xBD, 0x53, 0x53,       // mov bp, 0x5353
        0xCD, 0x21,             // int 0x21
        0xA3, 0x40, 0x02,       // mov [0x240], ax
        0x9F,                   // lahf
        0x88, 0x26, 0x42, 0x02, // mov [0x242], ah
        0xB8, 0x00, 0x4C,       // mov ax, 0x4C00
        0xCD, 0x21,             // int 0x21
        // handler:
        0x89, 0xF8,                         // mov ax, di
        0x30, 0xE4,                         // xor ah, ah
        0x83, 0xC0, 0x13,                   // add ax, 0x13
        0x83, 0xC4, 0x08,                   // add sp, 8
        0x5B,                               // pop bx
        0x59,                               // pop cx
        0x5A,                               // pop dx
        0x5E,                               // pop si
        0x5F,                               // pop di
        0x5D,                               // pop bp
        0x1F,                               // pop ds
        0x07,                               // pop es
        0x55,                               // push bp
        0x89, 0xE5,                         // mov bp, sp
        0x80, 0x4E, 0x06, 0x01,             // or byte ptr [bp+6], 1
        0x5D,                               // pop bp
        0xCF,                               // iret
        0x58, 0x2E, 0x44, 0x41, 0x54, 0x00, // name: .asciz "X.DAT"
    };
}

// The program with its bytes `from` (the first such run) put as `to`.
std::vector<uint8_t> patched(std::vector<uint8_t> program, const std::vector<uint8_t>& from,
                             const std::vector<uint8_t>& to) {
    const auto at = std::search(program.begin(), program.end(), from.begin(), from.end());
    if (at != program.end()) std::copy(to.begin(), to.end(), at);
    return program;
}

class ReturnToProgram : public TinyProgram {
  protected:
    void run_on_dos2(const std::vector<uint8_t>& program) {
        MachineConfig c;
        c.dos = DosVersion::v2_10;
        machine_init(m, c);
        m.drive_c.faults.critical =
            CriticalFault{0x3C, 1, DiskArea::directory, true, SECTOR_NOT_FOUND};
        ASSERT_TRUE(machine_load(m, program));
        machine_run(m);
    }
};

TEST_F(ReturnToProgram, FailsTheCallWithNothingDone) {
    run_on_dos2(returning_to_program());
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(m.exit_code, 0);
    EXPECT_EQ(m.critical_answers, std::vector<uint8_t>{UNWOUND});
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x240)), 0x13 + SECTOR_NOT_FOUND);
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x242)) & CARRY, CARRY);
    EXPECT_EQ(m.drive_c.files.count("X.DAT"), 0u) << "the create was not made";
}

TEST_F(ReturnToProgram, WithTheCarryClearStopsTheRun) {
    run_on_dos2(
        patched(returning_to_program(), {0x80, 0x4E, 0x06, 0x01}, {0x90, 0x90, 0x90, 0x90}));
    EXPECT_NE(failure().find("returned straight to the program at 0800:011D with the carry clear"),
              std::string::npos)
        << failure();
}

TEST_F(ReturnToProgram, WithoutTheCallersRegistersStopsTheRun) {
    run_on_dos2(patched(returning_to_program(), {0x5D, 0x1F}, {0x5D, 0x58})); // DS left as DOS's
    EXPECT_NE(failure().find("without the registers BX to ES of the call"), std::string::npos)
        << failure();
}

TEST_F(TinyProgram, IgnoreOutsideTheDataAreaStopsTheRun) {
    // The routine of failing_write_program, answering Ignore (AL = 0).
    machine_init(m, MachineConfig{});
    m.drive_c.faults.critical = CriticalFault{0x40, 1, DiskArea::fat, false, SECTOR_NOT_FOUND};
    ASSERT_TRUE(
        machine_load(m, patched(failing_write_program(), {0xB0, 0x03, 0xCF}, {0xB0, 0x00, 0xCF})));
    machine_run(m);
    EXPECT_NE(failure().find("answered Ignore to a critical error in the FAT"), std::string::npos)
        << failure();
}

// Calls 25h, 33h (BREAK ON), 25h, 33h (get). The routine of int 23h keeps
// AX and its int 21h frame's IP of each call from 0200h, four bytes a call,
// their count at 02F0h.
std::vector<uint8_t> break_checking_program() {
    return {
        0xC7, 0x06, 0xF0, 0x02, 0x00, 0x00, // mov word ptr [0x2F0], 0
        0xB8, 0x23, 0x25,                   // mov ax, 0x2523
        0xBA, 0x27, 0x01,                   // mov dx, offset handler+0x100
        0xCD, 0x21,                         // int 0x21
        0xB8, 0x01, 0x33,                   // mov ax, 0x3301
        0xB2, 0x01,                         // mov dl, 1
        0xCD, 0x21,                         // int 0x21
        0xB8, 0x23, 0x25,                   // mov ax, 0x2523
        0xBA, 0x27, 0x01,                   // mov dx, offset handler+0x100
        0xCD, 0x21,                         // int 0x21
        // after_25 (011Dh):
        0xB8, 0x00, 0x33, // mov ax, 0x3300
        0xCD, 0x21,       // int 0x21
        // after_33 (0122h):
        0xB8, 0x00, 0x4C, // mov ax, 0x4C00
        0xCD, 0x21,       // int 0x21
        // handler:
        0x53,                               // push bx
        0x55,                               // push bp
        0x89, 0xE5,                         // mov bp, sp
        0x2E, 0x8B, 0x1E, 0xF0, 0x02,       // mov bx, cs:[0x2F0]
        0x2E, 0x89, 0x87, 0x00, 0x02,       // mov cs:[bx+0x200], ax
        0x8B, 0x6E, 0x0A,                   // mov bp, [bp+10]
        0x2E, 0x89, 0xAF, 0x02, 0x02,       // mov cs:[bx+0x202], bp
        0x2E, 0x83, 0x06, 0xF0, 0x02, 0x04, // add word ptr cs:[0x2F0], 4
        0x5D,                               // pop bp
        0x5B,                               // pop bx
        0xCF,                               // iret
    };
}

// A Ctrl-C that waits from the first call on is not looked for by 25h and
// 33h while BREAK is OFF, and is taken by the next 25h once it is ON; DOS
// starts that call again. A second Ctrl-C, at the entry of the 33h that
// follows, is taken there.
TEST_F(TinyProgram, WithBreakOnEveryCallLooksForCtrlC) {
    machine_init(m, MachineConfig{});
    m.script = {KeyEvent{Trigger::dos_calls, "", 0, {KEY_CTRL_C}, ""},
                KeyEvent{Trigger::dos_calls, "", 3, {KEY_CTRL_C}, ""}};
    ASSERT_TRUE(machine_load(m, break_checking_program()));
    machine_run(m);
    ASSERT_EQ(failure(), "");
    ASSERT_EQ(peek16(m, linear(PSP_SEGMENT, 0x2F0)), 8) << "int 23h calls, four bytes each";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x200)), 0x2523);
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x202)), 0x11D) << "the int 21h frame's IP";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x204)), 0x3300);
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x206)), 0x122);
    EXPECT_EQ(m.dos_calls[0x25], 3u) << "the 25h that noticed the break ran again";
    EXPECT_EQ(row_text(screen_of(m), 0).substr(0, 2), "^C");
    EXPECT_EQ(row_text(screen_of(m), 1).substr(0, 2), "^C");
}

// A word 64 bytes below SP is kept through a spin with interrupts off and
// lost in one with them on (the timer's handlers use 256 bytes); one 300
// bytes below is kept. The words read after each spin at 0200h to 0204h.
std::vector<uint8_t> timer_program() {
    return {
        0x89, 0xE5,                         // mov bp, sp
        0xC7, 0x46, 0xC0, 0x34, 0x12,       // mov word ptr [bp-64], 0x1234
        0xC7, 0x86, 0xD4, 0xFE, 0x78, 0x56, // mov word ptr [bp-300], 0x5678
        0xFA,                               // cli
        0xE8, 0x1C, 0x00,                   // call spin
        0x8B, 0x46, 0xC0,                   // mov ax, [bp-64]
        0xA3, 0x00, 0x02,                   // mov [0x200], ax
        0xFB,                               // sti
        0xE8, 0x12, 0x00,                   // call spin
        0x8B, 0x46, 0xC0,                   // mov ax, [bp-64]
        0xA3, 0x02, 0x02,                   // mov [0x202], ax
        0x8B, 0x86, 0xD4, 0xFE,             // mov ax, [bp-300]
        0xA3, 0x04, 0x02,                   // mov [0x204], ax
        0xB8, 0x00, 0x4C,                   // mov ax, 0x4C00
        0xCD, 0x21,                         // int 0x21
        // spin (about ten ticks of the clock):
        0xBA, 0x04, 0x00, // mov dx, 4
        // outer:
        0xB9, 0xFF, 0xFF, // mov cx, 0xFFFF
        // inner:
        0xE2, 0xFE, // loop inner
        0x4A,       // dec dx
        0x75, 0xF8, // jnz outer
        0xC3,       // ret
    };
}

TEST_F(TinyProgram, TheTimerInterruptsWhereverInterruptsAreOn) {
    run(timer_program());
    ASSERT_EQ(failure(), "");
    EXPECT_GE(m.timer_interrupts, 5u);
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x200)), 0x1234) << "interrupted with IF clear";
    EXPECT_NE(peek16(m, linear(PSP_SEGMENT, 0x202)), 0x1234) << "never interrupted";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x204)), 0x5678) << "more than 256 bytes pushed";
}

TEST_F(TinyProgram, WithoutATimerNothingBelowSpChanges) {
    MachineConfig c;
    c.timer_depth = 0;
    run(timer_program(), c);
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(m.timer_interrupts, 0u);
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x202)), 0x1234);
}

TEST_F(TinyProgram, AStackWithLessRoomThanTheTimerTakesStopsTheRun) {
    const std::vector<uint8_t> exit_now = {0xB8, 0x00, 0x4C, 0xCD, 0x21};
    MachineConfig c;
    c.stack_bottom = 0xFFFE - 300;
    run(exit_now, c);
    EXPECT_EQ(failure(), "");
    machine_free(m);
    m = Machine();
    c.stack_bottom = 0xFFFE - 200;
    run(exit_now, c);
    EXPECT_NE(failure().find("200 bytes above its bottom FF36: less than the timer's 256"),
              std::string::npos)
        << failure();
}

// The whole screen written with X in attribute 07h, then the window of
// rows 0 to 2 and columns 0 to DL blanked in 17h; the program ends.
std::vector<uint8_t> blank_three_rows(uint8_t right) {
    return {
        0xB4, 0x02,  0xB7, 0x00, 0xBA, 0x00, 0x00, 0xCD, 0x10, // the cursor to 0,0
        0xB8, 0x58,  0x09, 0xBB, 0x07, 0x00, 0xB9, 0xD0, 0x07, // X, attribute 07h,
        0xCD, 0x10,                                            // 2000 times
        0xB8, 0x00,  0x06, 0xB7, 0x17, 0xB9, 0x00, 0x00,       // blank from 0,0
        0xBA, right, 0x02, 0xCD, 0x10,                         // to 2,DL
        0xB8, 0x00,  0x4C, 0xCD, 0x21,
    };
}

struct ScrollCase {
    const char* name;
    ScrollWindow bios;
    uint8_t right;
    // Cells blanked in reading order: the first and the count.
    std::vector<std::pair<int, int>> blanked;
};

const ScrollCase SCROLLS[] = {
    {"clipped_past_the_last_column", ScrollWindow::clipped, 80, {{0, 240}}},
    {"clipped_the_last_column", ScrollWindow::clipped, 79, {{0, 240}}},
    {"as_given_the_last_column", ScrollWindow::as_given, 79, {{0, 240}}},
    // 81 cells a row, each row 416 bytes (208 cells) after the one before.
    {"as_given_past_the_last_column", ScrollWindow::as_given, 80, {{0, 81}, {208, 81}, {416, 81}}},
};

class ScrollingBios : public ::testing::TestWithParam<ScrollCase> {
  protected:
    void TearDown() override { machine_free(m); }
    Machine m;
};

TEST_P(ScrollingBios, BlanksTheCellsOfItsWindow) {
    const ScrollCase& c = GetParam();
    MachineConfig config;
    config.scroll_window = c.bios;
    machine_init(m, config);
    ASSERT_TRUE(machine_load(m, blank_three_rows(c.right)));
    machine_run(m);
    ASSERT_TRUE(m.failures.empty()) << m.failures.front();
    const VideoModel v = screen_of(m);
    for (int cell = 0; cell < SCREEN_ROWS * SCREEN_COLS; ++cell) {
        bool blank = false;
        for (const auto& [first, count] : c.blanked) blank |= cell >= first && cell < first + count;
        const Cell& got = v.cells[cell / SCREEN_COLS][cell % SCREEN_COLS];
        ASSERT_EQ(got.ch, blank ? ' ' : 'X') << "cell " << cell;
        ASSERT_EQ(got.attr, blank ? 0x17 : 0x07) << "cell " << cell;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ScrollingBios, ::testing::ValuesIn(SCROLLS),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TinyProgram, MemoryThatDosNeverWroteHoldsTheSeedsPattern) {
    // mov al, [0x2000]; mov ah, 0x4C; int 0x21: the byte beyond the .COM.
    const std::vector<uint8_t> exit_with_byte = {0xA0, 0x00, 0x20, 0xB4, 0x4C, 0xCD, 0x21};
    std::vector<int> codes;
    for (uint32_t seed : {1u, 2u}) {
        machine_free(m);
        m = Machine();
        MachineConfig c;
        c.memory_seed = seed;
        run(exit_with_byte, c);
        ASSERT_EQ(failure(), "");
        EXPECT_EQ(m.exit_code, fill_byte(seed, linear(PSP_SEGMENT, 0x2000)));
        codes.push_back(m.exit_code);
    }
    EXPECT_NE(codes[0], codes[1]);
}

TEST_F(TinyProgram, Dos2LoadsTheWholeLastPageOfAnExe) {
    // Sixteen bytes after the image, beyond the last page's count.
    std::vector<uint8_t> image = tiny_exe();
    const size_t image_end = image.size() - 32; // offset in the load image
    image.insert(image.end(), 16, 0xEE);
    for (DosVersion dos : {DosVersion::v2_10, DosVersion::v3_30}) {
        machine_free(m);
        m = Machine();
        MachineConfig c;
        c.dos = dos;
        machine_init(m, c);
        ASSERT_TRUE(machine_load(m, image)) << failure();
        const uint32_t at = linear(PSP_SEGMENT + 0x10, static_cast<uint16_t>(image_end));
        if (dos == DosVersion::v2_10)
            EXPECT_EQ(peek8(m, at), 0xEE) << "DOS 2.10";
        else
            EXPECT_EQ(peek8(m, at), fill_byte(c.memory_seed, at)) << "DOS 3.30";
    }
}

// Free space on the empty drive A and an open on the empty drive B, each
// meeting "drive not ready" in the DOS area. The routine keeps AX and DI
// from 0200h, four bytes a call, and answers Fail; the calls' AX after them
// at 0240h and 0242h, the open's flags at 0244h.
std::vector<uint8_t> empty_drives_program() {
    return {
        0xC7, 0x06, 0xF0, 0x02, 0x00, 0x00, // mov word ptr [0x2F0], 0
        0xB8, 0x24, 0x25,                   // mov ax, 0x2524
        0xBA, 0x2C, 0x01,                   // mov dx, offset handler+0x100
        0xCD, 0x21,                         // int 0x21
        0xB4, 0x36,                         // mov ah, 0x36
        0xB2, 0x01,                         // mov dl, 1
        0xCD, 0x21,                         // int 0x21
        0xA3, 0x40, 0x02,                   // mov [0x240], ax
        0xB8, 0x02, 0x3D,                   // mov ax, 0x3D02
        0xBA, 0x46, 0x01,                   // mov dx, offset name+0x100
        0xCD, 0x21,                         // int 0x21
        0xA3, 0x42, 0x02,                   // mov [0x242], ax
        0x9F,                               // lahf
        0x88, 0x26, 0x44, 0x02,             // mov [0x244], ah
        0xB8, 0x00, 0x4C,                   // mov ax, 0x4C00
        0xCD, 0x21,                         // int 0x21
        // handler:
        0x53,                                           // push bx
        0x2E, 0x8B, 0x1E, 0xF0, 0x02,                   // mov bx, cs:[0x2F0]
        0x2E, 0x89, 0x87, 0x00, 0x02,                   // mov cs:[bx+0x200], ax
        0x2E, 0x89, 0xBF, 0x02, 0x02,                   // mov cs:[bx+0x202], di
        0x2E, 0x83, 0x06, 0xF0, 0x02, 0x04,             // add word ptr cs:[0x2F0], 4
        0x5B,                                           // pop bx
        0xB0, 0x03,                                     // mov al, 3
        0xCF,                                           // iret
        0x42, 0x3A, 0x58, 0x2E, 0x44, 0x41, 0x54, 0x00, // name: .asciz "B:X.DAT"
    };
}

TEST_F(TinyProgram, AnEmptyFloppyDriveIsNotReadyForAnyCall) {
    run(empty_drives_program());
    ASSERT_EQ(failure(), "");
    ASSERT_EQ(peek16(m, linear(PSP_SEGMENT, 0x2F0)), 8) << "int 24h calls, four bytes each";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x200)), 0x3800) << "a read in the DOS area of A";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x202)) & 0xFF, DRIVE_NOT_READY);
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x204)), 0x3801) << "the same on B";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x240)), 0xFFFF) << "no figures for A";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x242)), 0x53) << "fail on int 24h";
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x244)) & CARRY, CARRY);
}

// IOCTL 4400h on handles 0 to 2 (DX at 0200h to 0204h); 0Bh (0206h), 08h
// (0207h), 06h (0208h), 0Bh again (0209h) and 06h's flags (020Ah) on the
// input; 02h and 40h on the output.
std::vector<uint8_t> redirection_program() {
    return {
        0xB8, 0x00, 0x44,       // mov ax, 0x4400
        0x31, 0xDB,             // xor bx, bx
        0xCD, 0x21,             // int 0x21
        0x89, 0x16, 0x00, 0x02, // mov [0x200], dx
        0xB8, 0x00, 0x44,       // mov ax, 0x4400
        0xBB, 0x01, 0x00,       // mov bx, 1
        0xCD, 0x21,             // int 0x21
        0x89, 0x16, 0x02, 0x02, // mov [0x202], dx
        0xB8, 0x00, 0x44,       // mov ax, 0x4400
        0xBB, 0x02, 0x00,       // mov bx, 2
        0xCD, 0x21,             // int 0x21
        0x89, 0x16, 0x04, 0x02, // mov [0x204], dx
        0xB4, 0x0B,             // mov ah, 0x0B
        0xCD, 0x21,             // int 0x21
        0xA2, 0x06, 0x02,       // mov [0x206], al
        0xB4, 0x08,             // mov ah, 0x08
        0xCD, 0x21,             // int 0x21
        0xA2, 0x07, 0x02,       // mov [0x207], al
        0xB4, 0x06,             // mov ah, 0x06
        0xB2, 0xFF,             // mov dl, 0xFF
        0xCD, 0x21,             // int 0x21
        0xA2, 0x08, 0x02,       // mov [0x208], al
        0xB4, 0x0B,             // mov ah, 0x0B
        0xCD, 0x21,             // int 0x21
        0xA2, 0x09, 0x02,       // mov [0x209], al
        0xB4, 0x06,             // mov ah, 0x06
        0xB2, 0xFF,             // mov dl, 0xFF
        0xCD, 0x21,             // int 0x21
        0x9F,                   // lahf
        0x88, 0x26, 0x0A, 0x02, // mov [0x20A], ah
        0xB4, 0x02,             // mov ah, 0x02
        0xB2, 0x58,             // mov dl, 'X'
        0xCD, 0x21,             // int 0x21
        0xB4, 0x40,             // mov ah, 0x40
        0xBB, 0x01, 0x00,       // mov bx, 1
        0xB9, 0x01, 0x00,       // mov cx, 1
        0xBA, 0x07, 0x02,       // mov dx, 0x207
        0xCD, 0x21,             // int 0x21
        0xB8, 0x00, 0x4C,       // mov ax, 0x4C00
        0xCD, 0x21,             // int 0x21
    };
}

TEST_F(TinyProgram, RedirectedHandlesAreFilesToIoctlAndTheConsoleCalls) {
    MachineConfig c;
    c.input_redirected = true;
    c.input_text = "ab";
    c.output_redirected = true;
    run(redirection_program(), c);
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x200)), 0x0042) << "a file on C, not written";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x202)), 0x0042) << "a file on C, not written";
    EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, 0x204)), 0x80D3) << "the console";
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x206)), 0xFF);
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x207)), 'a');
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x208)), 'b');
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x209)), 0x00) << "0Bh at the end of the file";
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x20A)) & ZERO, ZERO) << "06h at the end of the file";
    const std::vector<uint8_t>& out = m.drive_c.files[OUTPUT_FILE];
    EXPECT_EQ(std::string(out.begin(), out.end()), "Xa");
    EXPECT_EQ(row_text(screen_of(m), 0), std::string(80, ' ')) << "nothing on the screen";
}

TEST_F(TinyProgram, UnredirectedHandlesAreTheConsole) {
    machine_init(m, MachineConfig{});
    for (uint16_t key : keys_of("ab")) m.key_buffer.push_back(key);
    ASSERT_TRUE(machine_load(m, redirection_program()));
    machine_run(m);
    ASSERT_EQ(failure(), "");
    for (uint16_t at : {0x200, 0x202, 0x204})
        EXPECT_EQ(peek16(m, linear(PSP_SEGMENT, at)), 0x80D3) << hex(at, 4);
    EXPECT_EQ(row_text(screen_of(m), 0).substr(0, 2), "Xa");
}

TEST_F(TinyProgram, ReadingPastTheEndOfRedirectedInputStopsTheRun) {
    MachineConfig c;
    c.input_redirected = true;
    run({0xB4, 0x08, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21}, c); // 08h on an empty file, exit
    EXPECT_NE(failure().find("reads past the end of the redirected input"), std::string::npos)
        << failure();
}

// DOS 1.x: 30h gives AL = 0, 09h prints, int 20h ends.
std::vector<uint8_t> dos1_program() {
    return {
        0xB4, 0x30,                         // mov ah, 0x30
        0xCD, 0x21,                         // int 0x21
        0xA2, 0x00, 0x02,                   // mov [0x200], al
        0xB4, 0x09,                         // mov ah, 0x09
        0xBA, 0x10, 0x01,                   // mov dx, offset text+0x100
        0xCD, 0x21,                         // int 0x21
        0xCD, 0x20,                         // int 0x20
        0x44, 0x4F, 0x53, 0x20, 0x31, 0x24, // text: .ascii "DOS 1$"
    };
}

TEST_F(TinyProgram, Dos1HasNoVersionButPrintsAndEnds) {
    MachineConfig c;
    c.dos = DosVersion::v1_10;
    run(dos1_program(), c);
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(peek8(m, linear(PSP_SEGMENT, 0x200)), 0) << "AL after 30h";
    EXPECT_EQ(row_text(screen_of(m), 0).substr(0, 6), "DOS 1 ");
    EXPECT_EQ(m.exit_code, 0);
}

TEST_F(TinyProgram, ADos2FunctionOnDos1StopsTheRun) {
    MachineConfig c;
    c.dos = DosVersion::v1_10;
    run({0xB8, 0x07, 0x4C, 0xCD, 0x21}, c);
    EXPECT_NE(failure().find("function 4Ch at 0800:0103 does not exist in DOS 1.10"),
              std::string::npos)
        << failure();
}

TEST_F(TinyProgram, Int20hFromOutsideThePspSegmentStopsTheRun) {
    // The tiny .EXE's exit (mov ax, 4C07h; int 21h) as int 20h: CS is the
    // load segment.
    run(patched(tiny_exe(), {0xB8, 0x07, 0x4C, 0xCD, 0x21}, {0x90, 0x90, 0x90, 0xCD, 0x20}));
    EXPECT_EQ(m.exit_code, -1);
    EXPECT_NE(failure().find("int 20h at 0810:0015 with CS other than the PSP's segment"),
              std::string::npos)
        << failure();
}

// --- Calls of files, one after the other ---------------------------------------------

// An int 21h call of a calls_program: BX = HANDLE takes the handle of the
// last create or open that worked.
struct DosCall {
    uint16_t ax;
    uint16_t bx = 0, cx = 0, dx = 0;
};
constexpr uint16_t HANDLE = 0xFFFF;
// Where the program keeps things: the handle, each call's AX, DX and flags
// (six bytes a call), the name X.DAT, int 24h routines that answer Ignore
// and Retry, and a buffer that holds "WXYZ".
constexpr uint16_t HANDLE_AT = 0x0FFE, RESULTS_AT = 0x1000, NAME_AT = 0x0300;
constexpr uint16_t IGNORING_ROUTINE_AT = 0x0380, RETRYING_ROUTINE_AT = 0x0388;
constexpr uint16_t BUFFER_AT = 0x0400;
const char* const BUFFER_TEXT = "WXYZ";

void put_at(std::vector<uint8_t>& program, uint16_t address, const std::vector<uint8_t>& bytes) {
    const size_t at = address - 0x100u;
    if (program.size() < at + bytes.size()) program.resize(at + bytes.size(), 0x90);
    std::copy(bytes.begin(), bytes.end(), program.begin() + static_cast<std::ptrdiff_t>(at));
}

// The calls, each followed by the keeping of its results; then the exit.
std::vector<uint8_t> calls_program(const std::vector<DosCall>& calls) {
    std::vector<uint8_t> p;
    const auto op = [&p](std::initializer_list<uint8_t> bytes, uint16_t word) {
        p.insert(p.end(), bytes);
        p.push_back(static_cast<uint8_t>(word & 0xFF));
        p.push_back(static_cast<uint8_t>(word >> 8));
    };
    uint16_t results = RESULTS_AT;
    for (const DosCall& c : calls) {
        op({0xB8}, c.ax); // mov ax, c.ax
        if (c.bx == HANDLE)
            op({0x8B, 0x1E}, HANDLE_AT); // mov bx, [HANDLE_AT]
        else
            op({0xBB}, c.bx);                  // mov bx, c.bx
        op({0xB9}, c.cx);                      // mov cx, c.cx
        op({0xBA}, c.dx);                      // mov dx, c.dx
        p.insert(p.end(), {0xCD, 0x21, 0x9C}); // int 21h; pushf
        op({0xA3}, results);                   // mov [results], ax
        op({0x89, 0x16}, results + 2);         // mov [results + 2], dx
        op({0x8F, 0x06}, results + 4);         // pop word [results + 4]
        const uint8_t fn = c.ax >> 8;
        if (fn == 0x3C || fn == 0x3D) {
            p.insert(p.end(), {0x72, 0x03}); // jc over
            op({0xA3}, HANDLE_AT);           // mov [HANDLE_AT], ax
        }
        results = static_cast<uint16_t>(results + 6);
    }
    p.insert(p.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21}); // mov ax, 4C00h; int 21h
    EXPECT_LE(p.size(), NAME_AT - 0x100u) << "too many calls";
    put_at(p, NAME_AT, {'X', '.', 'D', 'A', 'T', 0});
    put_at(p, IGNORING_ROUTINE_AT, {0xB0, 0x00, 0xCF}); // mov al, 0; iret
    put_at(p, RETRYING_ROUTINE_AT, {0xB0, 0x01, 0xCF}); // mov al, 1; iret
    put_at(p, BUFFER_AT, {'W', 'X', 'Y', 'Z'});
    return p;
}

// The calls that files take, by name.
DosCall create_call() {
    return {0x3C00, 0, 0, NAME_AT};
}
DosCall open_call(uint8_t mode) {
    return {static_cast<uint16_t>(0x3D00 | mode), 0, 0, NAME_AT};
}
DosCall read_call(uint16_t count) {
    return {0x3F00, HANDLE, count, BUFFER_AT};
}
DosCall write_call(uint16_t count) {
    return {0x4000, HANDLE, count, BUFFER_AT};
}
DosCall rewind_call() {
    return {0x4200, HANDLE, 0, 0};
}
DosCall close_call() {
    return {0x3E00, HANDLE};
}
DosCall delete_call() {
    return {0x4100, 0, 0, NAME_AT};
}
DosCall seek_to_end_call() {
    return {0x4202, HANDLE, 0, 0};
}
// 25h: the int 24h routine that answers Ignore.
DosCall ignoring_critical_errors() {
    return {0x2524, 0, 0, IGNORING_ROUTINE_AT};
}

// What a call returned.
struct CallResult {
    uint16_t ax;
    bool carry;
};

bool operator==(const CallResult& a, const CallResult& b) {
    return a.ax == b.ax && a.carry == b.carry;
}

void PrintTo(const CallResult& r, std::ostream* os) {
    *os << "AX " << hex(r.ax, 4) << (r.carry ? " with the carry set" : " with the carry clear");
}

constexpr uint16_t ACCESS_DENIED = 0x05, INVALID_ACCESS_CODE = 0x0C;

CallResult done(uint16_t ax) {
    return {ax, false};
}
CallResult failed(uint16_t code) {
    return {code, true};
}

// X.DAT on drive C holds "abcdef" unless a test says otherwise.
class DosCalls : public TinyProgram {
  protected:
    void start(MachineConfig config = {}) {
        machine_init(m, config);
        m.drive_c.files["X.DAT"] = {'a', 'b', 'c', 'd', 'e', 'f'};
    }
    void run_calls(const std::vector<DosCall>& calls) {
        ASSERT_TRUE(machine_load(m, calls_program(calls))) << m.failures.front();
        machine_run(m);
    }
    CallResult result(size_t call) const {
        const uint16_t at = static_cast<uint16_t>(RESULTS_AT + 6 * call);
        return {peek16(m, linear(PSP_SEGMENT, at)),
                (peek16(m, linear(PSP_SEGMENT, static_cast<uint16_t>(at + 4))) & CARRY) != 0};
    }
    uint16_t dx_of(size_t call) const {
        return peek16(m, linear(PSP_SEGMENT, static_cast<uint16_t>(RESULTS_AT + 6 * call + 2)));
    }
    std::string buffer() const {
        std::string s;
        for (uint16_t i = 0; i < 4; ++i)
            s += static_cast<char>(
                peek8(m, linear(PSP_SEGMENT, static_cast<uint16_t>(BUFFER_AT + i))));
        return s;
    }
    bool file_there() const { return m.drive_c.files.count("X.DAT") != 0; }
    // A new machine in place of the old one (not an assignment from a
    // temporary Machine, where GCC 12 warns of uninitialised strings).
    void renew() {
        machine_free(m);
        m.~Machine();
        new (&m) Machine();
    }
};

// A handle serves what its open asked for; the open's AL as its DOS reads it.
struct HandleCase {
    const char* name;
    DosVersion dos;
    std::vector<DosCall> calls;
    CallResult last; // of the last call
};

const HandleCase HANDLE_CASES[] = {
    {"WriteThroughAReadOnlyHandle",
     DosVersion::v3_30,
     {open_call(0), write_call(4)},
     failed(ACCESS_DENIED)},
    {"EmptyingWriteThroughAReadOnlyHandle",
     DosVersion::v3_30,
     {open_call(0), write_call(0)},
     failed(ACCESS_DENIED)},
    {"ReadThroughAWriteOnlyHandle",
     DosVersion::v3_30,
     {open_call(1), read_call(4)},
     failed(ACCESS_DENIED)},
    {"ReadThroughAReadOnlyHandle", DosVersion::v3_30, {open_call(0), read_call(4)}, done(4)},
    {"WriteThroughAWriteOnlyHandle", DosVersion::v2_10, {open_call(1), write_call(4)}, done(4)},
    {"ReadThroughAReadWriteHandle", DosVersion::v2_10, {open_call(2), read_call(4)}, done(4)},
    {"ACreatedFileIsReadAndWritten",
     DosVersion::v3_30,
     {create_call(), write_call(4), rewind_call(), read_call(4)},
     done(4)},
    {"ASharingModeAndNoInheritanceOnDos3", DosVersion::v3_30, {open_call(0xC2)}, done(5)},
    {"TheAccessModeBesideASharingMode",
     DosVersion::v3_30,
     {open_call(0x40), write_call(4)},
     failed(ACCESS_DENIED)},
    {"SharingMode5OnDos3", DosVersion::v3_30, {open_call(0x50)}, failed(INVALID_ACCESS_CODE)},
    {"AccessMode3OnDos3", DosVersion::v3_30, {open_call(0x43)}, failed(INVALID_ACCESS_CODE)},
    {"ASharingModeOnDos2", DosVersion::v2_10, {open_call(0x40)}, failed(INVALID_ACCESS_CODE)},
    {"TheInheritanceBitOnDos2", DosVersion::v2_10, {open_call(0x80)}, failed(INVALID_ACCESS_CODE)},
};

void PrintTo(const HandleCase& c, std::ostream* os) {
    *os << c.name;
}

class HandleAccess : public DosCalls, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(HandleAccess, ServesWhatTheOpenAskedFor) {
    const HandleCase& c = GetParam();
    MachineConfig config;
    config.dos = c.dos;
    start(config);
    run_calls(c.calls);
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(result(c.calls.size() - 1), c.last);
}

INSTANTIATE_TEST_SUITE_P(Table, HandleAccess, ::testing::ValuesIn(HANDLE_CASES),
                         [](const ::testing::TestParamInfo<HandleCase>& info) {
                             return std::string(info.param.name);
                         });

// The handle outlives the file's name: what it reads and writes goes to no
// file of the directory, which must not appear again.
TEST_F(DosCalls, AFileDeletedWhileOpenIsNotMadeAgainThroughItsHandle) {
    start();
    run_calls({open_call(READ_WRITE), delete_call(), read_call(4), write_call(4),
               seek_to_end_call(), close_call()});
    ASSERT_EQ(failure(), "");
    EXPECT_FALSE(result(1).carry) << "the delete";
    EXPECT_EQ(result(2), done(0)) << "the read of an empty file";
    EXPECT_EQ(result(3), done(4)) << "the write";
    EXPECT_FALSE(result(5).carry) << "the close";
    EXPECT_FALSE(file_there());
}

TEST_F(DosCalls, ConsoleOutputToARedirectedOutputWritesItsFile) {
    MachineConfig c;
    c.output_redirected = true;
    start(c);
    run_calls({{0x0200, 0, 0, 'X'}, {0x4400, 1}}); // 02h 'X'; IOCTL 4400h of handle 1
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(dx_of(1), 0x0002) << "a file on C, written";
    const std::vector<uint8_t>& out = m.drive_c.files[OUTPUT_FILE];
    EXPECT_EQ(std::string(out.begin(), out.end()), "X");
}

// The PC has no serial port or printer behind handles 3 and 4.
TEST_F(DosCalls, AuxAndPrnStopTheRun) {
    for (const uint8_t fn : {0x3F, 0x40}) {
        for (const uint16_t handle : {3, 4}) {
            const std::string call = "int 21h " + hex(fn, 2) + "h on handle " +
                                     std::to_string(handle) + " (AUX/PRN) at 0800:01";
            SCOPED_TRACE(call);
            start();
            run_calls({{static_cast<uint16_t>(fn << 8), handle, 1, BUFFER_AT}});
            EXPECT_NE(failure().find(call), std::string::npos) << failure();
            renew();
        }
    }
}

CriticalFault data_area_fault(uint8_t function, uint32_t at) {
    return CriticalFault{function, at, DiskArea::data, false, READ_FAULT};
}

// DOS goes on as if the sectors had been read: the count that the file
// allows and the position moved, the buffer as the program left it.
TEST_F(DosCalls, AnIgnoredReadLeavesTheBufferAsItWas) {
    MachineConfig c;
    c.dos = DosVersion::v2_10;
    start(c);
    m.drive_c.faults.critical = data_area_fault(0x3F, 2);
    run_calls({ignoring_critical_errors(), open_call(READ_ONLY), read_call(4), read_call(10),
               read_call(4)});
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(m.critical_answers, std::vector<uint8_t>{0});
    EXPECT_EQ(result(2), done(4)) << "the first read";
    EXPECT_EQ(result(3), done(2)) << "the ignored read, to the end of the file";
    EXPECT_EQ(buffer(), "abcd") << "what the first read put there";
    EXPECT_EQ(result(4), done(0)) << "the read after it, at the end";
}

// The other calls of files, answered Ignore to an error in the data area,
// end as done.
struct IgnoredCall {
    const char* name;
    uint8_t function; // meets the error
    std::vector<DosCall> calls;
    CallResult last; // of the last call
    bool file_after;
};

const IgnoredCall IGNORED_CALLS[] = {
    {"Create", 0x3C, {create_call()}, done(5), true},
    {"Open", 0x3D, {open_call(READ_ONLY)}, done(5), true},
    {"CloseThenAReadOfTheHandle",
     0x3E,
     {open_call(READ_ONLY), close_call(), read_call(1)},
     failed(0x06),
     true},
    {"DeleteThenAnOpen", 0x41, {delete_call(), open_call(READ_ONLY)}, failed(0x02), false},
};

void PrintTo(const IgnoredCall& c, std::ostream* os) {
    *os << c.name;
}

class IgnoredCalls : public DosCalls, public ::testing::WithParamInterface<IgnoredCall> {};

TEST_P(IgnoredCalls, EndAsDone) {
    const IgnoredCall& c = GetParam();
    MachineConfig config;
    config.dos = DosVersion::v2_10;
    start(config);
    m.drive_c.faults.critical = data_area_fault(c.function, 1);
    std::vector<DosCall> calls = {ignoring_critical_errors()};
    calls.insert(calls.end(), c.calls.begin(), c.calls.end());
    run_calls(calls);
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(m.critical_answers, std::vector<uint8_t>{0});
    EXPECT_EQ(result(calls.size() - 1), c.last);
    EXPECT_EQ(file_there(), c.file_after);
}

INSTANTIATE_TEST_SUITE_P(Table, IgnoredCalls, ::testing::ValuesIn(IGNORED_CALLS),
                         [](const ::testing::TestParamInfo<IgnoredCall>& info) {
                             return std::string(info.param.name);
                         });

// DOS lets the routine retry each error as often as it likes; the PC stops
// a routine that retries one error more than 5 times, as a hang.
TEST_F(DosCalls, RetriesAreCountedForEachError) {
    start();
    m.drive_a = floppy_360k();
    const CriticalFault four_attempts{0x36, 1, DiskArea::dos, false, DRIVE_NOT_READY, 4};
    m.drive_a.faults.critical = four_attempts;
    m.drive_c.faults.critical = four_attempts;
    run_calls({{0x2524, 0, 0, RETRYING_ROUTINE_AT}, {0x3600, 0, 0, 1}, {0x3600, 0, 0, 3}});
    ASSERT_EQ(failure(), "");
    EXPECT_EQ(m.critical_answers, std::vector<uint8_t>(8, 1)) << "four Retries for each drive";
    EXPECT_EQ(result(1).ax, m.drive_a.sectors_per_cluster) << "A's figures";
    EXPECT_EQ(result(2).ax, m.drive_c.sectors_per_cluster) << "C's figures";
}

TEST_F(DosCalls, ASixthRetryOfOneErrorStopsTheRun) {
    start();
    m.drive_c.faults.critical = CriticalFault{0x36, 1, DiskArea::dos, false, DRIVE_NOT_READY, 7};
    run_calls({{0x2524, 0, 0, RETRYING_ROUTINE_AT}, {0x3600, 0, 0, 3}});
    EXPECT_NE(failure().find("answered Retry more than 5 times to one error"), std::string::npos)
        << failure();
}

TEST(ElfSymbols, TheDosBuildsMapHasItsEntry) {
    const std::map<std::string, uint32_t> symbols = read_elf_symbols(dos_elf_path());
    ASSERT_FALSE(symbols.empty()) << "no symbols in " << dos_elf_path();
    EXPECT_TRUE(symbols.count("_start")) << dos_elf_path();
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
    std::printf("[ stack    ] lowest SP %04X:%04X at %s: %d bytes below the top %04X, %d "
                "above the bottom %04X (the timer takes %u); deepest write, the timer's "
                "handlers' included, %d bytes below the top; lowest SP at a service call "
                "%04X; %u timer interrupts\n",
                m.data_segment, m.lowest_sp, where(m.lowest_sp_at).c_str(),
                stack.top_offset - m.lowest_sp, stack.top_offset, m.lowest_sp - stack.bottom_offset,
                stack.bottom_offset, unsigned{m.config.timer_depth},
                static_cast<int>(stack.high - deepest), m.min_sp_at_calls, m.timer_interrupts);
    EXPECT_GT(m.timer_interrupts, 1000u);
    EXPECT_GT(deepest, stack.low) << "the stack reached the bottom of its range, "
                                  << hex(stack.bottom_offset, 4) << " (or below)";
    if (stack.has_bottom_symbol) {
        EXPECT_GT(m.min_sp_at_calls, stack.bottom_offset);
        EXPECT_GE(m.lowest_sp - m.config.timer_depth - stack.bottom_offset, STACK_ROOM)
            << "the stack's room below the deepest SP and the timer's bytes";
    }
}

TEST_F(DosPc, ACpuOnlyPassReportsTheCpuIndexOnDos2) {
    MachineConfig c;
    c.dos = DosVersion::v2_10;
    start(c);
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "\r"));
    m.script.push_back(when_waiting(CONFIRMATION_PART, "y", "confirmation"));
    m.script.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "q", "report"));
    run();
    expect_clean_end(0);
    EXPECT_TRUE(matches_golden(snapshot("confirmation"), cpu_only_confirmation()));
    expect_report(snapshot("report"), false, COLOUR_ATTRS);
    EXPECT_FALSE(m.test_file_seen);
    expect_exit_screen(m, COLOUR_ATTRS);
}

// Every clear of the screen blanks the whole width whatever the BIOS does
// with a column past the last: a BIOS that takes it as given shows the
// golden screens as the one that clips it does, on every introduction page,
// the drive question, the confirmation, the report and the way out.
class EveryBios : public DosPc, public ::testing::WithParamInterface<ScrollWindow> {};

TEST_P(EveryBios, BlanksTheWholeWidthAtEveryClear) {
    MachineConfig c;
    c.scroll_window = GetParam();
    start(c);
    m.script = {when_waiting(PAGE_PROMPT_PART, "x", "page 1")};
    for (int page = 2; page <= 5; ++page)
        m.script.push_back(when_waiting(PAGE_PROMPT_PART, "x", "page " + std::to_string(page)));
    m.script.push_back(when_waiting(NAME_PROMPT_PART, std::string(NAME) + "\r"));
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "\r", "drive question"));
    m.script.push_back(when_waiting(CONFIRMATION_PART, "y", "confirmation"));
    m.script.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "q", "report"));
    run();
    expect_clean_end(0);
    EXPECT_TRUE(
        matches_golden(snapshot("page 1"), first_page(banner_lines, version_text, COLOUR_ATTRS)));
    for (int page = 2; page <= 5; ++page) {
        const VideoModel v = snapshot("page " + std::to_string(page));
        for (int row = 0; row < SCREEN_ROWS; ++row)
            for (int col = 0; col < SCREEN_COLS; ++col)
                ASSERT_EQ(v.cells[row][col].attr, row < 6    ? COLOUR_ATTRS.banner_top
                                                  : row < 11 ? COLOUR_ATTRS.banner_lower
                                                             : COLOUR_ATTRS.text)
                    << "page " << page << ", row " << row << ", column " << col;
    }
    EXPECT_TRUE(matches_golden(snapshot("drive question"), drive_question()));
    EXPECT_TRUE(matches_golden(snapshot("confirmation"), cpu_only_confirmation()));
    expect_report(snapshot("report"), false, COLOUR_ATTRS);
    expect_exit_screen(m, COLOUR_ATTRS);
}

INSTANTIATE_TEST_SUITE_P(Scrolling, EveryBios,
                         ::testing::Values(ScrollWindow::clipped, ScrollWindow::as_given),
                         [](const ::testing::TestParamInfo<ScrollWindow>& info) {
                             return std::string(info.param == ScrollWindow::clipped
                                                    ? "clipping_the_window"
                                                    : "taking_the_columns_as_given");
                         });

TEST_F(DosPc, AMonochromeDisplayGetsTheMonochromeAttributes) {
    MachineConfig c;
    c.monochrome_display = true;
    start(c);
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "\r", "drive question"));
    m.script.push_back(when_waiting(CONFIRMATION_PART, "y"));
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
    m.script.push_back(
        KeyEvent{Trigger::waiting_with_text, DRIVE_PROMPT_PART, 0, {KEY_CTRL_C}, ""});
    run();
    expect_clean_end(2);
    expect_exit_screen(m, COLOUR_ATTRS);
}

TEST_F(DosPc, CtrlCDuringTheDiskTestsEndsWithCode1AndNoTestFile) {
    start();
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "c"));
    m.script.push_back(when_waiting(CONFIRMATION_PART, "y"));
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
        m = Machine();
        MachineConfig c;
        c.dos = dos;
        start(c);
        m.drive_c.faults.critical = CriticalFault{0x36, 1, DiskArea::fat, false, DRIVE_NOT_READY};
        m.script = to_drive_question();
        m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "c"));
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
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "d"));
    m.script.push_back(when_waiting("drive D has only", "x", "D"));
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "c", "asked again"));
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
    m.script = {when_waiting(PAGE_PROMPT_PART, "s"),
                KeyEvent{Trigger::waiting_with_text, NAME_PROMPT_PART, 0, {KEY_CTRL_C}, ""},
                when_waiting(NAME_PROMPT_PART, std::string(NAME) + "\r")};
    run();
    expect_clean_end(1);
    EXPECT_GE(m.dos_calls[0x0A], 2u) << "the line input was not started again";
    EXPECT_NE(m.error_out.find(TERMINATION), std::string::npos) << m.error_out;
    expect_exit_screen(m, COLOUR_ATTRS);
}

TEST_F(DosPc, CtrlCDuringTheCpuTestsEndsWithCode1BeforeAnyDiskTest) {
    start();
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "c"));
    m.script.push_back(when_waiting(CONFIRMATION_PART, "y"));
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
    // What the .EXE's header asks for (the PSP, the image, its BSS and
    // stack), and 4 KB to 8 KB more, to a 4 KB page.
    const std::vector<uint8_t> exe = file_bytes(dos_executable_path());
    ASSERT_GE(exe.size(), 12u);
    const auto word = [&](size_t at) { return static_cast<uint32_t>(exe[at] | exe[at + 1] << 8); };
    const uint32_t image = word(4) * 512 - word(8) * 16;
    const uint32_t needed = 0x100 + image + word(10) * 16;
    c.memory_top = static_cast<uint16_t>(PSP_SEGMENT + (needed + 0x1FFF) / 0x1000 * 0x100);
    start(c);
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "c"));
    m.script.push_back(when_waiting(CONFIRMATION_PART, "y"));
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
    const uint32_t loaded = 0x100 + static_cast<uint32_t>(file_bytes(dos_executable_path()).size());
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
     with([](DriveFaults& f) { f.critical = write_fault(5); }), 2,
     "Error writing sector 252 (32256/-1). Aborting.", true, "Kestobern (dw): Write fault\r\n"},
    {"WriteFaultIgnoredOnDos2", DosVersion::v2_10,
     with([](DriveFaults& f) { f.critical = write_fault(5); }), 2,
     "Error writing sector 252 (32256/-1). Aborting.", true, "Kestobern (dw): Write fault\r\n"},
    {"ReadFaultFailedOnDos3", DosVersion::v3_30,
     with([](DriveFaults& f) { f.critical = read_fault(3); }), 2,
     "Error reading sector 126 (32256/-1). Aborting.", true, "Kestobern (dr): Read fault\r\n"},
    {"ReadFaultIgnoredOnDos2", DosVersion::v2_10,
     with([](DriveFaults& f) { f.critical = read_fault(3); }), 2,
     "Error reading sector 126 (32256/-1). Aborting.", true, "Kestobern (dr): Read fault\r\n"},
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
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, "c"));
    m.script.push_back(when_waiting(CONFIRMATION_PART, "y"));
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

// --- The exit keeps its code ---------------------------------------------------------

// A way out of the program: the keys to it and the exit code it gives. Its
// last event is the start of the hint that quit_program prints: from there
// on nothing may change the code.
struct ExitPath {
    const char* name;
    std::deque<KeyEvent> (*keys)();
    int exit_code;
};

const KeyEvent HINT_BEGINS{Trigger::shows_text, "Use ``", 0, {}, ""};

std::deque<KeyEvent> quit_at_first_page() {
    return {when_waiting(PAGE_PROMPT_PART, "q"), HINT_BEGINS};
}

std::deque<KeyEvent> ctrl_c_at_drive_question() {
    std::deque<KeyEvent> s = to_drive_question();
    s.push_back(KeyEvent{Trigger::waiting_with_text, DRIVE_PROMPT_PART, 0, {KEY_CTRL_C}, ""});
    s.push_back(HINT_BEGINS);
    return s;
}

std::deque<KeyEvent> no_after_cpu_pass() {
    std::deque<KeyEvent> s = to_drive_question();
    s.push_back(when_waiting(DRIVE_PROMPT_PART, "\r"));
    s.push_back(when_waiting(CONFIRMATION_PART, "y"));
    s.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "n"));
    s.push_back(HINT_BEGINS);
    return s;
}

const ExitPath EXIT_PATHS[] = {
    {"QuitAtTheFirstPage", quit_at_first_page, 1},
    {"CtrlCAtTheDriveQuestion", ctrl_c_at_drive_question, 2},
    {"NoAfterACpuPass", no_after_cpu_pass, 0},
};

class ExitWithCtrlC : public DosPc {
  protected:
    // The DOS calls from the start of the hint to the end of the program.
    uint64_t calls_to_the_end(const ExitPath& path) {
        machine_free(m);
        m = Machine();
        start();
        m.script = path.keys();
        run();
        expect_clean_end(path.exit_code);
        return m.dos_call_count - m.dos_calls_at_last_event;
    }

    // The path again, with a Ctrl-C typed at the entry of the call that
    // follows the first calls after the hint's start.
    void run_with_ctrl_c_after(const ExitPath& path, uint64_t calls) {
        machine_free(m);
        m = Machine();
        start();
        m.script = path.keys();
        m.script.push_back(
            KeyEvent{Trigger::dos_calls, "", static_cast<uint32_t>(calls), {KEY_CTRL_C}, ""});
        run();
        SCOPED_TRACE("Ctrl-C at DOS call " + std::to_string(calls + 1) + " of the hint and exit");
        expect_clean_end(path.exit_code);
    }
};

// DOS looks for a Ctrl-C at every call above 0Ch (BREAK is ON): at each of
// them from the hint to the end the Ctrl-C must still reach the program's
// own int 23h routine, not the shell's.
TEST_F(ExitWithCtrlC, AtAnyDosCallOfTheQuickExitsTheCodeStays) {
    for (const ExitPath& path : {EXIT_PATHS[0], EXIT_PATHS[1]}) {
        SCOPED_TRACE(path.name);
        const uint64_t calls = calls_to_the_end(path);
        ASSERT_GT(calls, 10u);
        for (uint64_t k = 0; k < calls; ++k) run_with_ctrl_c_after(path, k);
    }
}

// After a pass the run is long: the Ctrl-C comes at each of the last calls.
class ExitAfterAPass : public ExitWithCtrlC, public ::testing::WithParamInterface<int> {};

TEST_P(ExitAfterAPass, ACtrlCAtOneOfTheLastDosCallsKeepsCode0) {
    const uint64_t calls = calls_to_the_end(EXIT_PATHS[2]);
    ASSERT_GT(calls, static_cast<uint64_t>(GetParam()));
    run_with_ctrl_c_after(EXIT_PATHS[2], calls - GetParam());
}

INSTANTIATE_TEST_SUITE_P(CallsBeforeTheEnd, ExitAfterAPass, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Call" + std::to_string(info.param) + "FromTheEnd";
                         });

// --- Critical errors in every area ----------------------------------------------------

// A critical error that the drive question or a disk pass meets, and how the
// program must end: its code and the lines on the error stream; the test
// file gone, unless the drive is left without its disk.
struct CriticalError {
    const char* name;
    char drive;
    CriticalFault fault;
    int exit_code;
    std::vector<std::string> messages;
    bool disk_taken_out = false;
};

constexpr CriticalFault fault_at(uint8_t function, uint32_t at, DiskArea area, bool write,
                                 uint8_t error, uint32_t times = 1) {
    return CriticalFault{function, at, area, write, error, times};
}

const CriticalError CRITICAL_ERRORS[] = {
    {"FreeSpaceInTheDosArea", 'C', fault_at(0x36, 1, DiskArea::dos, false, DRIVE_NOT_READY), 1, {}},
    {"EmptyFloppyDrive", 'A', CriticalFault{}, 1, {}},
    {"OpenInTheDirectory",
     'C',
     fault_at(0x3D, 1, DiskArea::directory, false, SECTOR_NOT_FOUND),
     0,
     {}},
    {"CreateInTheDirectory",
     'C',
     fault_at(0x3C, 1, DiskArea::directory, true, SECTOR_NOT_FOUND),
     1,
     {"Kestobern (d_create): Sector not found\r\n",
      "Unable to create file \"C:$DEMO$$$.$$$\". Aborting."}},
    {"CreateInTheDosArea",
     'C',
     fault_at(0x3C, 1, DiskArea::dos, false, DRIVE_NOT_READY),
     1,
     {"Kestobern (d_create): Drive not ready\r\n"}},
    {"WriteInTheFat",
     'C',
     fault_at(0x40, 3, DiskArea::fat, false, SECTOR_NOT_FOUND),
     2,
     {"Kestobern (dw): Sector not found\r\n", "Error writing sector 126 (32256/-1). Aborting."}},
    {"ReadInTheFat",
     'C',
     fault_at(0x3F, 2, DiskArea::fat, false, SECTOR_NOT_FOUND),
     2,
     {"Kestobern (dr): Sector not found\r\n", "Error reading sector 63 (32256/-1). Aborting."}},
    {"CloseInTheDirectory",
     'C',
     fault_at(0x3E, 1, DiskArea::directory, true, SECTOR_NOT_FOUND),
     0,
     {}},
    {"DeleteInTheDirectory",
     'C',
     fault_at(0x41, 1, DiskArea::directory, true, SECTOR_NOT_FOUND),
     0,
     {}},
    {"DeleteInTheDirectoryDiskTakenOut",
     'C',
     fault_at(0x41, 1, DiskArea::directory, true, DRIVE_NOT_READY, 0),
     2,
     {"\r\n\r\n\r\nKestobern (delete): Drive not ready\r\n"
      "Unable to delete file \"C:$DEMO$$$.$$$\". Aborting.\r\n"},
     true},
    {"WriteDiskTakenOut",
     'C',
     fault_at(0x40, 10, DiskArea::data, true, DRIVE_NOT_READY, 0),
     2,
     {"Kestobern (dw): Drive not ready\r\n", "Error writing sector 567 (32256/-1). Aborting."},
     true},
};

void PrintTo(const CriticalError& e, std::ostream* os) {
    *os << e.name;
}

class CriticalErrors : public DosPc,
                       public ::testing::WithParamInterface<std::tuple<CriticalError, DosVersion>> {
};

TEST_P(CriticalErrors, EndAsTheFailureTableSaysWithNoTestFileLeftBehindByCode0) {
    const auto& [e, dos] = GetParam();
    MachineConfig c;
    c.dos = dos;
    start(c);
    drive_for(e.drive).faults.critical = e.fault;
    m.script = to_drive_question();
    m.script.push_back(when_waiting(DRIVE_PROMPT_PART, std::string(1, e.drive)));
    const std::string shortage = std::string("drive ") + e.drive + " has only";
    const bool at_drive_question = e.fault.function == 0x36 || e.drive != 'C';
    if (at_drive_question) {
        m.script.push_back(when_waiting(shortage, "q", "shortage"));
    } else {
        m.script.push_back(when_waiting(CONFIRMATION_PART, "y"));
        if (e.exit_code == 0)
            m.script.push_back(when_waiting("run the benchmark again? (Y,N,Q):", "n"));
    }
    run();
    expect_clean_end(e.exit_code);
    EXPECT_GE(m.critical_errors, 1u) << "the fault was never met";
    if (at_drive_question) {
        EXPECT_TRUE(matches_golden(snapshot("shortage"), shortage_message(e.drive, 0)));
    }
    for (const std::string& line : e.messages)
        EXPECT_NE(m.error_out.find(line), std::string::npos)
            << "expected \"" << line << "\" on the error stream, which holds: " << m.error_out;
    if (!e.disk_taken_out) {
        EXPECT_FALSE(test_file_left()) << "the test file is left";
    }
    EXPECT_FALSE(m.exit_code == 0 && test_file_left()) << "the test file is left with code 0";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CriticalErrors,
    ::testing::Combine(::testing::ValuesIn(CRITICAL_ERRORS),
                       ::testing::Values(DosVersion::v2_10, DosVersion::v3_30)),
    [](const ::testing::TestParamInfo<std::tuple<CriticalError, DosVersion>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == DosVersion::v2_10 ? "OnDos2" : "OnDos3");
    });

// --- Redirected input and output ------------------------------------------------------

// QUORVALE < KEYS.TXT: each byte of the file is a key, CR (or CR LF) Enter.
TEST_F(DosPc, KeysFromAFileRunADiskPass) {
    MachineConfig c;
    c.input_redirected = true;
    c.input_text = std::string("s") + NAME + "\r\ncyn";
    start(c);
    m.script = {KeyEvent{Trigger::shows_text, DISK_TESTS_RUNNING, 0, {}, "running"},
                KeyEvent{Trigger::shows_text, RUN_AGAIN, 0, {}, "report"}};
    run();
    expect_clean_end(0);
    expect_disk_running_screen(snapshot("running"));
    expect_report(snapshot("report"), true, COLOUR_ATTRS);
    EXPECT_TRUE(m.test_file_seen);
    EXPECT_FALSE(test_file_left());
    EXPECT_EQ(m.error_out, "");
    expect_exit_screen(m, COLOUR_ATTRS);
}

// The end of the file is the end of the input, as the terminal build has
// it: a break, seen at the next poll.
struct EndOfKeys {
    const char* name;
    const char* keys;
    int exit_code;
};

const EndOfKeys ENDS_OF_KEYS[] = {
    {"AtTheFirstPage", "", 2},
    {"InTheName", "s", 1},
    {"AtTheDriveQuestion", "sUnicorn PC\r", 2},
    {"DuringAPass", "sUnicorn PC\rcy", 1},
};

void PrintTo(const EndOfKeys& e, std::ostream* os) {
    *os << e.name;
}

class EndOfTheKeys : public DosPc, public ::testing::WithParamInterface<EndOfKeys> {};

TEST_P(EndOfTheKeys, EndsTheProgramAsABreakWould) {
    MachineConfig c;
    c.input_redirected = true;
    c.input_text = GetParam().keys;
    start(c);
    run();
    expect_clean_end(GetParam().exit_code);
    EXPECT_NE(m.error_out.find(TERMINATION), std::string::npos) << m.error_out;
    EXPECT_FALSE(test_file_left());
    expect_exit_screen(m, COLOUR_ATTRS);
}

INSTANTIATE_TEST_SUITE_P(Table, EndOfTheKeys, ::testing::ValuesIn(ENDS_OF_KEYS),
                         [](const ::testing::TestParamInfo<EndOfKeys>& info) {
                             return std::string(info.param.name);
                         });

// The final screen as plain text: each row without its trailing blanks,
// the blank rows at the end left out, CR LF after each.
std::string screen_as_text(const VideoModel& v) {
    std::vector<std::string> rows;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        std::string text = row_text(v, row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string all;
    for (const std::string& row : rows) all += row + "\r\n";
    return all;
}

// QUORVALE > OUT.TXT: the screen is drawn whole, and the file receives the
// final screen as text.
TEST_F(DosPc, OutputToAFileLeavesTheScreenWholeAndTheFinalScreenInTheFile) {
    MachineConfig c;
    c.output_redirected = true;
    start(c);
    m.script = disk_pass_script();
    run();
    expect_clean_end(0);
    EXPECT_TRUE(matches_golden(snapshot("drive question"), drive_question()));
    EXPECT_TRUE(matches_golden(snapshot("confirmation"), disk_confirmation('C')));
    expect_disk_running_screen(snapshot("running"));
    expect_report(snapshot("report"), true, COLOUR_ATTRS);
    EXPECT_FALSE(test_file_left());
    expect_exit_screen(m, COLOUR_ATTRS);
    const std::vector<uint8_t>& out = m.drive_c.files[OUTPUT_FILE];
    EXPECT_EQ(std::string(out.begin(), out.end()), screen_as_text(screen_of(m)));
}

// --- DOS 1.x --------------------------------------------------------------------------

TEST_F(DosPc, Dos1GetsAMessageAndTheProgramEnds) {
    MachineConfig c;
    c.dos = DosVersion::v1_10;
    start(c);
    run();
    expect_clean_end(0);
    const std::string message = "Quorvalen needs DOS 2.0 or later.";
    EXPECT_EQ(row_text(screen_of(m), 0), message + std::string(80 - message.size(), ' '));
    for (const auto& [fn, count] : m.dos_calls)
        EXPECT_TRUE(fn <= 0x2E || fn == 0x30) << "function " << hex(fn, 2) << "h";
}

} // namespace
