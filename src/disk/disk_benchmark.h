#pragma once

// "?:$DEMO$$$.$$$": the test file's path on the chosen drive. Its first
// character is the mode byte: the pass loop writes there the drive letter
// of each pass, or CPU_ONLY_MARK (control/prompts.h) for CPU tests only,
// and the report reads it to choose its layout.
extern char test_file_path[15];

extern double sequential_index;
extern double random_index;

// Milliseconds that each phase takes on the reference machine, whose
// indices are 1.0.
inline constexpr double FILE_WRITE_REFERENCE_MS = 21590.0;
inline constexpr double SECTOR_WRITE_REFERENCE_MS = 202400.0;
inline constexpr double FILE_READ_REFERENCE_MS = 10220.0;
inline constexpr double SECTOR_READ_REFERENCE_MS = 74980.0;
inline constexpr double RANDOM_READ_REFERENCE_MS = 306490.0;

// Creates the test file on the drive that test_file_path names, times the
// five disk phases, deletes the file and leaves the two indices (0.0 when a
// termination came).
void run_disk_benchmark();
// The mode byte and the indices as a fresh run starts with them, for a
// process that runs the program more than once (the tests).
void reset_disk_benchmark();
