// The emulated PC's drives: the hard disk C and the floppy drives A and B,
// each an in-memory drive of whole clusters, with faults that a test arms
// before the run. File names are DOS names in upper case, without the drive
// prefix; there are no directories.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Where on the disk a critical error happened, as int 24h's AH bits 1-2 say.
enum class DiskArea : uint8_t { dos = 0, fat = 1, directory = 2, data = 3 };

// int 24h's error codes (DI's low byte) that the drives give.
inline constexpr uint8_t DRIVE_NOT_READY = 0x02, WRITE_FAULT = 0x0A, READ_FAULT = 0x0B;
inline constexpr uint8_t SECTOR_NOT_FOUND = 0x08;

// A critical error that a call of the drive meets: at the at-th call of
// function on the drive (counting from 1), in area, for times attempts in a
// row (each Retry is an attempt). With times 0 the disk is taken out there:
// that attempt meets the error, and every later call on the drive finds it
// empty.
struct CriticalFault {
    uint8_t function = 0; // 36h, 3Ch, 3Dh, 3Eh, 3Fh, 40h or 41h; 0 leaves it unarmed
    uint32_t at = 1;
    DiskArea area = DiskArea::data;
    bool write = false;
    uint8_t error = DRIVE_NOT_READY;
    uint32_t times = 1;
};

// A fault fires at the n-th call of its kind (counting from 1) on any file of
// the drive; 0 leaves it unarmed.
struct DriveFaults {
    uint16_t create_error = 0;    // the create (3Ch) fails with this code
    uint32_t short_read_at = 0;   // the read moves half the bytes asked for
    uint32_t seek_fails_at = 0;   // the seek fails with "invalid handle"
    uint32_t disk_full_after = 0; // after this many writes no cluster is free
    int32_t bad_byte_sector = -1; // reads of this sector give its first byte inverted
    CriticalFault critical;
};

struct Drive {
    // A floppy drive without a disk in it: every call on it meets "drive not
    // ready" in the DOS area (DOS reads the boot sector to learn the disk).
    bool has_disk = true;
    uint16_t sectors_per_cluster = 4;
    uint16_t bytes_per_sector = 512;
    uint16_t total_clusters = 20000;
    // Clusters free before any file of the drive is counted.
    uint16_t free_clusters = 12000;
    std::map<std::string, std::vector<uint8_t>> files;
    DriveFaults faults;
    uint32_t writes = 0, reads = 0, seeks = 0;
    std::map<uint8_t, uint32_t> calls;   // by int 21h function
    uint32_t critical_attempts_left = 0; // of the critical fault once it fired
};

// A drive of a 360 KB floppy disk.
Drive floppy_360k();
// An empty floppy drive.
Drive empty_floppy_drive();

// The PC's drives: A and B floppy drives, empty unless a test puts a disk
// in, and the hard disk C.
struct DriveState {
    Drive drive_a = empty_floppy_drive(), drive_b = empty_floppy_drive();
    Drive drive_c;
};

// The drive of a letter, or nullptr for one this PC has not.
Drive* drive_of(DriveState& drives, char letter);

// What the disk costs in blocks of the clock (timer.h): per transfer, per
// sector moved and per seek, which gives disk figures of a few times the
// reference PC's.
inline constexpr uint64_t DISK_CALL_BLOCKS = 2250;
inline constexpr uint64_t DISK_SECTOR_BLOCKS = 675;
inline constexpr uint64_t DISK_SEEK_BLOCKS = 3750;

// The critical error that an attempt of a call (of an int 21h function)
// meets on the drive, if any: on a drive without a disk every attempt; else
// the drive's armed fault (DriveFaults::critical), counted from the first
// attempts of its function.
bool drive_meets_critical_error(Drive& d, uint8_t function, bool first_attempt,
                                CriticalFault& fault);

uint32_t cluster_bytes(const Drive& d);
// Free clusters now: the free space less what the files take.
uint16_t drive_free_clusters(const Drive& d);
// The bytes of a write of count at position that the free clusters can hold.
uint32_t drive_room_for_write(const Drive& d, const std::string& name, uint32_t position,
                              uint32_t count);
