// The terminal platform's file services on real files, in a fresh directory
// mapped as drive T (and one on tmpfs mapped as drive S where there is one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "posix/posix_files.h"
#include "test_helpers.h"

namespace {

const char* TEST_FILE = "T:$DEMO$$$.$$$";
const char* TEST_FILE_NAME = "$DEMO$$$.$$$";

std::string make_directory(const std::string& parent) {
    std::string pattern = parent + "/quorvalen-files-XXXXXX";
    std::vector<char> room(pattern.begin(), pattern.end());
    room.push_back('\0');
    const char* made = mkdtemp(room.data());
    return made == nullptr ? std::string() : std::string(made);
}

void remove_tree(const std::string& directory) {
    if (directory.empty()) return;
    std::string command = "rm -rf '" + directory + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_whole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string error_text() {
    const char* text = posix_system_error();
    return text == nullptr ? std::string("(none)") : std::string(text);
}

// Bytes that differ from one position to the next, so that a transfer that
// lands in the wrong place or moves the wrong count shows up.
std::string sample_bytes(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + 1) & 0xFF);
    return bytes;
}

class PosixFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        directory = make_directory(base != nullptr && base[0] != '\0' ? base : "/tmp");
        ASSERT_FALSE(directory.empty()) << std::strerror(errno);
        setenv("QUORVALEN_DRIVE_T", directory.c_str(), 1);
        path = directory + "/" + TEST_FILE_NAME;
    }
    void TearDown() override {
        for (int16_t handle : handles) posix_close_file(handle);
        unsetenv("QUORVALEN_DRIVE_T");
        remove_tree(directory);
    }
    int16_t keep(int16_t handle) {
        if (handle != NO_FILE) handles.push_back(handle);
        return handle;
    }
    void close_kept(int16_t handle) {
        posix_close_file(handle);
        std::erase(handles, handle);
    }

    std::string directory;
    std::string path;
    std::vector<int16_t> handles;
};

// --- Drives ------------------------------------------------------------------

TEST_F(PosixFilesTest, MappedDriveReportsItsFreeSpaceWithinTheRealFigure) {
    DriveSpace space = posix_free_space('T' - 'A' + 1);
    ASSERT_NE(space.sectors_per_cluster, NO_SUCH_DRIVE);
    EXPECT_EQ(space.bytes_per_sector, 512);
    struct statvfs info;
    ASSERT_EQ(statvfs(directory.c_str(), &info), 0);
    uint64_t reported =
        uint64_t{space.sectors_per_cluster} * space.free_clusters * space.bytes_per_sector;
    uint64_t real = uint64_t{info.f_bavail} * info.f_frsize;
    EXPECT_LE(reported, real);
    EXPECT_LE(reported, uint64_t{INT32_MAX});
    if (real >= 2179072) {
        EXPECT_GE(reported, uint64_t{2179072});
    }
    EXPECT_EQ(posix_system_error(), nullptr);
}

TEST_F(PosixFilesTest, DriveCIsTheCurrentDirectoryUnlessMapped) {
    unsetenv("QUORVALEN_DRIVE_C");
    EXPECT_NE(posix_free_space(3).sectors_per_cluster, NO_SUCH_DRIVE);
    setenv("QUORVALEN_DRIVE_C", (directory + "/missing").c_str(), 1);
    EXPECT_EQ(posix_free_space(3).sectors_per_cluster, NO_SUCH_DRIVE);
    unsetenv("QUORVALEN_DRIVE_C");
}

