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
