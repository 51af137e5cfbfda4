#include "disk/disk_phases.h"

#include "console/break_handling.h"
#include "console/console_io.h"
#include "cpu/progress_tick.h"
#include "disk/sector_io.h"

namespace {

// A batch phase makes 40 batches of 100 transfers whatever the file's size.
constexpr int32_t BATCH_PHASE_BOUND = 4000;
constexpr int32_t BATCH_SIZE = 100;
constexpr int32_t PHASE_BLOCKS = 8;

uint8_t* buffer_sector(int32_t i) {
    return disk_buffer + i * SECTOR_SIZE;
}

// Every transfer starts at a multiple of 63, so buffer sector i always meets
// file sectors whose pattern index is i. A pending termination makes the
// transfers do nothing, but current_sector still steps to the end.
void transfer_whole_file(void (*transfer)(uint8_t*, int16_t)) {
    rewind_test_file();
    while (file_sectors - current_sector >= BUFFER_SECTORS) {
        transfer(disk_buffer, static_cast<int16_t>(BUFFER_SECTORS));
        current_sector += BUFFER_SECTORS;
    }
    const int32_t rest = file_sectors % BUFFER_SECTORS;
    if (rest > 0) {
        transfer(disk_buffer, static_cast<int16_t>(rest));
        current_sector += rest;
    }
}

// Sequential single-sector transfers rely on the position the one before
// left; only the wrap at the end of the file positions the file.
void step_to_next_sector() {
    current_sector += 1;
    if (current_sector >= file_sectors) {
        current_sector = 0;
        pos();
    }
}

void whole_file_phase(void (*pass)()) {
    for (int32_t i = 0; i < PHASE_BLOCKS / 2; ++i) progress_tick();
    pass();
    for (int32_t i = 0; i < PHASE_BLOCKS / 2; ++i) progress_tick();
}

// A termination skips the remaining batches, but every block is still drawn.
void batch_phase(void (*batch)()) {
    int32_t counter = 0;
    int32_t next_tick = 0;
    int32_t k = 1;
    while (counter < BATCH_PHASE_BOUND) {
        if (counter >= next_tick) {
            next_tick = (k * BATCH_PHASE_BOUND) / PHASE_BLOCKS;
            k += 1;
            progress_tick();
        }
        if (!check_termination()) batch();
        counter += BATCH_SIZE;
    }
}

} // namespace

void write_whole_file() {
    if (disk_buffer == nullptr) return;
    transfer_whole_file(dw);
    if (current_sector != file_sectors)
        error_printf("Internal error; created %ld sectors\n", static_cast<long>(current_sector));
    rewind_test_file();
}

void write_next_sectors() {
    if (disk_buffer == nullptr) return;
    for (int32_t i = 0; i < BATCH_SIZE; ++i) {
        dw(buffer_sector(current_sector % BUFFER_SECTORS), 1);
        step_to_next_sector();
    }
}

void read_whole_file() {
    if (disk_buffer == nullptr) return;
    transfer_whole_file(dr);
    if (current_sector != file_sectors)
        error_printf("Internal error; read %ld sectors\n", static_cast<long>(current_sector));
}

void read_next_sectors() {
    if (disk_buffer == nullptr) return;
    for (int32_t i = 0; i < BATCH_SIZE; ++i) {
        dr(buffer_sector(0), 1);
        step_to_next_sector();
    }
}

void read_random_sectors() {
    if (disk_buffer == nullptr) return;
    for (int32_t i = 0; i < BATCH_SIZE; ++i) {
        current_sector = static_cast<int32_t>(next_random()) % file_sectors;
        pos();
        dr(buffer_sector(0), 1);
    }
}

void file_write_phase() {
    whole_file_phase(write_whole_file);
}
void sector_write_phase() {
    batch_phase(write_next_sectors);
}
void file_read_phase() {
    whole_file_phase(read_whole_file);
}
void sector_read_phase() {
    batch_phase(read_next_sectors);
}
void random_read_phase() {
    batch_phase(read_random_sectors);
}