TEST_F(PosixFilesTest, UnmappedMissingOrNonDirectoryDrivesDoNotExist) {
    write_whole(directory + "/plain", "x");
    struct Case {
        int drive;
        const char* mapping; // nullptr: unmapped
    };
    const std::string missing = directory + "/missing";
    const std::string plain = directory + "/plain";
    const Case cases[] = {
        {'Q' - 'A' + 1, nullptr},
        {'Q' - 'A' + 1, ""},
        {'Q' - 'A' + 1, missing.c_str()},
        {'Q' - 'A' + 1, plain.c_str()},
        {0, nullptr},
        {27, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        if (c.mapping == nullptr) {
            unsetenv("QUORVALEN_DRIVE_Q");
        } else {
            setenv("QUORVALEN_DRIVE_Q", c.mapping, 1);
        }
        EXPECT_EQ(posix_free_space(c.drive).sectors_per_cluster, NO_SUCH_DRIVE)
            << "drive " << c.drive << " mapped to " << (c.mapping ? c.mapping : "(unset)");
    }
    unsetenv("QUORVALEN_DRIVE_Q");
}

TEST_F(PosixFilesTest, DrivePathNamesTheFileInsideTheDrivesDirectory) {
    int16_t handle = keep(posix_create_file("t:$DEMO$$$.$$$", false));
    ASSERT_NE(handle, NO_FILE) << error_text();
    EXPECT_TRUE(exists(path));
    close_kept(handle);
    posix_delete_file(TEST_FILE);
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(posix_system_error(), nullptr);
}

TEST_F(PosixFilesTest, PathsThatLeaveTheDriveOrNameNoDriveAreRefused) {
    unsetenv("QUORVALEN_DRIVE_Q");
    const char* paths[] = {"T:../escape", "T:sub/name",   "T:..",   "T:.",    "T:",
                           "T",           "$DEMO$$$.$$$", "Q:name", "1:name", ""};
    const std::string parent = directory.substr(0, directory.rfind('/'));
    for (const char* p : paths) {
        EXPECT_EQ(keep(posix_create_file(p, false)), NO_FILE) << p;
        EXPECT_NE(posix_system_error(), nullptr) << p;
    }
    EXPECT_FALSE(exists(parent + "/escape"));
    EXPECT_FALSE(exists("$DEMO$$$.$$$"));
    EXPECT_FALSE(exists("name"));
}

// --- Free-space split -------------------------------------------------------

struct SplitCase {
    uint64_t bytes;
    uint16_t sectors_per_cluster;
    uint16_t free_clusters;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.bytes << " bytes";
}

class FreeSpaceSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FreeSpaceSplitTest, SplitsIntoSixteenBitFiguresWithinTheRealSpace) {
    const SplitCase& c = GetParam();
    DriveSpace space = split_free_space(c.bytes);
    EXPECT_EQ(space.sectors_per_cluster, c.sectors_per_cluster);
    EXPECT_EQ(space.free_clusters, c.free_clusters);
    EXPECT_EQ(space.bytes_per_sector, 512);
    uint64_t product =
        uint64_t{space.sectors_per_cluster} * space.free_clusters * space.bytes_per_sector;
    EXPECT_LE(product, c.bytes);
    EXPECT_LE(product, uint64_t{INT32_MAX});
    EXPECT_EQ(product >= 2179072, c.bytes >= 2179072);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FreeSpaceSplitTest,
    ::testing::Values(SplitCase{0, 1, 0}, SplitCase{511, 1, 0}, SplitCase{512, 1, 1},
                      SplitCase{1023, 1, 1}, SplitCase{2179071, 1, 4255},
                      SplitCase{2179072, 1, 4256}, SplitCase{2179073, 1, 4256},
                      SplitCase{65535ull * 512, 1, 65535},
                      SplitCase{65535ull * 512 + 511, 1, 65535},
                      SplitCase{65536ull * 512, 2, 32768}, SplitCase{65537ull * 512, 2, 32768},
                      SplitCase{131071ull * 512, 2, 65535}, SplitCase{131072ull * 512, 4, 32768},
                      SplitCase{2147483647ull, 64, 65535}, SplitCase{2147483648ull, 64, 65535},
                      SplitCase{1ull << 40, 64, 65535}, SplitCase{UINT64_MAX, 64, 65535}),
    readable_name<SplitCase>);

