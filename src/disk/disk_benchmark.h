#pragma once

// "?:$DEMO$$$.$$$": the test file's path on the chosen drive. Its first
// character is the mode byte: the pass loop writes there the drive letter
// of each pass, or CPU_ONLY_MARK (control/prompts.h) for CPU tests only,
// and the report reads it to choose its layout.
extern char test_file_path[15];

extern double sequential_index;
extern double random_index;

// Creates the test file on the drive that test_file_path names, times the
// five disk phases, deletes the file and leaves the two indices (0.0 when a
// termination came).
void run_disk_benchmark();
// The mode byte and the indices as a fresh run starts with them, for a
// process that runs the program more than once (the tests).
void reset_disk_benchmark();
