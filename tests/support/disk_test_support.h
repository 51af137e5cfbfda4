// Helpers shared by the disk tests: files laid out as the benchmark writes
// them, and counts over the fake's transfer log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/sector_io.h"
#include "fake_platform.h"
#include "test_helpers.h"

inline const std::string DISK_TEST_FILE = "C:$DEMO$$$.$$$";

// Sector s holds 512 copies of pattern_table[s mod 63].
inline std::vector<uint8_t> pattern_layout(int32_t sectors) {
    std::vector<uint8_t> data;
    for (int32_t s = 0; s < sectors; ++s)
        data.insert(data.end(), SECTOR_SIZE, pattern_table[s % BUFFER_SECTORS]);
    return data;
}

inline std::vector<FakePlatform::Transfer> transfers_of(const FakePlatform& f, char kind) {
    std::vector<FakePlatform::Transfer> picked;
    for (const auto& t : f.transfers)
        if (t.kind == kind) picked.push_back(t);
    return picked;
}
