#include "disk/sector_io.h"

#include <cstring>

#include "console/break_handling.h"
#include "console/console_io.h"
#include "platform/platform.h"

uint8_t* disk_buffer = nullptr;
int16_t test_file_handle = NO_FILE;
char test_file_name[TEST_FILE_NAME_MAX + 1] = "";
int32_t current_sector = 0;
int32_t file_sectors = 0;
uint32_t random_seed = 0;

namespace {

constexpr uint32_t RANDOM_MULTIPLIER = 0x033960CD; // 54,091,981
constexpr uint32_t RANDOM_INCREMENT = 0x361962E7;  // 907,633,383

void fill_buffer() {
    for (int32_t i = 0; i < BUFFER_SECTORS; ++i)
        std::memset(disk_buffer + i * SECTOR_SIZE, pattern_table[i], SECTOR_SIZE);
}

// The file is deleted on every way out, so each fatal report after the file
// could exist ends here.
[[noreturn]] void abort_disk_run(int code) {
    remove_test_file();
    platform().exit(code);
}

int16_t byte_count(int16_t sectors) {
    return static_cast<int16_t>(sectors * SECTOR_SIZE);
}

// Only the first and last byte of each sector are compared: enough to catch
// a transfer that landed in the wrong place, cheap enough to stay out of the
// measured times. Sector j of the transfer holds the pattern of
// current_sector + j.
bool sectors_match_patterns(const uint8_t* buffer, int16_t count) {
    int32_t k = current_sector % BUFFER_SECTORS;
    const int32_t end = byte_count(count);
    for (int32_t offset = 0; offset < end; offset += SECTOR_SIZE) {
        const uint8_t expected = pattern_table[k];
        if (buffer[offset] != expected || buffer[offset + SECTOR_SIZE - 1] != expected)
            return false;
        k = (k + 1) % BUFFER_SECTORS;
    }
    return true;
}

} // namespace

void d_create(const char* name, int32_t sectors) {
    disk_buffer = static_cast<uint8_t*>(platform().files->allocate(BUFFER_BYTES));
    if (disk_buffer == nullptr) {
        // Nothing exists yet that would need removing.
        test_file_handle = NO_FILE;
        error_printf("No memory for disk buffer. Aborting.\n");
        platform().exit(1);
    }
    fill_buffer();
    std::strncpy(test_file_name, name, TEST_FILE_NAME_MAX);
    test_file_name[TEST_FILE_NAME_MAX] = '\0';
    file_sectors = sectors;
    // A file left by an earlier run is reused as it stands, never truncated.
    test_file_handle = platform().files->open_file(test_file_name);
    if (test_file_handle == NO_FILE)
        test_file_handle = platform().files->create_file(test_file_name);
    if (test_file_handle == NO_FILE) {
        report_system_error("\n\nKestobern (d_create)");
        error_printf("Unable to create file \"%s\". Aborting.\n", test_file_name);
        abort_disk_run(1);
    }
}

// The offset is formed unsigned: a sector whose offset passes the 32-bit
// signed range wraps round instead of overflowing.
void pos() {
    const int32_t offset =
        static_cast<int32_t>(static_cast<uint32_t>(current_sector) * uint32_t{SECTOR_SIZE});
    if (platform().files->seek_file(test_file_handle, offset) != offset) {
        report_system_error("\n\nKestobern (pos)");
        error_printf("Error in lseek. (%ld). Aborting.\n", static_cast<long>(offset));
        abort_disk_run(2);
    }
}

void rewind_test_file() {
    current_sector = 0;
    pos();
}

void dw(uint8_t* buffer, int16_t count) {
    if (check_termination()) return;
    const int16_t bytes = byte_count(count);
    const int written = platform().files->write_file(test_file_handle, buffer, bytes);
    if (written != bytes) {
        report_system_error("\n\nKestobern (dw)");
        error_printf("\n Error writing sector %ld (%d/%d). Aborting.\n",
                     static_cast<long>(current_sector), bytes, written);
        abort_disk_run(2);
    }
}

void dr(uint8_t* buffer, int16_t count) {
    if (check_termination()) return;
    const int16_t bytes = byte_count(count);
    const int read = platform().files->read_file(test_file_handle, buffer, bytes);
    if (read != bytes) {
        report_system_error("\n\nKestobern (dr)");
        error_printf("\n Error reading sector %ld (%d/%d). Aborting.\n",
                     static_cast<long>(current_sector), bytes, read);
        abort_disk_run(2);
    }
    if (!sectors_match_patterns(buffer, count)) {
        // The report names the first sector of the transfer.
        error_printf("\n Pattern read error sector %ld. Aborting. \n",
                     static_cast<long>(current_sector));
        abort_disk_run(2);
    }
}

// Close and delete results are ignored: there is nothing left to do about
// them on the way out.
void remove_test_file() {
    if (test_file_handle != NO_FILE) {
        platform().files->close_file(test_file_handle);
        platform().files->delete_file(test_file_name);
        test_file_handle = NO_FILE;
    }
    if (disk_buffer != nullptr) {
        platform().files->release(disk_buffer);
        disk_buffer = nullptr;
    }
}

// The seed wraps modulo 2^32; the result is its top 15 bits.
int16_t next_random() {
    random_seed = random_seed * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    return static_cast<int16_t>((random_seed >> 17) & 0x7FFF);
}

void reset_test_file() {
    disk_buffer = nullptr;
    test_file_handle = NO_FILE;
    test_file_name[0] = '\0';
    current_sector = 0;
    file_sectors = 0;
    random_seed = 0;
}