// Between the table's rows: every size keeps the figures in range, takes the
// smallest cluster that fits, and loses less than one cluster and one sector.
TEST(FreeSpaceSplitSweep, SmallestClusterAndLessThanOneClusterLost) {
    for (int shift = 0; shift < 64; ++shift) {
        for (int64_t delta = -513; delta <= 513; delta += 57) {
            uint64_t bytes = (uint64_t{1} << shift) + static_cast<uint64_t>(delta);
            if (delta < 0 && (uint64_t{1} << shift) < static_cast<uint64_t>(-delta)) continue;
            DriveSpace space = split_free_space(bytes);
            uint64_t cluster = space.sectors_per_cluster;
            ASSERT_EQ(cluster & (cluster - 1), 0u) << bytes;
            uint64_t sectors = std::min<uint64_t>(bytes / 512, INT32_MAX / 512);
            ASSERT_LT(sectors - cluster * space.free_clusters, cluster) << bytes;
            if (cluster > 1) {
                ASSERT_GT(sectors / (cluster / 2), 65535u) << bytes;
            }
        }
    }
}

// --- Open and create ----------------------------------------------------------

TEST_F(PosixFilesTest, FailedOpenRecordsItsErrorAndTheCreateThatFollowsClearsIt) {
    EXPECT_EQ(keep(posix_open_file(TEST_FILE, true)), NO_FILE);
    EXPECT_EQ(error_text(), std::strerror(ENOENT));
    int16_t handle = keep(posix_create_file(TEST_FILE, true));
    ASSERT_NE(handle, NO_FILE) << error_text();
    EXPECT_EQ(posix_system_error(), nullptr);
    EXPECT_TRUE(exists(path));
}

TEST_F(PosixFilesTest, EachCallReportsItsOwnOutcome) {
    int16_t handle = keep(posix_create_file(TEST_FILE, false));
    ASSERT_NE(handle, NO_FILE);
    EXPECT_EQ(posix_seek_file(handle, -512), -1);
    EXPECT_EQ(error_text(), std::strerror(EINVAL));
    EXPECT_EQ(posix_seek_file(handle, 1024), 1024);
    EXPECT_EQ(posix_system_error(), nullptr);
    close_kept(handle);
    char byte = 0;
    EXPECT_EQ(posix_read_file(handle, &byte, 1), -1);
    EXPECT_EQ(error_text(), std::strerror(EBADF));
}

TEST_F(PosixFilesTest, CreateRefusesAnExistingFileAndLeavesItAlone) {
    write_whole(path, "keep me");
    EXPECT_EQ(keep(posix_create_file(TEST_FILE, false)), NO_FILE);
    EXPECT_EQ(error_text(), std::strerror(EEXIST));
    EXPECT_EQ(read_whole(path), "keep me");
}

// Something at the name that the open refuses makes the create that follows
// fail only because the name is taken; the error left is the open's, which
// tells the real cause.
TEST_F(PosixFilesTest, CreateAfterAFailedOpenReportsTheOpensCause) {
    struct Case {
        const char* kind;
        int expected;
    };
    const Case cases[] = {{"directory", EISDIR},
                          {"fifo", EINVAL},
                          {"link to a file", ELOOP},
                          {"dangling link", ELOOP}};
    const std::string target = directory + "/target";
    write_whole(target, "target content");
    for (const Case& c : cases) {
        const std::string kind = c.kind;
        int made = kind == "directory" ? mkdir(path.c_str(), 0700)
                   : kind == "fifo"    ? mkfifo(path.c_str(), 0600)
                   : kind == "link to a file"
                       ? symlink(target.c_str(), path.c_str())
                       : symlink((directory + "/nowhere").c_str(), path.c_str());
        ASSERT_EQ(made, 0) << kind;
        EXPECT_EQ(keep(posix_open_file(TEST_FILE, false)), NO_FILE) << kind;
        EXPECT_EQ(error_text(), std::strerror(c.expected)) << kind;
        EXPECT_EQ(keep(posix_create_file(TEST_FILE, false)), NO_FILE) << kind;
        EXPECT_EQ(error_text(), std::strerror(c.expected)) << kind;
        ASSERT_EQ(kind == "directory" ? rmdir(path.c_str()) : unlink(path.c_str()), 0);
    }
}

