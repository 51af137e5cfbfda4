// Expected screens for tests, compared cell by cell: rows of code page 437
// text and, beside them, rows of attribute keys that a legend turns into
// attribute bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/video_model.h"

struct GoldenScreen {
    int first_row;
    // One entry per screen row from first_row on; each is padded with blanks
    // to 80 columns.
    std::vector<std::string> text;
    // One entry per text row, one key per cell; a row shorter than 80 cells
    // repeats its last key to the end of the row.
    std::vector<std::string> attrs;
    std::map<char, uint8_t> legend;
};

// Success when every cell of the golden rows holds the expected character
// and attribute; otherwise the first differing cells and the rows as shown.
::testing::AssertionResult matches_golden(const VideoModel& screen, const GoldenScreen& golden);
