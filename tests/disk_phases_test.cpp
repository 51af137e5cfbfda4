#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/break_handling.h"
#include "cpu/timing.h"
#include "disk/disk_phases.h"
#include "disk/sector_io.h"
#include "disk_test_support.h"
#include "fake_session.h"

namespace {

class DiskPhasesTest : public testing::Test {
  protected:
    void SetUp() override { install_break_handler(); }
    void TearDown() override { remove_test_file(); }

    // The file as a finished first phase leaves it, open and at sector 0,
    // with an empty log.
    void open_pattern_file(int32_t sectors) {
        s.fake.files[DISK_TEST_FILE] = pattern_layout(sectors);
        d_create(DISK_TEST_FILE.c_str(), sectors);
        rewind_test_file();
        s.fake.transfers.clear();
    }
    std::vector<uint8_t>& file_data() { return s.fake.files[DISK_TEST_FILE]; }
    int blocks() const { return blocks_in(s.fake.console); }

    FakeSession s;
};

struct PhaseCase {
    const char* name;
    TestRoutine phase;
    char kind;          // 'w' or 'r'
    bool batch;         // 40 batches of 100 single sectors, or 63-sector transfers
    int seeks;          // positionings of a complete phase
    int32_t end_sector; // current_sector after a complete phase
    int seeks_after_termination;
    int32_t end_after_termination;
};

void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << c.name;
}

const PhaseCase PHASES[] = {
    {"file_write", file_write_phase, 'w', false, 2, 0, 2, 0},
    {"sector_write", sector_write_phase, 'w', true, 1, 0, 0, 0},
    {"file_read", file_read_phase, 'r', false, 1, 4000, 1, 4000},
    {"sector_read", sector_read_phase, 'r', true, 1, 0, 0, 0},
    {"random_read", random_read_phase, 'r', true, 4000, -1, 0, 0},
};

class EachPhase : public DiskPhasesTest, public testing::WithParamInterface<PhaseCase> {};

TEST_P(EachPhase, MakesItsTransfersInOrderAndKeepsThePatternLayout) {
    const PhaseCase& c = GetParam();
    open_pattern_file(4000);
    std::vector<int> blocks_at_poll;
    s.fake.on_poll = [&](long) { blocks_at_poll.push_back(blocks()); };
    c.phase();

    const auto moved = transfers_of(s.fake, c.kind);
    EXPECT_TRUE(transfers_of(s.fake, c.kind == 'w' ? 'r' : 'w').empty());
    ASSERT_EQ(moved.size(), c.batch ? 4000u : 64u);
    for (size_t i = 0; i < moved.size(); ++i) {
        const int expected = c.batch ? 512 : (i < 63 ? 32256 : 31 * 512);
        ASSERT_EQ(moved[i].count, expected) << i;
    }
    if (c.phase != random_read_phase) {
        int32_t at = 0;
        for (const auto& t : moved) {
            ASSERT_EQ(t.position, at);
            at += t.count;
        }
        EXPECT_EQ(at, 4000 * 512);
        for (const auto& t : transfers_of(s.fake, 's')) EXPECT_EQ(t.position, 0);
        EXPECT_EQ(current_sector, c.end_sector);
    }
    EXPECT_EQ(transfers_of(s.fake, 's').size(), static_cast<size_t>(c.seeks));
    EXPECT_EQ(file_data(), pattern_layout(4000));
    EXPECT_TRUE(s.fake.errors.empty()) << s.fake.errors;

    // Blocks: a batch phase draws one before batches 1, 6, 11, ... 36 (each
    // batch is one poll of its own and 100 of the transfers); a whole-file
    // phase draws four before its pass and four after.
    EXPECT_EQ(blocks(), 8);
    if (c.batch) {
        ASSERT_EQ(blocks_at_poll.size(), 40u * 101u);
        for (int batch = 0; batch < 40; ++batch)
            EXPECT_EQ(blocks_at_poll[batch * 101], batch / 5 + 1) << "batch " << batch;
    } else {
        ASSERT_EQ(blocks_at_poll.size(), 64u);
        for (int b : blocks_at_poll) EXPECT_EQ(b, 4);
    }
}

TEST_P(EachPhase, WithNoBufferOnlyDrawsItsBlocks) {
    GetParam().phase();
    EXPECT_EQ(blocks(), 8);
    EXPECT_TRUE(s.fake.transfers.empty());
    EXPECT_TRUE(s.fake.errors.empty());
}

TEST_P(EachPhase, AfterATerminationDrawsItsBlocksWithoutATransfer) {
    const PhaseCase& c = GetParam();
    open_pattern_file(4000);
    s.fake.deliver_break();
    c.phase();
    EXPECT_EQ(blocks(), 8);
    EXPECT_TRUE(transfers_of(s.fake, 'r').empty());
    EXPECT_TRUE(transfers_of(s.fake, 'w').empty());
    EXPECT_EQ(transfers_of(s.fake, 's').size(), static_cast<size_t>(c.seeks_after_termination));
    EXPECT_EQ(current_sector, c.end_after_termination);
    EXPECT_EQ(random_seed, 0u);
}

