#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "console/break_handling.h"
#include "control/program.h"
#include "disk/disk_benchmark.h"
#include "disk/sector_io.h"
#include "disk_test_support.h"
#include "fake_session.h"
#include "test_helpers.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

class DiskBenchmarkTest : public testing::Test {
  protected:
    void SetUp() override {
        install_break_handler();
        test_file_path[0] = 'C';
    }
    void TearDown() override { remove_test_file(); }
    int blocks() const { return blocks_in(s.fake.console); }
    // A break at the first poll at which the bar holds this many blocks.
    void break_after_blocks(int count) {
        s.fake.on_poll = [this, count](long) {
            if (blocks() >= count) s.fake.deliver_break();
        };
    }

    FakeSession s;
};

// Clock readings that make time_run measure the five times given: for each
// phase a first reading, the step that starts it and the reading at its end.
std::vector<int32_t> readings_for(const std::vector<int32_t>& times) {
    std::vector<int32_t> readings;
    int32_t at = 1000;
    for (int32_t ms : times) {
        readings.push_back(at);
        readings.push_back(at + 10);
        readings.push_back(at + 10 + ms);
        at += 10 + ms;
    }
    return readings;
}

struct IndexCase {
    const char* what;
    std::vector<int32_t> times; // phases 1 to 5
    double sequential;
    double random;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.what;
}

class DiskIndices : public DiskBenchmarkTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(DiskIndices, AreTheWeightedRatiosToTheReferenceTimes) {
    const IndexCase& c = GetParam();
    s.fake.clock_readings(readings_for(c.times));
    run_disk_benchmark();
    EXPECT_EQ(s.fake.clock_reads(), 15);
    EXPECT_DOUBLE_EQ(sequential_index, c.sequential);
    EXPECT_DOUBLE_EQ(random_index, c.random);
    EXPECT_TRUE(s.fake.files.empty());
}

// Doubling one phase's time halves that phase's weighted term, so each case
// shows the reference time and weight that belong to it.
INSTANTIATE_TEST_SUITE_P(
    DiskBenchmark, DiskIndices,
    testing::Values(
        IndexCase{"reference times", {21590, 202400, 10220, 74980, 306490}, 1.0, 1.0},
        IndexCase{"mixed example", {21590, 101200, 20440, 74980, 612980}, 0.875, 0.5},
        IndexCase{"phase 1 twice as long", {43180, 202400, 10220, 74980, 306490}, 7.0 / 8, 1.0},
        IndexCase{"phase 2 twice as long", {21590, 404800, 10220, 74980, 306490}, 7.5 / 8, 1.0},
        IndexCase{"phase 3 twice as long", {21590, 202400, 20440, 74980, 306490}, 6.0 / 8, 1.0},
        IndexCase{"phase 4 twice as long", {21590, 202400, 10220, 149960, 306490}, 7.5 / 8, 1.0},
        IndexCase{"all ten times as long", {215900, 2024000, 102200, 749800, 3064900}, 0.1, 0.1},
        IndexCase{"a phase under one clock step", {21590, 202400, 10220, 74980, 0}, 1.0, INF},
        IndexCase{
            "a sequential phase under one step", {0, 202400, 10220, 74980, 306490}, INF, 1.0}),
    readable_name<IndexCase>);

TEST_F(DiskBenchmarkTest, ARunAcrossMidnightUsesItsNegativeTime) {
    std::vector<int32_t> readings = readings_for({21590, 202400, 10220, 74980});
    readings.insert(readings.end(), {86389990, 86390000, 2000}); // -86,388,000 ms
    s.fake.clock_readings(readings);
    run_disk_benchmark();
    EXPECT_DOUBLE_EQ(sequential_index, 1.0);
    EXPECT_DOUBLE_EQ(random_index, 306490.0 / -86388000.0);
}

TEST_F(DiskBenchmarkTest, AWholeRunMakesEveryTransferAndLeavesNoFile) {
    run_disk_benchmark();
    EXPECT_EQ(transfers_of(s.fake, 'w').size(), 64u + 4000u);
    EXPECT_EQ(transfers_of(s.fake, 'r').size(), 64u + 4000u + 4000u);
    EXPECT_EQ(blocks(), 40);
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
    EXPECT_EQ(test_file_handle, NO_FILE);
    EXPECT_TRUE(s.fake.errors.empty()) << s.fake.errors;
    EXPECT_GT(sequential_index, 0.0);
    EXPECT_GT(random_index, 0.0);
}

