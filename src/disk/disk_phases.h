// The five timed disk phases and the passes that do their I/O. Each phase
// is a TestRoutine and draws eight blocks of the percent-complete bar.
#pragma once

// Passes: each does nothing at all when no buffer is allocated.
// Every sector from sector 0 in transfers of 63 sectors, then rewinds.
void write_whole_file();
// 100 single-sector writes from current_sector on, wrapping to sector 0.
void write_next_sectors();
// Every sector from sector 0 in transfers of 63 sectors, verified.
void read_whole_file();
// 100 single-sector verified reads from current_sector on, wrapping.
void read_next_sectors();
// 100 single-sector verified reads at sectors drawn by next_random.
void read_random_sectors();

// Phases, in the order that the benchmark runs them.
void file_write_phase();
void sector_write_phase();
void file_read_phase();
void sector_read_phase();
void random_read_phase();
