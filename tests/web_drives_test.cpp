#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "web/web_drives.h"

namespace {

struct NameCase {
    const char* label;
    const char* path;
    int error;
    const char* name; // when error is WEB_OK
};

class WebFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(WebFileName, NamesTheFileOnDriveCOnly) {
    char name[WEB_NAME_ROOM] = "untouched";
    EXPECT_EQ(web_file_name(GetParam().path, name), GetParam().error);
    if (GetParam().error == WEB_OK) {
        EXPECT_STREQ(name, GetParam().name);
    }
}

const std::string LONGEST(WEB_NAME_ROOM - 1, 'x');
const std::string TOO_LONG = "C:" + std::string(WEB_NAME_ROOM, 'x');
const std::string LONGEST_PATH = "C:" + LONGEST;

INSTANTIATE_TEST_SUITE_P(
    WebDrives, WebFileName,
    ::testing::Values(NameCase{"TestFile", "C:$DEMO$$$.$$$", WEB_OK, "$DEMO$$$.$$$"},
                      NameCase{"LowerCaseDrive", "c:$DEMO$$$.$$$", WEB_OK, "$DEMO$$$.$$$"},
                      NameCase{"LongestName", LONGEST_PATH.c_str(), WEB_OK, LONGEST.c_str()},
                      NameCase{"OtherDrive", "D:$DEMO$$$.$$$", WEB_NO_DRIVE, nullptr},
                      NameCase{"DriveA", "A:x", WEB_NO_DRIVE, nullptr},
                      NameCase{"NoDrive", "$DEMO$$$.$$$", WEB_BAD_NAME, nullptr},
                      NameCase{"EmptyName", "C:", WEB_BAD_NAME, nullptr},
                      NameCase{"Folder", "C:a/b", WEB_BAD_NAME, nullptr},
                      NameCase{"BackslashFolder", "C:a\\b", WEB_BAD_NAME, nullptr},
                      NameCase{"Parent", "C:..", WEB_BAD_NAME, nullptr},
                      NameCase{"Itself", "C:.", WEB_BAD_NAME, nullptr},
                      NameCase{"TooLong", TOO_LONG.c_str(), WEB_BAD_NAME, nullptr}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

struct SpaceCase {
    const char* label;
    double bytes;
    uint16_t sectors_per_cluster;
    uint16_t free_clusters;
};

class WebDriveSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(WebDriveSpace, SplitsTheFreeBytesIntoClusters) {
    const DriveSpace space = web_drive_space(GetParam().bytes);
    EXPECT_EQ(space.sectors_per_cluster, GetParam().sectors_per_cluster);
    EXPECT_EQ(space.free_clusters, GetParam().free_clusters);
    if (space.sectors_per_cluster != NO_SUCH_DRIVE) {
        EXPECT_EQ(space.bytes_per_sector, 512);
        EXPECT_LE(512.0 * space.sectors_per_cluster * space.free_clusters, GetParam().bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WebDrives, WebDriveSpace,
    ::testing::Values(SpaceCase{"Nothing", 0, 1, 0}, SpaceCase{"LessThanASector", 511, 1, 0},
                      SpaceCase{"PartSectorsRoundDown", 5000.5, 1, 9},
                      SpaceCase{"LargestOneSectorClusters", 65535.0 * 512, 1, 65535},
                      SpaceCase{"OneSectorMore", 65536.0 * 512, 2, 32768},
                      SpaceCase{"TheTestFilesNeed", 2128.0 * 1024, 1, 4256},
                      SpaceCase{"HeldBelowTwoGigabytes", 1e12, 64, 65535},
                      SpaceCase{"NoStorage", -1, NO_SUCH_DRIVE, 0},
                      SpaceCase{"NotANumber", std::nan(""), NO_SUCH_DRIVE, 0}),
    [](const ::testing::TestParamInfo<SpaceCase>& info) { return std::string(info.param.label); });

TEST(WebErrorText, NamesEveryErrorAndNothingForSuccess) {
    EXPECT_EQ(web_error_text(WEB_OK), nullptr);
    for (int e = WEB_NOT_FOUND; e <= WEB_NO_DRIVE; ++e) {
        ASSERT_NE(web_error_text(e), nullptr) << e;
        EXPECT_GT(std::string(web_error_text(e)).size(), 0u) << e;
    }
    EXPECT_STREQ(web_error_text(WEB_FULL), "No space left on device");
    EXPECT_STREQ(web_error_text(99), web_error_text(WEB_STORAGE_ERROR));
}

} // namespace
