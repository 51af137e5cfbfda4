#include "program_state.h"

#include "console/break_handling.h"
#include "console/screen.h"
#include "control/introduction.h"
#include "control/prompts.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "disk/disk_benchmark.h"
#include "disk/sector_io.h"

// Each module that keeps state resets its own.
void reset_program_state() {
    reset_break_handling();
    reset_screen();
    reset_introduction();
    reset_prompts();
    reset_report();
    reset_cpu_benchmark();
    reset_disk_benchmark();
    reset_test_file();
}
