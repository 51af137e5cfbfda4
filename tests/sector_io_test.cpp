#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/break_handling.h"
#include "disk/sector_io.h"
#include "disk_test_support.h"
#include "fake_session.h"
#include "program_state.h"
#include "test_helpers.h"

namespace {

class TestFileTest : public testing::Test {
  protected:
    void SetUp() override { install_break_handler(); }
    void TearDown() override { remove_test_file(); }

    // Opens an existing file of the given sectors, laid out as the benchmark
    // writes it, and puts the file at sector first.
    void open_pattern_file(int32_t sectors, int32_t first = 0) {
        s.fake.files[DISK_TEST_FILE] = pattern_layout(sectors);
        d_create(DISK_TEST_FILE.c_str(), sectors);
        current_sector = first;
        pos();
    }

    std::vector<uint8_t>& file_data() { return s.fake.files[DISK_TEST_FILE]; }

    FakeSession s;
};

// The table as the kinds of bit pattern describe it, built independently of
// the program's table.
std::vector<uint8_t> described_patterns() {
    std::vector<uint8_t> p;
    auto with_complements = [&p](uint8_t base, int shifts) {
        for (int i = 0; i < shifts; ++i) p.push_back(static_cast<uint8_t>(base << i));
        for (int i = 0; i < shifts; ++i) p.push_back(static_cast<uint8_t>(~(base << i)));
    };
    with_complements(0x01, 8);
    with_complements(0x03, 7);
    with_complements(0x07, 6);
    for (int i = 0; i < 5; ++i) p.push_back(static_cast<uint8_t>(0x0F << i));
    for (int bits = 3; bits <= 8; ++bits) { // alternating, top bit of the width set
        uint8_t v = 0;
        for (int b = bits - 1; b >= 0; b -= 2) v = static_cast<uint8_t>(v | (1 << b));
        p.push_back(v);
    }
    for (uint8_t v : {0x05, 0x0A, 0x15, 0x2A}) p.push_back(static_cast<uint8_t>(~v));
    uint8_t shifted = 0x19;
    p.push_back(shifted);
    for (int in : {1, 0, 1}) {
        shifted = static_cast<uint8_t>(shifted << 1 | in);
        p.push_back(shifted);
    }
    p.push_back(0x00);
    p.push_back(0xFF);
    return p;
}

TEST(PatternTable, HoldsTheDescribedBitPatterns) {
    std::vector<uint8_t> expected = described_patterns();
    ASSERT_EQ(expected.size(), static_cast<size_t>(BUFFER_SECTORS));
    for (int i = 0; i < BUFFER_SECTORS; ++i) EXPECT_EQ(pattern_table[i], expected[i]) << i;
}

TEST_F(TestFileTest, CreateFillsEachBufferSectorWithItsPatternAndMakesAnEmptyFile) {
    d_create(DISK_TEST_FILE.c_str(), 4000);
    ASSERT_NE(disk_buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(disk_buffer) % 4096, 0u); // aligned for direct I/O
    std::vector<uint8_t> buffer(disk_buffer, disk_buffer + BUFFER_BYTES);
    EXPECT_EQ(buffer, pattern_layout(BUFFER_SECTORS));
    EXPECT_EQ(file_sectors, 4000);
    EXPECT_NE(test_file_handle, NO_FILE);
    ASSERT_EQ(s.fake.files.count(DISK_TEST_FILE), 1u);
    EXPECT_TRUE(file_data().empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 1);
    EXPECT_TRUE(s.fake.errors.empty());
}

TEST_F(TestFileTest, CreateLeavesTheSectorAndTheGeneratorAlone) {
    current_sector = 1234;
    random_seed = 99;
    d_create(DISK_TEST_FILE.c_str(), 4000);
    EXPECT_EQ(current_sector, 1234);
    EXPECT_EQ(random_seed, 99u);
    EXPECT_TRUE(s.fake.transfers.empty()); // and it does not position the file
}

TEST_F(TestFileTest, ReusedLongerFileKeepsItsTailUntilDeleted) {
    const size_t old_size = 10 * SECTOR_SIZE + 100;
    file_data().assign(old_size, 0xEE);
    d_create(DISK_TEST_FILE.c_str(), 4);
    rewind_test_file();
    dw(disk_buffer, 4);

    ASSERT_EQ(file_data().size(), old_size);
    std::vector<uint8_t> head(file_data().begin(), file_data().begin() + 4 * SECTOR_SIZE);
    EXPECT_EQ(head, pattern_layout(4));
    std::vector<uint8_t> tail(file_data().begin() + 4 * SECTOR_SIZE, file_data().end());
    EXPECT_EQ(tail, std::vector<uint8_t>(old_size - 4 * SECTOR_SIZE, 0xEE));

    remove_test_file();
    EXPECT_TRUE(s.fake.files.empty());
}

TEST_F(TestFileTest, NameOverEightyCharactersIsCutAndThatFileIsCreatedAndDeleted) {
    const std::string long_name = "C:" + std::string(100, 'N');
    const std::string cut = long_name.substr(0, 80);
    d_create(long_name.c_str(), 4);
    EXPECT_EQ(std::string(test_file_name), cut);
    ASSERT_EQ(s.fake.files.size(), 1u);
    EXPECT_EQ(s.fake.files.begin()->first, cut);
    remove_test_file();
    EXPECT_TRUE(s.fake.files.empty());
}

TEST_F(TestFileTest, RemoveTwiceDoesNothingTheSecondTime) {
    d_create(DISK_TEST_FILE.c_str(), 4);
    remove_test_file();
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
    EXPECT_EQ(test_file_handle, NO_FILE);
    EXPECT_EQ(disk_buffer, nullptr);

    // A file of that name made since then is not the test file's business.
    file_data().assign(16, 0x42);
    remove_test_file();
    EXPECT_EQ(s.fake.files.count(DISK_TEST_FILE), 1u);
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
}

TEST_F(TestFileTest, RemoveWithNothingOpenDoesNothing) {
    file_data().assign(16, 0x42);
    remove_test_file();
    EXPECT_EQ(s.fake.files.count(DISK_TEST_FILE), 1u);
}

TEST_F(TestFileTest, PositionsAtTheSectorsByteOffset) {
    open_pattern_file(4000, 3999);
    ASSERT_EQ(s.fake.transfers.size(), 1u);
    EXPECT_EQ(s.fake.transfers[0].kind, 's');
    EXPECT_EQ(s.fake.transfers[0].position, 3999 * 512);
    rewind_test_file();
    EXPECT_EQ(current_sector, 0);
    EXPECT_EQ(s.fake.transfers.back().position, 0);
}

TEST_F(TestFileTest, PendingTerminationMakesTransfersReturnWithoutMoving) {
    open_pattern_file(100, 63);
    s.fake.deliver_break();
    const size_t logged = s.fake.transfers.size();
    dw(disk_buffer, 63);
    dr(disk_buffer, 63);
    EXPECT_EQ(s.fake.transfers.size(), logged);
    EXPECT_EQ(file_data(), pattern_layout(100));
    EXPECT_EQ(current_sector, 63);
    EXPECT_EQ(s.fake.errors, "\r\n Termination recognized. Please wait.\r\n");

    // The file position has not moved: once the flag is gone, a read lands
    // at sector 63 again.
    termination_pending = 0;
    dr(disk_buffer, 1);
    EXPECT_EQ(s.fake.transfers.back().kind, 'r');
    EXPECT_EQ(s.fake.transfers.back().position, 63 * 512);
}

TEST_F(TestFileTest, ReadsVerifyWhateverTheMiddleOfEachSectorHolds) {
    s.fake.files[DISK_TEST_FILE] = pattern_layout(200);
    for (int32_t sector = 0; sector < 200; ++sector)
        for (int b = 1; b <= 510; ++b)
            file_data()[sector * SECTOR_SIZE + b] = static_cast<uint8_t>(sector * 7 + b);
    d_create(DISK_TEST_FILE.c_str(), 200);
    struct Read {
        int32_t first;
        int16_t count;
    };
    // Starts on and off multiples of 63, so the patterns run on from the
    // first sector's own.
    for (Read r : {Read{0, 63}, Read{63, 63}, Read{5, 1}, Read{65, 31}, Read{137, 63}}) {
        current_sector = r.first;
        pos();
        dr(disk_buffer, r.count);
        EXPECT_EQ(disk_buffer[0], pattern_table[r.first % 63]) << r.first;
    }
    EXPECT_TRUE(s.fake.errors.empty()) << s.fake.errors;
}

struct MismatchCase {
    const char* what;
    int32_t first;  // the transfer's first sector
    int16_t count;  // sectors in the transfer
    int32_t offset; // byte within the transfer that is wrong
};

void PrintTo(const MismatchCase& c, std::ostream* os) {
    *os << c.what;
}

class PatternMismatch : public TestFileTest, public testing::WithParamInterface<MismatchCase> {};

TEST_P(PatternMismatch, EndsWithTheFirstSectorOfTheTransfer) {
    const MismatchCase& c = GetParam();
    s.fake.files[DISK_TEST_FILE] = pattern_layout(4000);
    file_data()[c.first * SECTOR_SIZE + c.offset] ^= 0xFF;
    d_create(DISK_TEST_FILE.c_str(), 4000);
    current_sector = c.first;
    pos();
    EXPECT_EQ(exit_code_of([&] { dr(disk_buffer, c.count); }), 2);
    EXPECT_EQ(s.fake.errors,
              "\r\n Pattern read error sector " + std::to_string(c.first) + ". Aborting. \r\n");
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    TestFile, PatternMismatch,
    testing::Values(MismatchCase{"first byte of a single sector", 5, 1, 0},
                    MismatchCase{"last byte of a single sector", 5, 1, 511},
                    MismatchCase{"first byte of a large read", 126, 63, 0},
                    MismatchCase{"last byte of the last sector of a large read", 126, 63,
                                 62 * 512 + 511},
                    MismatchCase{"first byte in the middle of a large read", 126, 63, 30 * 512},
                    MismatchCase{"last byte of the short last read", 3969, 31, 30 * 512 + 511}),
    readable_name<MismatchCase>);

TEST(NextRandom, FromSeedZeroGivesTheKnownSequence) {
    reset_program_state();
    std::vector<int> values;
    for (int i = 0; i < 8; ++i) values.push_back(next_random());
    EXPECT_EQ(values, (std::vector<int>{6924, 25593, 5809, 8989, 25414, 26799, 25357, 20197}));
}

TEST(NextRandom, StaysWithinFifteenBitsAndWrapsTheSeed) {
    random_seed = 0xFFFFFFFF;
    int16_t v = next_random();
    // (2^32 - 1) * 54,091,981 + 907,633,383 mod 2^32
    EXPECT_EQ(random_seed, 853541402u);
    EXPECT_EQ(v, 853541402 >> 17);
    for (int i = 0; i < 1000; ++i) {
        v = next_random();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST_F(TestFileTest, TheGeneratorContinuesAcrossTestFiles) {
    next_random();
    next_random();
    d_create(DISK_TEST_FILE.c_str(), 4);
    remove_test_file();
    EXPECT_EQ(next_random(), 5809);
    EXPECT_EQ(next_random(), 8989);
}

// A fatal failure: how to bring it about, and what the operator sees.
struct FatalCase {
    const char* what;
    std::function<void(FakePlatform&)> arrange; // before the test file exists
    std::function<void()> act;
    std::string errors;
    int code;
};

void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.what;
}

class FatalReport : public TestFileTest, public testing::WithParamInterface<FatalCase> {};

TEST_P(FatalReport, ReportsRemovesTheFileAndExits) {
    const FatalCase& c = GetParam();
    c.arrange(s.fake);
    EXPECT_EQ(exit_code_of(c.act), c.code);
    EXPECT_EQ(s.fake.errors, c.errors);
    EXPECT_TRUE(s.fake.files.empty());
    EXPECT_EQ(s.fake.allocations_outstanding(), 0);
    EXPECT_EQ(test_file_handle, NO_FILE);
    EXPECT_EQ(disk_buffer, nullptr);
}

const char* NAME = "C:$DEMO$$$.$$$";

void existing_file(FakePlatform& f) {
    f.files[NAME] = pattern_layout(200);
}

// Opens the file and positions it at the sector, then runs the transfer.
std::function<void()> at_sector(int32_t sector, std::function<void()> transfer) {
    return [sector, transfer] {
        d_create(NAME, 200);
        current_sector = sector;
        pos();
        transfer();
    };
}

INSTANTIATE_TEST_SUITE_P(
    TestFile, FatalReport,
    testing::Values(
        FatalCase{"no memory for the buffer", [](FakePlatform& f) { f.fail_allocation = true; },
                  [] { d_create(NAME, 4000); }, "No memory for disk buffer. Aborting.\r\n", 1},
        FatalCase{"a file that can be neither opened nor created (the create's own error)",
                  [](FakePlatform& f) { f.fail_create = true; }, [] { d_create(NAME, 4000); },
                  "\r\n\r\n\r\nKestobern (d_create): Permission denied\r\n"
                  "Unable to create file \"C:$DEMO$$$.$$$\". Aborting.\r\n",
                  1},
        FatalCase{"an uncreatable file with a name over 80 characters",
                  [](FakePlatform& f) { f.fail_create = true; },
                  [] { d_create(("D:" + std::string(90, 'x')).c_str(), 4000); },
                  "\r\n\r\n\r\nKestobern (d_create): Permission denied\r\n"
                  "Unable to create file \"D:" +
                      std::string(78, 'x') + "\". Aborting.\r\n",
                  1},
        FatalCase{"a seek that lands elsewhere with an error",
                  [](FakePlatform& f) {
                      existing_file(f);
                      f.bad_seek_call = 1;
                      f.bad_seek_result = 1234;
                      f.bad_seek_error = "Invalid argument";
                  },
                  at_sector(7, [] {}),
                  "\r\n\r\n\r\nKestobern (pos): Invalid argument\r\n"
                  "Error in lseek. (3584). Aborting.\r\n",
                  2},
        FatalCase{"a failed seek with no error recorded",
                  [](FakePlatform& f) {
                      existing_file(f);
                      f.bad_seek_call = 2;
                      f.bad_seek_result = -1;
                  },
                  at_sector(150, [] { rewind_test_file(); }), "Error in lseek. (0). Aborting.\r\n",
                  2},
        FatalCase{"a write on a full device",
                  [](FakePlatform& f) { f.device_capacity = 10 * SECTOR_SIZE; },
                  at_sector(63, [] { dw(disk_buffer, 63); }),
                  "\r\n\r\n\r\nKestobern (dw): No space left on device\r\n"
                  "\r\n Error writing sector 63 (32256/-1). Aborting.\r\n",
                  2},
        FatalCase{"a short read",
                  [](FakePlatform& f) {
                      existing_file(f);
                      f.short_read_call = 1;
                      f.short_read_count = 100;
                  },
                  at_sector(63, [] { dr(disk_buffer, 31); }),
                  "\r\n Error reading sector 63 (15872/100). Aborting.\r\n", 2},
        FatalCase{"a read past the end of a short file",
                  [](FakePlatform& f) { f.files[NAME] = pattern_layout(70); },
                  at_sector(63, [] { dr(disk_buffer, 63); }),
                  "\r\n Error reading sector 63 (32256/3584). Aborting.\r\n", 2},
        FatalCase{"a pattern mismatch",
                  [](FakePlatform& f) {
                      existing_file(f);
                      f.files[NAME][64 * SECTOR_SIZE + 511] = 0x00;
                  },
                  at_sector(63, [] { dr(disk_buffer, 2); }),
                  "\r\n Pattern read error sector 63. Aborting. \r\n", 2}),
    readable_name<FatalCase>);

} // namespace
