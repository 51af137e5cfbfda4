// The reading of a build's record (built_paths.h), on a record made here:
// a name gives its own line's path, not that of a longer name it begins,
// and a name or a record that is not there gives nothing.
#include "built_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class BuildRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "record.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::ofstream(folder + "/built-paths.txt") << "dos_exe_copy=/elsewhere/COPY.EXE\n"
                                                      "dos_exe=/build-dos/QUORVALE.EXE\n"
                                                      "odd=/a=b\n"
                                                      "dos_exe=/second/QUORVALE.EXE\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

TEST_F(BuildRecord, GivesThePathOfEachName) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"dos_exe", "/build-dos/QUORVALE.EXE"},  // the first line of the name
        {"dos_exe_copy", "/elsewhere/COPY.EXE"}, // a longer name of its own
        {"odd", "/a=b"},                         // the path after the first '='
        {"dos", ""},                             // the start of a name is none
        {"dos_elf", ""},                         // a name the record has not
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(built_path(folder, c.name), c.path) << c.name;
}

TEST_F(BuildRecord, AFolderWithoutARecordGivesNothing) {
    EXPECT_EQ(built_path(folder + "/nothing", "dos_exe"), "");
}

} // namespace
