// The trace of the PC's calls by area (trace.h): a small .COM that calls
// every area once or more, traced one area at a time, shows the calls of
// that area with their registers and nothing of the others; and the names
// that QUORVALEN_DOS_PC_TRACE takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine.h"

namespace {

// Sets int 24h to a routine that answers Retry, writes "A" through int
// 10h, asks int 16h for a key, creates X.DAT (a critical error is armed on
// the create), spins through two ticks of the clock and exits, leaving X.DAT
// open for the exit to close.
const std::vector<uint8_t> EVERY_AREA = {
    0xB8, 0x24, 0x25,                   // 0100 mov ax, 2524h
    0xBA, 0x24, 0x01,                   // 0103 mov dx, offset handler
    0xCD, 0x21,                         // 0106 int 21h
    0xB8, 0x41, 0x0E,                   // 0108 mov ax, 0E41h
    0xCD, 0x10,                         // 010B int 10h
    0xB4, 0x01,                         // 010D mov ah, 01h
    0xCD, 0x16,                         // 010F int 16h
    0xB4, 0x3C,                         // 0111 mov ah, 3Ch
    0x31, 0xC9,                         // 0113 xor cx, cx
    0xBA, 0x27, 0x01,                   // 0115 mov dx, offset name
    0xCD, 0x21,                         // 0118 int 21h
    0xB9, 0xFF, 0xFF,                   // 011A mov cx, FFFFh
    0xE2, 0xFE,                         // 011D loop $
    0xB8, 0x00, 0x4C,                   // 011F mov ax, 4C00h
    0xCD, 0x21,                         // 0122 int 21h
    0xB0, 0x01,                         // 0124 handler: mov al, 1
    0xCF,                               // 0126 iret
    0x58, 0x2E, 0x44, 0x41, 0x54, 0x00, // 0127 name: "X.DAT"
};

struct AreaCase {
    const char* name;
    std::optional<TraceArea> area;  // none: nothing traced
    std::vector<std::string> lines; // each the start of a line the trace must hold
};

const AreaCase AREAS[] = {
    {"bios",
     TraceArea::bios,
     {"bios: int 10h 0Eh teletype output | CS:IP=0800:010B AX=0E41",
      "bios: int 10h 0Eh teletype output returns | CS:IP=0800:010D",
      "bios: int 16h 01h key status | CS:IP=0800:010F AX=0141"}},
    {"dos",
     TraceArea::dos,
     {"dos: int 21h 25h set interrupt vector | CS:IP=0800:0106 AX=2524 BX=0000 CX=0000 DX=0124",
      "dos: int 21h 3Ch create | CS:IP=0800:0118 AX=3C41 BX=0000 CX=0000 DX=0127",
      "dos: int 21h 4Ch exit | CS:IP=0800:0122 AX=4C00"}},
    {"drive",
     TraceArea::drive,
     {"drive: C: 3Ch create, critical error 08h in the directory | CS:IP=0800:0118 AX=3C41",
      "drive: C: 3Ch create again | CS:IP=0800:0118", "drive: C: 3Eh close | CS:IP=0800:0122"}},
    {"timer", TraceArea::timer, {"timer: interrupt 1 at tick ", "timer: interrupt 2 at tick "}},
    {"guest",
     TraceArea::guest,
     // AH: a write in the directory, Fail, Retry and Ignore offered; AL: drive C.
     {"guest: int 24h routine for the call at 0800:0118 | CS:IP=0800:0124 AX=3D02 BX=0000 "
      "CX=0000 DX=0127 SI=0020 DI=0008",
      "guest: int 24h routine answered 1 | CS:IP=0060:",
      "guest: the call at 0800:0118 returns | CS:IP=0800:011A AX=0005"}},
    {"none", std::nullopt, {}},
};

void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> lines_of(std::FILE* f) {
    std::rewind(f);
    std::vector<std::string> lines;
    std::string line;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

class TracedArea : public ::testing::TestWithParam<AreaCase> {
  protected:
    void TearDown() override {
        machine_free(m);
        if (out) std::fclose(out);
    }
    Machine m;
    std::FILE* out = nullptr;
};

TEST_P(TracedArea, ShowsItsCallsAndNothingOfTheOthers) {
    const AreaCase& c = GetParam();
    out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    MachineConfig config;
    config.trace = c.area ? trace_bit(*c.area) : 0;
    config.trace_out = out;
    machine_init(m, config);
    m.drive_c.faults.critical = CriticalFault{0x3C, 1, DiskArea::directory, true, SECTOR_NOT_FOUND};
    ASSERT_TRUE(machine_load(m, EVERY_AREA));
    machine_run(m);
    ASSERT_TRUE(m.failures.empty()) << m.failures.front();
    ASSERT_EQ(m.exit_code, 0);

    const std::vector<std::string> lines = lines_of(out);
    std::ostringstream trace;
    for (const std::string& line : lines) trace << line << '\n';
    const std::string prefix = std::string(c.name) + ": ";
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << "a line of another area:\n" << line;
    for (const std::string& expected : c.lines) {
        bool found = false;
        for (const std::string& line : lines) found = found || line.rfind(expected, 0) == 0;
        EXPECT_TRUE(found) << "no line starts with\n"
                           << expected << "\nin the trace:\n"
                           << trace.str();
    }
    if (!c.area) {
        EXPECT_TRUE(lines.empty()) << trace.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Areas, TracedArea, ::testing::ValuesIn(AREAS),
                         [](const ::testing::TestParamInfo<AreaCase>& info) {
                             return std::string(info.param.name);
                         });

struct NamesCase {
    const char* names;
    bool valid;
    TraceAreas areas;
    const char* unknown;
};

constexpr TraceAreas ALL = trace_bit(TraceArea::bios) | trace_bit(TraceArea::dos) |
                           trace_bit(TraceArea::drive) | trace_bit(TraceArea::timer) |
                           trace_bit(TraceArea::guest);

const NamesCase NAMES[] = {
    {"", true, 0, ""},
    {"dos", true, trace_bit(TraceArea::dos), ""},
    {"bios,drive", true, trace_bit(TraceArea::bios) | trace_bit(TraceArea::drive), ""},
    {"timer,,guest", true, trace_bit(TraceArea::timer) | trace_bit(TraceArea::guest), ""},
    {"all", true, ALL, ""},
    {"dos,dso", false, 0, "dso"},
    {"DOS", false, 0, "DOS"},
};

TEST(TraceNames, EachNameGivesItsArea) {
    for (const NamesCase& c : NAMES) {
        TraceAreas areas = 0xFF;
        std::string unknown;
        EXPECT_EQ(parse_trace_areas(c.names, areas, unknown), c.valid) << c.names;
        if (c.valid) {
            EXPECT_EQ(areas, c.areas) << c.names;
        }
        EXPECT_EQ(unknown, c.unknown) << c.names;
    }
}

// The variable as the developer sets it, for the configurations that name
// no areas of their own; a name that is none traces nothing.
TEST(TraceNames, TheEnvironmentGivesTheDefault) {
    const char* before = std::getenv("QUORVALEN_DOS_PC_TRACE");
    const std::string saved = before ? before : "";
    setenv("QUORVALEN_DOS_PC_TRACE", "timer,dos", 1);
    EXPECT_EQ(MachineConfig{}.trace, trace_bit(TraceArea::timer) | trace_bit(TraceArea::dos));
    setenv("QUORVALEN_DOS_PC_TRACE", "timers", 1);
    EXPECT_EQ(MachineConfig{}.trace, 0);
    unsetenv("QUORVALEN_DOS_PC_TRACE");
    EXPECT_EQ(MachineConfig{}.trace, 0);
    if (before) setenv("QUORVALEN_DOS_PC_TRACE", saved.c_str(), 1);
}

} // namespace