// Only the open just before counts: with another call in between, or for
// another name, the create's own error stands.
TEST_F(PosixFilesTest, CreateKeepsItsOwnErrorWithoutTheFailedOpenJustBefore) {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(keep(posix_open_file(TEST_FILE, false)), NO_FILE);
    posix_free_space(20); // drive T
    EXPECT_EQ(keep(posix_create_file(TEST_FILE, false)), NO_FILE);
    EXPECT_EQ(error_text(), std::strerror(EEXIST));
    EXPECT_EQ(keep(posix_open_file("T:missing", false)), NO_FILE);
    EXPECT_EQ(error_text(), std::strerror(ENOENT));
    EXPECT_EQ(keep(posix_create_file(TEST_FILE, false)), NO_FILE);
    EXPECT_EQ(error_text(), std::strerror(EEXIST));
    ASSERT_EQ(rmdir(path.c_str()), 0);
}

TEST_F(PosixFilesTest, OpenKeepsALongerFilesContent) {
    const std::string old_content = sample_bytes(3000, 1);
    write_whole(path, old_content);
    int16_t handle = keep(posix_open_file(TEST_FILE, true));
    ASSERT_NE(handle, NO_FILE) << error_text();
    const std::string fresh = sample_bytes(1024, 2);
    ASSERT_EQ(posix_write_file(handle, fresh.data(), 1024), 1024) << error_text();
    close_kept(handle);
    EXPECT_EQ(read_whole(path), fresh + old_content.substr(1024));
}

TEST_F(PosixFilesTest, CreatedFileTakesTheUmask) {
    mode_t old_mask = umask(027);
    int16_t handle = keep(posix_create_file(TEST_FILE, false));
    umask(old_mask);
    ASSERT_NE(handle, NO_FILE);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A symbolic link at the name, to a file or to nowhere, is neither followed
// by open nor by create: the file it points to stays as it was.
TEST_F(PosixFilesTest, SymbolicLinkAtTheNameIsRefusedAndItsTargetUntouched) {
    const std::string target = directory + "/target";
    const std::string dangling = directory + "/nowhere";
    for (bool target_exists : {true, false}) {
        const std::string& points_to = target_exists ? target : dangling;
        if (target_exists) write_whole(target, "target content");
        ASSERT_EQ(symlink(points_to.c_str(), path.c_str()), 0);
        EXPECT_EQ(keep(posix_open_file(TEST_FILE, false)), NO_FILE);
        EXPECT_NE(posix_system_error(), nullptr);
        EXPECT_EQ(keep(posix_create_file(TEST_FILE, false)), NO_FILE);
        EXPECT_NE(posix_system_error(), nullptr);
        if (target_exists) {
            EXPECT_EQ(read_whole(target), "target content");
        } else {
            EXPECT_FALSE(exists(dangling));
        }
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
}

// A FIFO would make an ordinary open wait for a partner, and a directory or
// device is no test file: each is refused and left in place.
TEST_F(PosixFilesTest, NonRegularFilesAtTheNameAreRefusedWithoutWaiting) {
    struct Case {
        const char* kind;
        mode_t type;
    };
    const Case cases[] = {{"fifo", S_IFIFO}, {"directory", S_IFDIR}, {"device", S_IFCHR}};
    for (const Case& c : cases) {
        int made = c.type == S_IFDIR   ? mkdir(path.c_str(), 0700)
                   : c.type == S_IFIFO ? mkfifo(path.c_str(), 0600)
                                       : mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3));
        if (made != 0 && c.type == S_IFCHR) continue; // no right to make devices here
        ASSERT_EQ(made, 0) << c.kind;
        EXPECT_EQ(keep(posix_open_file(TEST_FILE, false)), NO_FILE) << c.kind;
        EXPECT_NE(posix_system_error(), nullptr) << c.kind;
        EXPECT_EQ(keep(posix_create_file(TEST_FILE, false)), NO_FILE) << c.kind;
        struct stat info;
        ASSERT_EQ(lstat(path.c_str(), &info), 0) << c.kind;
        EXPECT_EQ(info.st_mode & S_IFMT, c.type) << c.kind;
        if (c.type == S_IFDIR) {
            ASSERT_EQ(rmdir(path.c_str()), 0);
        } else {
            ASSERT_EQ(unlink(path.c_str()), 0);
        }
    }
}