TEST_F(DiskBenchmarkTest, TheRewindsBetweenPhasesLieOutsideTheTimedRegions) {
    // With the fake's clock stepping at every read, each time_run reads the
    // clock twice before its phase and once after it: phase n's rewind comes
    // after 3 (n - 1) reads, its first transfer after 3 (n - 1) + 2.
    run_disk_benchmark();
    for (int phase = 2; phase <= 5; ++phase) {
        const long before = 3L * (phase - 1);
        std::vector<FakePlatform::Transfer> at_gap;
        for (const auto& t : s.fake.transfers)
            if (t.clock_reads == before) at_gap.push_back(t);
        ASSERT_EQ(at_gap.size(), 1u) << "phase " << phase;
        EXPECT_EQ(at_gap[0].kind, 's');
        EXPECT_EQ(at_gap[0].position, 0);
    }
}

TEST_F(DiskBenchmarkTest, APendingTerminationMeansNoFileAndZeroIndices) {
    sequential_index = 3.0;
    random_index = 4.0;
    s.fake.deliver_break();
    run_disk_benchmark();
    EXPECT_EQ(sequential_index, 0.0);
    EXPECT_EQ(random_index, 0.0);
    EXPECT_TRUE(s.fake.transfers.empty());
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
    EXPECT_EQ(s.fake.clock_reads(), 0);
    EXPECT_EQ(blocks(), 0);
}

class TerminationDuringPhase : public DiskBenchmarkTest, public testing::WithParamInterface<int> {};

TEST_P(TerminationDuringPhase, GivesZeroIndicesAndNoFile) {
    const int phase = GetParam();
    sequential_index = 3.0;
    random_index = 4.0;
    bool file_existed = false;
    s.fake.on_poll = [&, phase](long) {
        file_existed = file_existed || s.fake.files.count(DISK_TEST_FILE) == 1;
        if (blocks() >= 8 * (phase - 1) + 2) s.fake.deliver_break();
    };
    run_disk_benchmark();
    EXPECT_TRUE(file_existed);
    EXPECT_EQ(sequential_index, 0.0);
    EXPECT_EQ(random_index, 0.0);
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
    // The phase under way draws all its blocks; no later phase is started.
    EXPECT_EQ(blocks(), 8 * phase);
    EXPECT_EQ(s.fake.clock_reads(), 3 * phase);
}

INSTANTIATE_TEST_SUITE_P(DiskBenchmark, TerminationDuringPhase, testing::Values(1, 2, 3, 4, 5),
                         readable_name<int>);

TEST_F(DiskBenchmarkTest, ALeftoverLongerFileIsReusedWholeAndDeleted) {
    const size_t old_size = 4100 * SECTOR_SIZE;
    s.fake.files[DISK_TEST_FILE].assign(old_size, 0xA5);
    std::vector<uint8_t> seen;
    // The first poll of the third phase sees the file as the writes left it.
    s.fake.on_poll = [&](long) {
        if (seen.empty() && blocks() == 20) seen = s.fake.files[DISK_TEST_FILE];
    };
    run_disk_benchmark();
    ASSERT_EQ(seen.size(), old_size);
    std::vector<uint8_t> expected = pattern_layout(4000);
    expected.resize(old_size, 0xA5);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_TRUE(s.fake.errors.empty()) << s.fake.errors;
}

TEST_F(DiskBenchmarkTest, UsesTheChosenDrive) {
    test_file_path[0] = 'E';
    std::string seen;
    s.fake.on_poll = [&](long) {
        if (seen.empty() && !s.fake.files.empty()) seen = s.fake.files.begin()->first;
    };
    run_disk_benchmark();
    EXPECT_EQ(seen, "E:$DEMO$$$.$$$");
    EXPECT_TRUE(s.fake.files.empty());
}

// The first sector that a run's random phase reads.
int32_t first_random_sector(const FakePlatform& f, size_t from) {
    int reads = 0;
    for (size_t i = from; i < f.transfers.size(); ++i) {
        if (f.transfers[i].kind != 'r') continue;
        if (++reads == 64 + 4000 + 1) return f.transfers[i].position / 512;
    }
    return -1;
}

TEST_F(DiskBenchmarkTest, ASecondRunContinuesTheRandomSequence) {
    run_disk_benchmark();
    const size_t second = s.fake.transfers.size();
    run_disk_benchmark();
    EXPECT_EQ(first_random_sector(s.fake, 0), 2924);

    random_seed = 0;
    for (int i = 0; i < 4000; ++i) next_random();
    EXPECT_EQ(first_random_sector(s.fake, second), next_random() % 4000);
    EXPECT_TRUE(s.fake.files.empty());
}

TEST_F(DiskBenchmarkTest, AFatalFailureInAPhaseDeletesTheFile) {
    s.fake.device_capacity = 1000 * SECTOR_SIZE;
    EXPECT_EQ(exit_code_of(run_disk_benchmark), 2);
    EXPECT_EQ(s.fake.errors, "\r\n\r\n\r\nKestobern (dw): No space left on device\r\n"
                             "\r\n Error writing sector 945 (32256/-1). Aborting.\r\n");
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
}

} // namespace
