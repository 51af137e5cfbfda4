/*
 * Checks the final report: where the machine under test lands among five reference machines, how
 * its row is formatted and coloured, and how the speed bar is drawn. Report tests set the
 * program's global results, print, and read characters and attributes back from the fake screen.
 * The global reference_table ties them together: rows 0 to 4 are the reference machines, row 5
 * takes the machine under test and row 6 is the fallback. The table's stored figures and build_bar
 * are also tested directly, without printing a report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/screen.h"
#include "control/program.h"
#include "control/prompts.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "disk/disk_benchmark.h"
#include "fake_session.h"
#include "golden_screens.h"
#include "test_helpers.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The cast is needed because the string constructor takes an unsigned count; n must not be
// negative.
std::string rep(int n, char c) {
    return std::string(static_cast<size_t>(n), c);
}

// The session starts each test from a fresh program's table and results.
class Report : public ::testing::Test {
  protected:
    void SetUp() override {
        init_screen();
        clear_screen();
    }

    // A space as mode selects the layout without disk columns, a drive letter the one with them.
    // All inputs are globals, so they must be set before print_report is called.
    void report(char mode, const char* name, double cpu, double sequential, double random) {
        test_file_path[0] = mode;
        std::strcpy(system_name, name);
        cpu_index = cpu;
        sequential_index = sequential;
        random_index = random;
        print_report();
    }

    // The name column of a table line, without its padding.
    std::string name_on(int row) {
        std::string text = s.fake.row_text(row).substr(0, 26);
        return text.substr(text.find_first_not_of(' '));
    }

    FakeSession s;
};

TEST_F(Report, CpuOnlyLayout) {
    report(' ', "Box", 2.5, 9.9, 8.8); // disk figures of an earlier pass stay unseen
    GoldenScreen g =
        cpu_only_report("                       Box   2.5  >############|<============", 3);
    EXPECT_TRUE(matches_golden(s.fake.video(), g));
    EXPECT_EQ(s.fake.video().cursor_row, 19);
    EXPECT_EQ(s.fake.video().cursor_col, 0);
    // Comparing character pointers with EXPECT_EQ compares addresses, so the row must point at
    // system_name itself and not at a copy.
    EXPECT_EQ(reference_table[5].name, system_name);
    // The disk figure is stored in the table even though this layout does not show it.
    EXPECT_EQ(reference_table[5].sequential, 9.9);
}

TEST_F(Report, DiskLayout) {
    report('C', "", 4.0, 2.34, 0.96);
    GoldenScreen g = disk_report(
        "             [This System]   4.0  >####################<=====    2.3     1.0", 5);
    EXPECT_TRUE(matches_golden(s.fake.video(), g));
    // One row lower than in the layout without disk columns, whose table also starts one row
    // higher.
    EXPECT_EQ(s.fake.video().cursor_row, 20);
    EXPECT_EQ(s.fake.video().cursor_col, 0);
}

TEST_F(Report, MonochromeHighlight) {
    // The second session is created while the fixture's own still exists, and the screen is
    // initialised again so that it adapts to the monochrome adapter. Checks from here on must read
    // mono, not s.
    FakeSession mono(true);
    init_screen();
    clear_screen();
    report(' ', "Box", 2.5, 0.0, 0.0);
    EXPECT_TRUE(matches_golden(
        mono.fake.video(),
        cpu_only_report("                       Box   2.5  >############|<============", 3,
                        MONOCHROME_ATTRS)));
    EXPECT_EQ(mono.fake.attr_at(16, 0), 0x0F);
    // The highlighted line has 26 name columns, 6 for the index, 2 blanks and 27 bar cells, 61 in
    // all. Column 60 is therefore the last bright one and column 61 is normal again.
    EXPECT_EQ(mono.fake.attr_at(16, 60), 0x0F);
    EXPECT_EQ(mono.fake.attr_at(16, 61), 0x07);
    EXPECT_EQ(mono.fake.attr_at(15, 0), 0x07);
    EXPECT_EQ(mono.fake.attr_at(12, 20), 0x07);
}

struct RankCase {
    const char* name;
    double cpu;
    int position; // display line of the machine under test, 0 at the top
};

void PrintTo(const RankCase& c, std::ostream* os) {
    *os << c.name;
}

class Ranking : public Report, public ::testing::WithParamInterface<RankCase> {};

// The machine under test goes directly below the last reference machine that
// is strictly slower; the reference machines keep their order around it.
TEST_P(Ranking, PlacesTheMachineByExactComparison) {
    const RankCase& c = GetParam();
    report(' ', "Box", c.cpu, 0.0, 0.0);
    EXPECT_EQ(reference_table[5].rank, c.position);
    const char* references[] = {"IBM PC AT Model 99  (6/1)", "IBM PC AT Model 339  (8/1)",
                                "IBM PS/2 60-041 (10/0)", "IBM PS/2 80-071 (16/1)",
                                "Compaq 386 (16/0)"};
    // Advances only on lines that do not belong to the machine under test, so the five references
    // must appear complete and in order around it.
    int next_reference = 0;
    for (int line = 0; line < 6; ++line) {
        int row = 13 + line;
        if (line == c.position) {
            EXPECT_EQ(name_on(row), "Box");
            EXPECT_EQ(s.fake.attr_at(row, 0), 0x1E);
        } else {
            EXPECT_EQ(name_on(row), references[next_reference++]) << "line " << line;
            EXPECT_EQ(s.fake.attr_at(row, 0), 0x17) << "line " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Report, Ranking,
    ::testing::Values(RankCase{"equal_to_the_slowest_is_on_top", 1.0, 0},
                      RankCase{"slower_than_all", 0.5, 0}, RankCase{"negative_is_on_top", -0.2, 0},
                      RankCase{"just_above_the_slowest", 1.0000000000000002, 1},
                      RankCase{"equal_to_the_stored_second", 1.3699999999999999, 1},
                      RankCase{"nearest_double_of_the_second", 1.37, 2},
                      RankCase{"between", 2.5, 3},
                      RankCase{"equal_to_the_stored_fifth", 3.4659999999999997, 4},
                      RankCase{"nearest_double_of_the_fifth", 3.466, 5},
                      RankCase{"faster_than_all", 4.0, 5}, RankCase{"infinite_is_last", INF, 5}),
    readable_name<RankCase>);

struct RowCase {
    const char* name;
    char mode;
    const char* system;
    double cpu, sequential, random;
    int position;
    const char* line; // as shown, bar glyphs as stand-ins
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class MachineRow : public Report, public ::testing::WithParamInterface<RowCase> {};

TEST_P(MachineRow, IsFormattedInItsColumns) {
    const RowCase& c = GetParam();
    report(c.mode, c.system, c.cpu, c.sequential, c.random);
    // The first table line is row 13 without disk columns and row 14 with them.
    int row = 12 + (c.mode == ' ' ? 1 : 2) + c.position;
    std::string line = cp437(c.line);
    EXPECT_EQ(s.fake.row_text(row), line + rep(80 - static_cast<int>(line.size()), ' '));
    // The highlight must end exactly with the text, not at the edge of the screen, so its width
    // follows the length of the line.
    for (int col = 0; col < 80; ++col)
        EXPECT_EQ(s.fake.attr_at(row, col), col < static_cast<int>(line.size()) ? 0x1E : 0x17)
            << "col " << col;
}

// In the last case 12345.6 needs seven characters in a six-character field. Nothing is cut off;
// the bar moves one column to the right and the highlight grows with it.
INSTANTIATE_TEST_SUITE_P(
    Report, MachineRow,
    ::testing::Values(
        RowCase{"infinite_in_all_three_columns", 'C', "", INF, INF, INF, 5,
                "             [This System]   Inf  >##########################    Inf     Inf"},
        RowCase{"infinite_cpu_only", ' ', "", INF, 0.0, 0.0, 5,
                "             [This System]   Inf  >##########################"},
        RowCase{"negative_with_its_minus", 'C', "Box", -0.2, -1.5, -0.04, 0,
                "                       Box  -0.2  >|<========================   -1.5    -0.0"},
        RowCase{"name_of_26_fills_its_column", 'C', "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2.0, 1.0, 1.0, 3,
                "ABCDEFGHIJKLMNOPQRSTUVWXYZ   2.0  >##########<===============    1.0     1.0"},
        RowCase{"wide_index_widens_the_line", ' ', "Box", 12345.6, 0.0, 0.0, 5,
                "                       Box12345.6  >##########################"}),
    readable_name<RowCase>);

TEST_F(Report, APositionNoRowClaimsShowsTheFallbackRow) {
    reference_table[1].cpu = 0.5; // out of order: two rows claim line 1, none line 0
    report(' ', "Box", 0.7, 0.0, 0.0);
    EXPECT_EQ(s.fake.row_text(13),
              "            Program Error!   0.0" + rep(48, ' ')); // an empty bar
    EXPECT_EQ(s.fake.attr_at(13, 0), 0x17);
    EXPECT_EQ(name_on(14), "IBM PC AT Model 99  (6/1)");
    EXPECT_EQ(name_on(15), "Box");
    EXPECT_EQ(name_on(16), "IBM PS/2 60-041 (10/0)");
    EXPECT_EQ(reference_table[6].rank, 6);
}

TEST(ReferenceTable, HoldsTheLargestDoubleNotAboveEachDecimal) {
    struct Figure {
        double stored, decimal;
        // True where the double nearest to the decimal lies above it, so that the stored value
        // must be one step lower.
        bool below_nearest;
    };
    const Figure figures[] = {
        {reference_table[0].cpu, 1.0, false},         {reference_table[0].sequential, 1.0, false},
        {reference_table[0].random, 1.0, false},      {reference_table[1].cpu, 1.37, true},
        {reference_table[1].sequential, 1.17, false}, {reference_table[1].random, 1.4, false},
        {reference_table[2].cpu, 1.718, false},       {reference_table[2].sequential, 2.016, true},
        {reference_table[2].random, 1.667, true},     {reference_table[3].cpu, 3.2, true},
        {reference_table[3].sequential, 3.51, false}, {reference_table[3].random, 2.58, true},
        {reference_table[4].cpu, 3.466, true},        {reference_table[4].sequential, 1.4, false},
        {reference_table[4].random, 2.84, false},
    };
    for (const Figure& f : figures) {
        // nextafter towards zero gives the adjacent smaller double; for 3.2 that is
        // 3.1999999999999997. The comparison is exact because ranking depends on the last bit.
        double expected = f.below_nearest ? std::nextafter(f.decimal, 0.0) : f.decimal;
        EXPECT_EQ(f.stored, expected) << f.decimal;
    }
    EXPECT_EQ(reference_table[3].cpu, 3.1999999999999997);
    const char* names[] = {"IBM PC AT Model 99  (6/1)", "IBM PC AT Model 339  (8/1)",
                           "IBM PS/2 60-041 (10/0)",    "IBM PS/2 80-071 (16/1)",
                           "Compaq 386 (16/0)",         "Program Error!"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(reference_table[i].name, names[i]);
    EXPECT_STREQ(reference_table[6].name, names[5]);
    EXPECT_EQ(reference_table[6].rank, 6);
    EXPECT_EQ(reference_table[6].cpu, 0.0);
}

struct BarCase {
    const char* name;
    double cpu;
    bool this_system;
    std::string cells; // bar glyphs as stand-ins
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.name;
}

class BuildBar : public ::testing::TestWithParam<BarCase> {};

// One full block stands for two tenths: 1.0 gives five blocks, and 1.718 counts as 17 tenths,
// eight blocks and a half one. Only the row of this system gets the > and < marks and the =
// filler. At 5.0 the < takes the last cell, at 5.1 the half block does, and from there larger
// values fill up to 26 blocks. NaN draws the same bar as zero.
TEST_P(BuildBar, DrawsExactly27Cells) {
    const BarCase& c = GetParam();
    ASSERT_EQ(c.cells.size(), 27u) << "the case itself";
    // Room for the cells, the terminating zero and eight guard bytes. Filling everything with G
    // beforehand exposes both a missing terminator and a write past the end.
    char bar[BAR_CELLS + 1 + 8];
    std::memset(bar, 'G', sizeof bar);
    build_bar(c.cpu, c.this_system, bar);
    EXPECT_EQ(std::string(bar), cp437(c.cells));
    EXPECT_EQ(std::string(bar + BAR_CELLS + 1, 8), rep(8, 'G')) << "written past the field";
}

INSTANTIATE_TEST_SUITE_P(
    Report, BuildBar,
    ::testing::Values(
        BarCase{"below_a_tenth_has_no_blocks", 0.04, true, "><" + rep(25, '=')},
        BarCase{"half_a_tenth_rounds_up", 0.05, true, ">|<" + rep(24, '=')},
        BarCase{"one", 1.0, true, ">#####<" + rep(20, '=')},
        BarCase{"one_other_row", 1.0, false, " #####" + rep(21, ' ')},
        BarCase{"odd_tenths_other_row", 1.718, false, " ########|" + rep(17, ' ')},
        BarCase{"four", 4.0, true, ">" + rep(20, '#') + "<" + rep(5, '=')},
        BarCase{"five_ends_in_the_last_cell", 5.0, true, ">" + rep(25, '#') + "<"},
        BarCase{"five_point_one_ends_in_a_half_block", 5.1, true, ">" + rep(25, '#') + "|"},
        BarCase{"twelve_is_full", 12.0, true, ">" + rep(26, '#')},
        BarCase{"twelve_other_row", 12.0, false, " " + rep(26, '#')},
        BarCase{"huge", 1e300, true, ">" + rep(26, '#')},
        BarCase{"infinite", INF, true, ">" + rep(26, '#')},
        BarCase{"negative_odd_tenths_keep_the_half_block", -0.2, true, ">|<" + rep(24, '=')},
        BarCase{"huge_negative", -1e300, true, "><" + rep(25, '=')},
        BarCase{"infinitely_negative", -INF, true, "><" + rep(25, '=')},
        BarCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), true,
                "><" + rep(25, '=')},
        BarCase{"zero_other_row", 0.0, false, rep(27, ' ')}),
    readable_name<BarCase>);

} // namespace