INSTANTIATE_TEST_SUITE_P(DiskPhases, EachPhase, testing::ValuesIn(PHASES),
                         [](const testing::TestParamInfo<PhaseCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DiskPhasesTest, RandomReadsStartAtTheKnownSectorsEachPositionedFirst) {
    open_pattern_file(4000);
    random_read_phase();
    const auto& log = s.fake.transfers;
    ASSERT_EQ(log.size(), 8000u);
    for (size_t i = 0; i < log.size(); i += 2) {
        ASSERT_EQ(log[i].kind, 's');
        ASSERT_EQ(log[i + 1].kind, 'r');
        ASSERT_EQ(log[i + 1].position, log[i].position);
        ASSERT_LT(log[i].position, 4000 * 512);
    }
    std::vector<int32_t> first;
    for (size_t i = 0; i < 8; i += 2) first.push_back(log[i].position / 512);
    EXPECT_EQ(first, (std::vector<int32_t>{2924, 1593, 1809, 989}));
    EXPECT_EQ(current_sector, log.back().position / 512);
}

TEST_F(DiskPhasesTest, TerminationInsideARandomBatchStillDrawsAndPositionsForTheRest) {
    open_pattern_file(4000);
    // Poll 1 belongs to the first batch, polls 2 to 101 to its reads; the
    // break comes at the fifth read.
    s.fake.break_at_poll(6);
    random_read_phase();
    EXPECT_EQ(transfers_of(s.fake, 'r').size(), 4u);
    EXPECT_EQ(transfers_of(s.fake, 's').size(), 100u);
    EXPECT_EQ(blocks(), 8);
    const uint32_t seed_after = random_seed;
    random_seed = 0;
    for (int i = 0; i < 100; ++i) next_random();
    EXPECT_EQ(random_seed, seed_after);
}

TEST_F(DiskPhasesTest, TerminationInsideAWholeFilePassStepsToTheEnd) {
    open_pattern_file(4000);
    s.fake.break_at_poll(10);
    file_read_phase();
    EXPECT_EQ(transfers_of(s.fake, 'r').size(), 9u);
    EXPECT_EQ(current_sector, 4000);
    EXPECT_EQ(blocks(), 8);
}

struct SizeCase {
    int32_t sectors;
    std::vector<int> counts; // bytes of each write
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.sectors << " sectors";
}

class WholeFileSizes : public DiskPhasesTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(WholeFileSizes, AreCoveredByFullTransfersAndOneForTheRest) {
    const SizeCase& c = GetParam();
    d_create(DISK_TEST_FILE.c_str(), c.sectors);
    write_whole_file();
    std::vector<int> counts;
    for (const auto& t : transfers_of(s.fake, 'w')) counts.push_back(t.count);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(file_data(), pattern_layout(c.sectors));
    EXPECT_EQ(current_sector, 0);
    EXPECT_EQ(s.fake.transfers.back().kind, 's'); // rewound after the pass
    EXPECT_EQ(s.fake.transfers.back().position, 0);

    read_whole_file();
    EXPECT_EQ(transfers_of(s.fake, 'r').size(), c.counts.size());
    EXPECT_EQ(current_sector, c.sectors);
    EXPECT_TRUE(s.fake.errors.empty()) << s.fake.errors;
}

std::vector<int> full_then(int full, int rest) {
    std::vector<int> counts(static_cast<size_t>(full), 32256);
    if (rest > 0) counts.push_back(rest * 512);
    return counts;
}

INSTANTIATE_TEST_SUITE_P(DiskPhases, WholeFileSizes,
                         testing::Values(SizeCase{126, full_then(2, 0)},
                                         SizeCase{40, full_then(0, 40)},
                                         SizeCase{64, full_then(1, 1)},
                                         SizeCase{4000, full_then(63, 31)}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::to_string(info.param.sectors);
                         });

TEST_F(DiskPhasesTest, SectorWritesWrapOnASmallFileAndWriteEachSectorsPattern) {
    s.fake.files[DISK_TEST_FILE].assign(150 * SECTOR_SIZE, 0x00);
    d_create(DISK_TEST_FILE.c_str(), 150);
    rewind_test_file();
    s.fake.transfers.clear();
    sector_write_phase();
    const auto writes = transfers_of(s.fake, 'w');
    ASSERT_EQ(writes.size(), 4000u); // whatever the file's size
    for (size_t i = 0; i < writes.size(); ++i)
        ASSERT_EQ(writes[i].position, static_cast<int32_t>(i % 150) * 512) << i;
    EXPECT_EQ(transfers_of(s.fake, 's').size(), 4000u / 150u);
    EXPECT_EQ(file_data(), pattern_layout(150));
    EXPECT_EQ(current_sector, 4000 % 150);
}

TEST_F(DiskPhasesTest, SingleSectorReadsLandInTheFirstBufferSector) {
    open_pattern_file(4000);
    sector_read_phase();
    std::vector<uint8_t> buffer(disk_buffer, disk_buffer + BUFFER_BYTES);
    std::vector<uint8_t> expected = pattern_layout(BUFFER_SECTORS);
    std::fill(expected.begin(), expected.begin() + SECTOR_SIZE, pattern_table[3999 % 63]);
    EXPECT_EQ(buffer, expected);
}

TEST_F(DiskPhasesTest, AWholeFilePassThatEndsOffTheCountSaysSoAndGoesOn) {
    d_create(DISK_TEST_FILE.c_str(), -5); // no count of sectors can be covered
    write_whole_file();
    read_whole_file();
    EXPECT_EQ(s.fake.errors, "Internal error; created 0 sectors\r\n"
                             "Internal error; read 0 sectors\r\n");
    EXPECT_TRUE(transfers_of(s.fake, 'w').empty());
    EXPECT_TRUE(transfers_of(s.fake, 'r').empty());
}

} // namespace
