#include "program_state.h"

#include <cstring>
#include <string>

#include "console/break_handling.h"
#include "console/platform.h"
#include "console/screen.h"
#include "control/introduction.h"
#include "control/prompts.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "disk/disk_benchmark.h"
#include "disk/test_file.h"

namespace {

// What the program's own modifiable tables hold before anything has run.
// They are constant-initialised, so these copies, made during dynamic
// initialisation, see them as they were built.
struct StartState {
    char banner[BANNER_ROWS][BANNER_RECORD];
    std::string version_line;
    ResultRow table[7];
    char path[sizeof test_file_path];
    TextWindow windows[3];
    int16_t attrs[4];

    StartState() : version_line(intro_lines[0]) {
        std::memcpy(banner, banner_lines, sizeof banner);
        std::memcpy(table, reference_table, sizeof table);
        std::memcpy(path, test_file_path, sizeof path);
        windows[0] = banner_window;
        windows[1] = banner_lower_window;
        windows[2] = text_window;
        attrs[0] = banner_top_attr;
        attrs[1] = banner_lower_attr;
        attrs[2] = text_attr;
        attrs[3] = highlight_attr;
    }
};

const StartState start;

void reset_control_state() {
    std::memcpy(banner_lines, start.banner, sizeof banner_lines);
    // Line 0 is the program's own modifiable version line.
    std::memcpy(const_cast<char*>(intro_lines[0]), start.version_line.c_str(),
                start.version_line.size() + 1);
    std::memcpy(reference_table, start.table, sizeof reference_table);
    std::memcpy(test_file_path, start.path, sizeof test_file_path);
    system_name[0] = '\0';
}

void reset_screen_state() {
    banner_window = start.windows[0];
    banner_lower_window = start.windows[1];
    text_window = start.windows[2];
    banner_top_attr = start.attrs[0];
    banner_lower_attr = start.attrs[1];
    text_attr = start.attrs[2];
    highlight_attr = start.attrs[3];
    cursor_pos = ScreenPos{0, 0};
}

void reset_benchmark_state() {
    cpu_index = 0.0;
    sequential_index = 0.0;
    random_index = 0.0;
    disk_buffer = nullptr;
    test_file_handle = NO_FILE;
    test_file_name[0] = '\0';
    current_sector = 0;
    file_sectors = 0;
    random_seed = 0;
}

} // namespace

void reset_program_state() {
    termination_pending.store(0);
    termination_notice_shown = 0;
    reset_control_state();
    reset_screen_state();
    reset_benchmark_state();
}