// Opening a device runs its driver (a serial line raises its control lines, a
// watchdog arms), and opening a FIFO is seen by whoever waits at its other
// end, so a non-regular file at the name is refused before it is opened.
// inotify reports every open of the node, so an open that touched it shows.
TEST_F(PosixFilesTest, NonRegularFilesAtTheNameAreNotOpenedAtAll) {
    struct Case {
        const char* kind;
        mode_t type;
    };
    const Case cases[] = {{"fifo", S_IFIFO}, {"device", S_IFCHR}};
    for (const Case& c : cases) {
        int made = c.type == S_IFIFO ? mkfifo(path.c_str(), 0600)
                                     : mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3));
        if (made != 0 && c.type == S_IFCHR) continue; // no right to make devices here
        ASSERT_EQ(made, 0) << c.kind;
        int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0) << std::strerror(errno);
        ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0) << c.kind;
        EXPECT_EQ(keep(posix_open_file(TEST_FILE, false)), NO_FILE) << c.kind;
        EXPECT_NE(posix_system_error(), nullptr) << c.kind;
        EXPECT_EQ(keep(posix_create_file(TEST_FILE, false)), NO_FILE) << c.kind;
        alignas(struct inotify_event) char events[4096];
        ssize_t got = read(watch, events, sizeof events);
        EXPECT_EQ(got, -1) << c.kind << " was opened";
        close(watch);
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
}

// --- Transfers ----------------------------------------------------------------

TEST_F(PosixFilesTest, ReadAtTheEndReturnsWhatIsLeftAndSeekReturnsThePosition) {
    write_whole(path, sample_bytes(1000, 3));
    int16_t handle = keep(posix_open_file(TEST_FILE, false));
    ASSERT_NE(handle, NO_FILE);
    EXPECT_EQ(posix_seek_file(handle, 512), 512);
    std::vector<char> buffer(4096);
    EXPECT_EQ(posix_read_file(handle, buffer.data(), 1024), 488);
    EXPECT_EQ(posix_system_error(), nullptr);
    EXPECT_EQ(std::string(buffer.data(), 488), sample_bytes(1000, 3).substr(512));
    EXPECT_EQ(posix_read_file(handle, buffer.data(), 512), 0);
}

struct TransferCase {
    const char* name;
    bool tmpfs;      // on /dev/shm rather than beside the other test files
    size_t misalign; // bytes the buffer lies past a 4096-byte boundary
    int32_t offset;  // file position of the transfer
    int count;       // bytes per transfer
    bool verify;
};

