// The emulated PC's hard disk: an in-memory drive of whole clusters, with
// faults that a test arms before the run. File names are DOS names in upper
// case, without the drive prefix; there are no directories.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A fault fires at the n-th call of its kind (counting from 1) on any file of
// the drive; 0 leaves it unarmed.
struct DriveFaults {
    uint16_t create_error = 0;            // open finds no file, create fails with this code
    uint32_t write_fault_at = 0;          // critical error: write fault (int 24h)
    uint32_t read_fault_at = 0;           // critical error: read fault (int 24h)
    uint32_t short_read_at = 0;           // the read moves half the bytes asked for
    uint32_t seek_fails_at = 0;           // the seek fails with "invalid handle"
    uint32_t disk_full_after = 0;         // after this many writes no cluster is free
    int32_t bad_byte_sector = -1;         // reads of this sector give its first byte inverted
    bool not_ready_at_free_space = false; // critical error: drive not ready, at 36h
};

struct Drive {
    uint16_t sectors_per_cluster = 4;
    uint16_t bytes_per_sector = 512;
    uint16_t total_clusters = 20000;
    // Clusters free before any file of the drive is counted.
    uint16_t free_clusters = 12000;
    std::map<std::string, std::vector<uint8_t>> files;
    DriveFaults faults;
    uint32_t writes = 0, reads = 0, seeks = 0;
};

uint32_t cluster_bytes(const Drive& d);
// Free clusters now: the free space less what the files take.
uint16_t drive_free_clusters(const Drive& d);
// The bytes of a write of count at position that the free clusters can hold.
uint32_t drive_room_for_write(const Drive& d, const std::string& name, uint32_t position,
                              uint32_t count);
