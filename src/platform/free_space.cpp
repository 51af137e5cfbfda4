#include "platform/free_space.h"

#include "platform/disk_buffer.h"

namespace {

constexpr uint64_t LARGEST_CLUSTER_COUNT = 0xFFFF;

} // namespace

DriveSpace split_free_space(uint64_t bytes) {
    uint64_t sectors = bytes / SECTOR_SIZE;
    const uint64_t most_sectors = LARGEST_FREE_BYTES / SECTOR_SIZE;
    if (sectors > most_sectors) sectors = most_sectors;
    uint64_t sectors_per_cluster = 1;
    while (sectors / sectors_per_cluster > LARGEST_CLUSTER_COUNT) sectors_per_cluster *= 2;
    return DriveSpace{static_cast<uint16_t>(sectors_per_cluster),
                      static_cast<uint16_t>(sectors / sectors_per_cluster),
                      static_cast<uint16_t>(SECTOR_SIZE)};
}