void PrintTo(const TransferCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectTransferTest : public PosixFilesTest,
                           public ::testing::WithParamInterface<TransferCase> {
  protected:
    void SetUp() override {
        PosixFilesTest::SetUp();
        if (GetParam().tmpfs) {
            shm_directory = make_directory("/dev/shm");
            if (shm_directory.empty()) GTEST_SKIP() << "no /dev/shm here";
            setenv("QUORVALEN_DRIVE_T", shm_directory.c_str(), 1);
            path = shm_directory + "/" + TEST_FILE_NAME;
        }
    }
    void TearDown() override {
        PosixFilesTest::TearDown();
        remove_tree(shm_directory);
    }
    std::string shm_directory;
};

// Whatever the file system makes of direct transfers, every byte goes where
// it was asked to and comes back from there.
TEST_P(DirectTransferTest, MovesTheRightBytes) {
    const TransferCase& c = GetParam();
    char* block = static_cast<char*>(posix_allocate(3 * 32768));
    ASSERT_NE(block, nullptr);
    char* buffer = block + c.misalign;
    const std::string first = sample_bytes(static_cast<size_t>(c.count), 4);
    const std::string second = sample_bytes(static_cast<size_t>(c.count), 5);

    int16_t handle = keep(posix_create_file(TEST_FILE, c.verify));
    ASSERT_NE(handle, NO_FILE) << error_text();
    ASSERT_EQ(posix_seek_file(handle, c.offset), c.offset);
    std::memcpy(buffer, first.data(), first.size());
    ASSERT_EQ(posix_write_file(handle, buffer, c.count), c.count) << error_text();
    std::memcpy(buffer, second.data(), second.size());
    ASSERT_EQ(posix_write_file(handle, buffer, c.count), c.count) << error_text();
    EXPECT_EQ(posix_system_error(), nullptr);

    ASSERT_EQ(posix_seek_file(handle, c.offset), c.offset);
    std::memset(buffer, 0, 2 * static_cast<size_t>(c.count));
    ASSERT_EQ(posix_read_file(handle, buffer, 2 * c.count), 2 * c.count) << error_text();
    EXPECT_TRUE(std::string(buffer, 2 * static_cast<size_t>(c.count)) == first + second);
    close_kept(handle);
    posix_release(block);

    const std::string on_disk = read_whole(path);
    ASSERT_EQ(on_disk.size(), static_cast<size_t>(c.offset) + 2 * static_cast<size_t>(c.count));
    EXPECT_EQ(on_disk.substr(0, static_cast<size_t>(c.offset)),
              std::string(static_cast<size_t>(c.offset), '\0'));
    EXPECT_TRUE(on_disk.substr(static_cast<size_t>(c.offset)) == first + second);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DirectTransferTest,
    ::testing::Values(TransferCase{"DiskWholeBuffer", false, 0, 0, 32256, false},
                      TransferCase{"DiskOneSectorVerified", false, 512, 1536, 512, true},
                      TransferCase{"DiskUnalignedBuffer", false, 3, 512, 512, false},
                      TransferCase{"DiskOddCountAndOffset", false, 0, 7, 333, true},
                      TransferCase{"TmpfsWholeBuffer", true, 0, 0, 32256, true},
                      TransferCase{"TmpfsOddCountAndOffset", true, 5, 7, 333, false}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return info.param.name; });

// Where the file system takes direct transfers of whole sectors (checked here
// on a scratch file), the test file keeps them; a transfer the file system
// refuses switches that file, and only that file, to ordinary transfers.
TEST_F(PosixFilesTest, DirectTransfersStayOnUntilTheFileSystemRefusesOne) {
    const std::string scratch = directory + "/probe";
    int probe = open(scratch.c_str(), O_RDWR | O_CREAT | O_DIRECT, 0600);
    if (probe < 0) GTEST_SKIP() << "this file system takes no direct transfers";
    char* block = static_cast<char*>(posix_allocate(8192));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 8192);
    bool takes_sectors = pwrite(probe, block, 512, 0) == 512;
    bool refuses_odd = pwrite(probe, block + 1, 100, 3) < 0 && errno == EINVAL;
    close(probe);
    if (!takes_sectors || !refuses_odd) GTEST_SKIP() << "direct transfers are not checked here";

    int16_t handle = keep(posix_create_file(TEST_FILE, false));
    int16_t other = keep(posix_create_file("T:other", false));
    ASSERT_NE(handle, NO_FILE);
    ASSERT_NE(other, NO_FILE);
    EXPECT_TRUE(posix_direct_transfers(handle));
    ASSERT_EQ(posix_write_file(handle, block, 512), 512);
    EXPECT_TRUE(posix_direct_transfers(handle));
    ASSERT_EQ(posix_write_file(handle, block + 1, 100), 100);
    EXPECT_FALSE(posix_direct_transfers(handle));
    EXPECT_TRUE(posix_direct_transfers(other));
    posix_release(block);
    EXPECT_EQ(read_whole(path), std::string(612, '\x5A'));
}

