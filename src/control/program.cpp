#include "control/program.h"

#include "console/break_handling.h"
#include "console/console_io.h"
#include "console/screen.h"
#include "control/dialogue.h"
#include "control/introduction.h"
#include "control/prompt_texts.h"
#include "control/prompts.h"
#include "control/report.h"
#include "cpu/cpu_benchmark.h"
#include "disk/disk_benchmark.h"
#include "platform/key_codes.h"

const char version_text[] = "1.00  10/20/87";

namespace {

void print_running_notice() {
    console_printf("%*s" RUNNING_NOTICE "\n\n", 22, "");
}

void print_backspaces(int count) {
    for (int i = 0; i < count; ++i) console_char(BACKSPACE);
}

// A bar of cells underscores between brackets from column left, with the
// cursor put back onto its first cell.
void print_bar_frame(int left, int cells) {
    console_printf("%*s[", left, "");
    for (int i = 0; i < cells; ++i) console_char('_');
    console_char(']');
    print_backspaces(cells + 1);
}

void print_cpu_frame() {
    console_printf("%*sPercent Complete%*s\n", 33, "", 6, "");
    console_printf("%*s0           50           100\n", 27, "");
    print_bar_frame(27, 25);
}

void print_disk_frame() {
    console_printf("%*sPercent Complete%*s\n", 33, "", 26, "");
    console_printf("%*s0               25              50              75               100\n", 7,
                   "");
    print_bar_frame(7, 65);
}

void print_progress_frame() {
    if (test_file_path[0] == CPU_ONLY_MARK)
        print_cpu_frame();
    else
        print_disk_frame();
}

// The run-again question: "Y" starts the next pass, "N" or "Q" ends the
// program, anything else rings the bell and waits for another key.
void ask_run_again() {
    console_text("\n" RUN_AGAIN_PROMPT);
    for (;;) {
        const int16_t answer = static_cast<int16_t>(ask_key());
        if (answer == 'Q' || answer == 'N') quit_program(0);
        if (answer == 'Y') {
            clear_screen();
            return;
        }
        console_char(BELL);
    }
}

// One pass; returns with the run-again answer "Y".
void run_pass() {
    if (check_termination()) quit_program(1);
    test_file_path[0] = static_cast<char>(choose_test_drive());
    if (!check_termination()) {
        clear_screen();
        print_running_notice();
        print_progress_frame();
        run_cpu_benchmark();
    }
    if (!check_termination() && test_file_path[0] != CPU_ONLY_MARK) {
        run_disk_benchmark();
        console_char('!');
    }
    clear_screen();
    if (check_termination()) return; // the next pass start ends the program
    print_report();
    ask_run_again();
}

} // namespace

void run_program(int, char**) {
    install_break_handler();
    show_introduction(version_text);
    ask_system_name();
    for (;;) run_pass();
}
