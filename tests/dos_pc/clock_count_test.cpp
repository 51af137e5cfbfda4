// The clock count of the DOS build's CPU tests (program_clocks.h: the
// CPU-only pass on the PC of our own, each instruction's clocks from Intel's
// tables): on the IBM PC AT Model 99, the reference machine, each test as
// its driver runs it takes its reference time within 10 %, so that the
// machine's CPU index reads 1.0. The count is the same on every run; no
// time is taken on the host. QUORVALEN_DOS_EXECUTABLE and QUORVALEN_DOS_ELF
// name another build.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "cpu/cpu_test_symbols.h"
#include "cpu_watch.h"
#include "dos_build.h"
#include "program_clocks.h"
#include "x86/elf_code.h"

namespace {

constexpr double TOLERANCE = 0.10;

const ProgramClocks& counted() {
    static const ProgramClocks p = [] {
        std::ifstream in(dos_executable_path(), std::ios::binary);
        const std::vector<uint8_t> image(std::istreambuf_iterator<char>(in), {});
        return count_program(image, read_elf_symbols(dos_elf_path()), Pass::cpu_only);
    }();
    return p;
}

class ReferenceMachine : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceMachine, TakesTheReferenceTimeWithinATenth) {
    const ProgramClocks& p = counted();
    ASSERT_EQ(p.missing, "");
    const int test = GetParam();
    const double ms = clocks_to_ms(p.cpu_test[test][static_cast<int>(PcModel::at_model_99)],
                                   PcModel::at_model_99);
    EXPECT_NEAR(ms / CPU_TEST_REFERENCE_MS[test], 1.0, TOLERANCE)
        << CPU_TEST_NAMES[test] << ": " << ms << " ms by the count, " << CPU_TEST_REFERENCE_MS[test]
        << " ms on the reference machine";
}

TEST(ProgramClocks, AMissingSymbolIsNamed) {
    std::ifstream in(dos_executable_path(), std::ios::binary);
    const std::vector<uint8_t> image(std::istreambuf_iterator<char>(in), {});
    std::map<std::string, uint32_t> symbols = read_elf_symbols(dos_elf_path());
    ASSERT_EQ(symbols.erase(CPU_TEST_SYMBOLS[1].kernel), 1u);
    EXPECT_EQ(count_program(image, symbols, Pass::cpu_only).missing,
              std::string("no symbol ") + CPU_TEST_SYMBOLS[1].kernel);
}

TEST(AtMost, EachShareLeavesTheProgramTheRestOfTheTime) {
    EXPECT_DOUBLE_EQ(at_most_ms(1000, 0, 0), 1000);
    EXPECT_DOUBLE_EQ(at_most_ms(1000, 0, 0.5), 2000) << "the timer takes half of every second";
    EXPECT_DOUBLE_EQ(at_most_ms(1000, 0.5, 0), 2000) << "refresh holds the bus half the time";
    EXPECT_DOUBLE_EQ(at_most_ms(900, 0.25, 0.2), 1500);
}

INSTANTIATE_TEST_SUITE_P(CpuTests, ReferenceMachine, ::testing::Range(0, CPU_TESTS),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = CPU_TEST_NAMES[info.param];
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

} // namespace