// A write that the file-size limit cuts short is a full device. The limit is
// set in a child process, with the signal that it would raise ignored.
TEST_F(PosixFilesTest, WriteCutShortIsAFullDevice) {
    struct Case {
        int32_t offset;
        int count;
    };
    const Case cases[] = {{512, 1024}, {1024, 512}, {0, 32256}};
    for (const Case& c : cases) {
        unlink(path.c_str());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {
                1024, 1024
            };
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
            char* buffer = static_cast<char*>(posix_allocate(32768));
            if (buffer == nullptr) _exit(11);
            std::memset(buffer, 0x33, 32768);
            int16_t handle = posix_create_file(TEST_FILE, true);
            if (handle == NO_FILE) _exit(12);
            if (posix_seek_file(handle, c.offset) != c.offset) _exit(13);
            if (posix_write_file(handle, buffer, c.count) != -1) _exit(14);
            const char* text = posix_system_error();
            if (text == nullptr || std::strcmp(text, "No space left on device") != 0) _exit(15);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "offset " << c.offset;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "offset " << c.offset << " count " << c.count;
    }
}

// --- Memory ---------------------------------------------------------------------

TEST(PosixMemory, BlocksAreAlignedForDirectTransfers) {
    for (size_t bytes : {size_t{1}, size_t{512}, size_t{32256}, size_t{1} << 20}) {
        void* block = posix_allocate(bytes);
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u) << bytes;
        std::memset(block, 0xA5, bytes);
        posix_release(block);
    }
}

TEST(PosixMemory, ImpossibleBlockGivesNullAndRecordsTheError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer stops the program on such a request";
#else
    EXPECT_EQ(posix_allocate(SIZE_MAX / 2), nullptr);
    EXPECT_EQ(error_text(), std::strerror(ENOMEM));
    void* block = posix_allocate(512);
    EXPECT_EQ(posix_system_error(), nullptr);
    posix_release(block);
#endif
}

// --- Deleting open files on termination -------------------------------------------

TEST_F(PosixFilesTest, DeletingOpenFilesRemovesOnlyTheOpenOnes) {
    int16_t first = keep(posix_create_file(TEST_FILE, false));
    int16_t second = keep(posix_create_file("T:second", false));
    int16_t closed = posix_create_file("T:closed", false);
    ASSERT_NE(first, NO_FILE);
    ASSERT_NE(second, NO_FILE);
    ASSERT_NE(closed, NO_FILE);
    posix_close_file(closed);
    posix_delete_open_files();
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(directory + "/second"));
    EXPECT_TRUE(exists(directory + "/closed"));
}

void delete_and_leave(int) {
    posix_delete_open_files();
    _exit(0);
}

TEST_F(PosixFilesTest, TerminationSignalHandlerDeletesTheOpenTestFile) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        signal(SIGTERM, delete_and_leave);
        int16_t handle = posix_create_file(TEST_FILE, true);
        char answer = handle == NO_FILE ? 'n' : 'y';
        if (write(ready[1], &answer, 1) != 1) _exit(20);
        for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, 'y');
    EXPECT_TRUE(exists(path));
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(exists(path));
}

} // namespace
