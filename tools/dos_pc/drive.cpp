#include "drive.h"

Drive floppy_360k() {
    Drive d;
    d.sectors_per_cluster = 2;
    d.total_clusters = 354;
    d.free_clusters = 354;
    return d;
}

Drive empty_floppy_drive() {
    Drive d = floppy_360k();
    d.has_disk = false;
    return d;
}

Drive* drive_of(DriveState& drives, char letter) {
    switch (letter) {
    case 'A': return &drives.drive_a;
    case 'B': return &drives.drive_b;
    case 'C': return &drives.drive_c;
    }
    return nullptr;
}

bool drive_meets_critical_error(Drive& d, uint8_t function, bool first_attempt,
                                CriticalFault& fault) {
    if (!d.has_disk) {
        fault = CriticalFault{function, 1, DiskArea::dos, false, DRIVE_NOT_READY, 1};
        return true;
    }
    // The armed fault fires at the at-th call of its function for its times
    // attempts (times 0: the disk is taken out at that attempt).
    const CriticalFault& armed = d.faults.critical;
    if (first_attempt && ++d.calls[function] == armed.at && armed.function == function) {
        if (armed.times == 0) d.has_disk = false;
        d.critical_attempts_left = armed.times == 0 ? 1 : armed.times;
    }
    if (d.critical_attempts_left == 0 || armed.function != function) return false;
    --d.critical_attempts_left;
    fault = armed;
    return true;
}

uint32_t cluster_bytes(const Drive& d) {
    return uint32_t{d.sectors_per_cluster} * d.bytes_per_sector;
}

namespace {
uint32_t clusters_for(const Drive& d, uint64_t bytes) {
    return static_cast<uint32_t>((bytes + cluster_bytes(d) - 1) / cluster_bytes(d));
}
} // namespace

uint16_t drive_free_clusters(const Drive& d) {
    uint32_t used = 0;
    for (const auto& [name, data] : d.files) used += clusters_for(d, data.size());
    return used >= d.free_clusters ? 0 : static_cast<uint16_t>(d.free_clusters - used);
}

uint32_t drive_room_for_write(const Drive& d, const std::string& name, uint32_t position,
                              uint32_t count) {
    auto it = d.files.find(name);
    uint64_t size = it == d.files.end() ? 0 : it->second.size();
    uint64_t end = uint64_t{position} + count;
    if (end <= size) return count;
    uint64_t allocated = uint64_t{clusters_for(d, size)} * cluster_bytes(d);
    uint64_t limit = allocated + uint64_t{drive_free_clusters(d)} * cluster_bytes(d);
    if (end <= limit) return count;
    return limit <= position ? 0 : static_cast<uint32_t>(limit - position);
}
