#include "disk/disk_benchmark.h"

#include "console/break_handling.h"
#include "cpu/timing.h"
#include "disk/disk_phases.h"
#include "disk/sector_io.h"
#include "disk/test_file_name.h"

char test_file_path[15] = "?:" TEST_FILE_NAME;
double sequential_index = 0.0;
double random_index = 0.0;

namespace {

// The weight of each phase in the sequential index. The large transfers
// weigh 6 of the 8.
constexpr double FILE_WRITE_WEIGHT = 2.0;
constexpr double SECTOR_WRITE_WEIGHT = 1.0;
constexpr double FILE_READ_WEIGHT = 4.0;
constexpr double SECTOR_READ_WEIGHT = 1.0;
constexpr double WEIGHT_SUM = 8.0;

double weighted_ratio(double reference_ms, int32_t measured_ms, double weight) {
    return reference_ms / static_cast<double>(measured_ms) * weight;
}

// The rewind puts the file back at sector 0 before the clock starts, so that
// the positioning is not part of the phase's time.
void rewind_and_time(TestRoutine phase, int32_t* elapsed_ms) {
    rewind_test_file();
    time_run(phase, elapsed_ms);
}

} // namespace

// The pass loop writes only the mode byte, over the '?' that it holds at
// the start.
void reset_disk_benchmark() {
    test_file_path[0] = '?';
    sequential_index = 0.0;
    random_index = 0.0;
}

// A termination at any point leaves both indices at 0.0 and skips the phases
// after the one it came in; the test file is deleted whatever happened. The
// terms are added in phase order; a time of 0 gives infinity and a negative
// time (a run across midnight) a negative term, both used as they are.
void run_disk_benchmark() {
    sequential_index = 0.0;
    random_index = 0.0;
    if (check_termination()) return;
    d_create(test_file_path, TEST_FILE_SECTORS);
    int32_t file_write_ms = 0;
    int32_t sector_write_ms = 0;
    int32_t file_read_ms = 0;
    int32_t sector_read_ms = 0;
    int32_t random_read_ms = 0;
    if (!check_termination()) time_run(file_write_phase, &file_write_ms);
    if (!check_termination()) rewind_and_time(sector_write_phase, &sector_write_ms);
    if (!check_termination()) rewind_and_time(file_read_phase, &file_read_ms);
    if (!check_termination()) rewind_and_time(sector_read_phase, &sector_read_ms);
    if (!check_termination()) rewind_and_time(random_read_phase, &random_read_ms);
    remove_test_file();
    if (check_termination()) return;
    double sum = weighted_ratio(FILE_WRITE_REFERENCE_MS, file_write_ms, FILE_WRITE_WEIGHT);
    sum = sum + weighted_ratio(SECTOR_WRITE_REFERENCE_MS, sector_write_ms, SECTOR_WRITE_WEIGHT);
    sum = sum + weighted_ratio(FILE_READ_REFERENCE_MS, file_read_ms, FILE_READ_WEIGHT);
    sum = sum + weighted_ratio(SECTOR_READ_REFERENCE_MS, sector_read_ms, SECTOR_READ_WEIGHT);
    sequential_index = sum / WEIGHT_SUM;
    random_index = RANDOM_READ_REFERENCE_MS / static_cast<double>(random_read_ms);
}
