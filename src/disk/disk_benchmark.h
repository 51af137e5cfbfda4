#pragma once

extern double sequential_index;
extern double random_index;

// Creates the test file on the drive that test_file_path names, times the
// five disk phases, deletes the file and leaves the two indices (0.0 when a
// termination came).
void run_disk_benchmark();
