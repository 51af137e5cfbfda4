// The figures that the README gives of the program, held to the program's
// own: the reference machines' indices as the report shows them (to one
// decimal), the tests' reference times, the test file's size and
// transfers, and the room a drive needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "control/prompts.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "disk/disk_benchmark.h"
#include "disk/sector_io.h"
#include "platform/disk_buffer.h"

namespace {

// The text with each run of white space one space, as a paragraph reads
// whatever its line breaks.
std::string collapsed(const std::string& text) {
    std::istringstream words(text);
    std::string out;
    for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string readme() {
    std::ifstream in(std::string(QUORVALEN_SOURCE_DIR) + "/README.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string one_decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string seconds(double ms) {
    return one_decimal(ms / 1000.0);
}

// 2048000 as "2,048,000".
std::string with_thousands(int32_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// The README's line that starts with start, or nothing.
std::string line_starting(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

TEST(ReadmeFigures, TheReferenceTableIsTheReports) {
    const std::string text = readme();
    ASSERT_FALSE(text.empty());
    for (int i = 0; i < 5; ++i) {
        const ResultRow& row = reference_table[i];
        const std::string start = std::string("| ") + collapsed(row.name) + " |";
        const std::string end = std::string("| ") + one_decimal(row.cpu) + " | " +
                                one_decimal(row.sequential) + " | " + one_decimal(row.random) +
                                " |";
        const std::string line = line_starting(text, start);
        ASSERT_FALSE(line.empty()) << "no row of the README's table for " << row.name;
        EXPECT_TRUE(line.size() >= end.size() &&
                    line.compare(line.size() - end.size(), end.size(), end) == 0)
            << "the README's row for " << row.name << " reads " << line << ", want it to end "
            << end;
    }
}

TEST(ReadmeFigures, TheReferenceTimesAreTheProgramsOwn) {
    const std::string text = collapsed(readme());
    const std::string wanted[] = {
        std::string("which take ") + seconds(FIB_REFERENCE_MS) + ", " + seconds(FILL_REFERENCE_MS) +
            " and " + seconds(SIEVE_REFERENCE_MS) + " s on the Model 99",
        std::string("(") + seconds(FILE_WRITE_REFERENCE_MS) + ", " +
            seconds(FILE_READ_REFERENCE_MS) + ", " + seconds(SECTOR_WRITE_REFERENCE_MS) + " and " +
            seconds(SECTOR_READ_REFERENCE_MS) + " s on the Model 99)",
        std::string("(") + seconds(RANDOM_READ_REFERENCE_MS) + " s on the Model 99)",
    };
    for (const std::string& phrase : wanted)
        EXPECT_NE(text.find(phrase), std::string::npos) << "the README does not say: " << phrase;
}

TEST(ReadmeFigures, TheTestFileAndTheDrivesRoomAreTheProgramsOwn) {
    const std::string text = collapsed(readme());
    const std::string wanted[] = {
        std::string("a ") + with_thousands(TEST_FILE_SECTORS * SECTOR_SIZE) + "-byte test file",
        std::string("transfers of ") + std::to_string(BUFFER_SECTORS) + " sectors (" +
            one_decimal(BUFFER_BYTES / 1024.0) + " KB)",
        std::string("one ") + std::to_string(SECTOR_SIZE) + "-byte sector at a time",
        std::string("A drive needs ") + std::to_string(REQUIRED_FREE_KB) + " KB free.",
        std::string("less than ") + std::to_string(REQUIRED_FREE_KB) + " KB free",
    };
    for (const std::string& phrase : wanted)
        EXPECT_NE(text.find(phrase), std::string::npos) << "the README does not say: " << phrase;
}

} // namespace
