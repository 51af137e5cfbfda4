#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "console/break_handling.h"
#include "console/screen.h"
#include "control/introduction.h"
#include "control/program.h"
#include "control/prompts.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "disk/disk_benchmark.h"
#include "disk/sector_io.h"
#include "fake_session.h"

namespace {

// Every piece of state that a run keeps, by module, as readable text.
using State = std::map<std::string, std::string>;

template <typename... Values> std::string text_of(const Values&... values) {
    std::ostringstream out;
    ((out << values << ' '), ...);
    return out.str();
}

std::string window_text(const TextWindow& w) {
    return text_of(w.page, w.top, w.left, w.bottom, w.right);
}

State program_state() {
    State state;
    state["break handling"] =
        text_of(int{termination_pending.load()}, int{termination_notice_shown});
    state["screen windows"] =
        window_text(banner_window) + window_text(banner_lower_window) + window_text(text_window);
    state["screen attributes"] =
        text_of(banner_top_attr, banner_lower_attr, text_attr, highlight_attr);
    state["screen position"] = text_of(cursor_pos.row, cursor_pos.col);
    std::string banner;
    for (const char* row : banner_lines) banner += std::string(row) + '\n';
    state["introduction banner"] = banner;
    state["introduction version line"] = intro_lines[0];
    state["prompts name"] = system_name;
    std::string table;
    for (const ResultRow& row : reference_table)
        table += text_of(row.rank, row.name, row.cpu, row.sequential, row.random) + '\n';
    state["report table"] = table;
    state["cpu index"] = text_of(cpu_index);
    state["disk path and indices"] = text_of(test_file_path, sequential_index, random_index);
    state["test file"] = text_of(static_cast<const void*>(disk_buffer), test_file_handle,
                                 test_file_name, current_sector, file_sectors, random_seed);
    return state;
}

// Taken while the test program starts, before any test has run.
const State AT_START = program_state();

// A monochrome run with a disk pass, ended by a break at the run-again
// question, changes every module's state but the windows, which
// init_screen sets to their first values again.
TEST(ProgramState, TheResetTakesBackEverythingAWholeRunChanged) {
    State after_run;
    {
        FakeSession s(true);
        s.fake.set_drive_space('C', DriveSpace{64, 65535, 512});
        s.fake.keys("S");
        s.fake.keys("Box\r");
        s.fake.keys("cY");
        s.fake.break_key();
        char* no_arguments[] = {nullptr};
        EXPECT_EQ(exit_code_of([&] { run_program(0, no_arguments); }), 2);
        after_run = program_state();
    }
    for (const auto& [part, start] : AT_START) {
        if (part == "screen windows") continue;
        EXPECT_NE(after_run[part], start) << part << " is not changed by the run";
    }
    EXPECT_EQ(program_state(), AT_START);
}

} // namespace
