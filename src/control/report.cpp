#include "control/report.h"

#include <cmath>
#include <cstdio>

#include "console/console_io.h"
#include "console/screen.h"
#include "control/prompts.h"
#include "cpu/cpu_benchmark.h"
#include "disk/disk_benchmark.h"
#include "platform/key_codes.h"

namespace {

constexpr int16_t THIS_SYSTEM = 5;
constexpr int16_t FALLBACK_ROW = 6;
constexpr int16_t REFERENCE_ROWS = 5;
constexpr int16_t DISPLAY_ROWS = 6;

constexpr char START_MARKER = '\x10';
constexpr char END_MARKER = '\x11';
constexpr char FILL = '\xCD';
constexpr char HALF_BLOCK = '\xDD';

// Every bar with 52 or more tenths is the start marker and 26 full blocks,
// so larger counts are held at this one.
constexpr double FULL_BAR_TENTHS = 60.0;

// Room for "%.1f" of the largest double (312 characters) in every field.
constexpr int FIELD_ROOM = 320;
constexpr int LINE_ROOM = 26 + 2 + BAR_CELLS + 3 * FIELD_ROOM;

// The index in tenths, rounded half up, as far as it shapes the bar. It is
// kept in double until it lies in a range an int holds: at 52 and above the
// field is full of blocks, below zero only the parity (the half block)
// matters. An index that is not a number draws no blocks at all.
int bar_tenths(double cpu) {
    double tenths = std::trunc(cpu * 10.0 + 0.5);
    if (std::isnan(tenths)) return 0;
    if (tenths > FULL_BAR_TENTHS) return static_cast<int>(FULL_BAR_TENTHS);
    if (tenths < -FULL_BAR_TENTHS) {
        bool odd = std::isfinite(tenths) && std::fmod(tenths, 2.0) != 0.0;
        return odd ? -61 : -60;
    }
    return static_cast<int>(tenths);
}

// "%*.1f", except that an infinite index reads "Inf" or "-Inf", right-aligned
// in the same width.
void format_index(char (&field)[FIELD_ROOM], int width, double value) {
    if (std::isinf(value))
        std::snprintf(field, sizeof field, "%*s", width, value > 0 ? "Inf" : "-Inf");
    else
        std::snprintf(field, sizeof field, "%*.1f", width, value);
}

void print_header(bool disk_layout) {
    if (disk_layout) {
        console_printf("%*s----Hard Disk----\n", 61, "");
        console_printf("%*sSystem   CPU  0....1....2....3....4....5 Sequential Random\n", 20, "");
    } else {
        console_printf("%*sSystem   CPU  0....1....2....3....4....5\n", 20, "");
    }
}

void fill_this_system_row() {
    ResultRow& row = reference_table[THIS_SYSTEM];
    if (system_name[0] != '\0') row.name = system_name;
    row.rank = 0;
    row.cpu = cpu_index;
    row.sequential = sequential_index;
    row.random = random_index;
}

// The reference rows are in ascending order of CPU index; the machine under
// test goes directly below the last one that is strictly slower.
void rank_rows() {
    const double this_cpu = reference_table[THIS_SYSTEM].cpu;
    for (int16_t i = 0; i < REFERENCE_ROWS; ++i) {
        if (reference_table[i].cpu >= this_cpu) {
            reference_table[i].rank = static_cast<int16_t>(i + 1);
        } else {
            reference_table[i].rank = i;
            reference_table[THIS_SYSTEM].rank = static_cast<int16_t>(i + 1);
        }
    }
}

int16_t row_at(int16_t position) {
    for (int16_t i = 0; i < DISPLAY_ROWS; ++i)
        if (reference_table[i].rank == position) return i;
    return FALLBACK_ROW;
}

void format_row(char (&line)[LINE_ROOM], int16_t i, bool disk_layout) {
    const ResultRow& row = reference_table[i];
    char bar[BAR_CELLS + 1];
    build_bar(row.cpu, i == THIS_SYSTEM, bar);
    char cpu[FIELD_ROOM];
    format_index(cpu, 6, row.cpu);
    if (!disk_layout) {
        std::snprintf(line, sizeof line, "%26.26s%s  %27.27s", row.name, cpu, bar);
        return;
    }
    char sequential[FIELD_ROOM], random[FIELD_ROOM];
    format_index(sequential, 7, row.sequential);
    format_index(random, 8, row.random);
    std::snprintf(line, sizeof line, "%26.26s%s  %27.27s%s%s", row.name, cpu, bar, sequential,
                  random);
}

void print_row(int16_t i, bool disk_layout) {
    char line[LINE_ROOM];
    format_row(line, i, disk_layout);
    cursor_pos = get_cursor_pos(&text_window);
    put_string_attr(&text_window, &cursor_pos, line, i == THIS_SYSTEM ? highlight_attr : text_attr);
    cursor_pos.row = static_cast<int16_t>(cursor_pos.row + 1);
    cursor_pos.col = 0;
    set_cursor_pos(&text_window, &cursor_pos);
}

} // namespace

namespace {

// Each decimal is held as the largest double that does not exceed it. For
// 1.37, 2.016, 1.667, 3.2, 2.58 and 3.466 that is one unit in the last place
// below the nearest double, hence the hexadecimal literals.
constexpr ResultRow START_TABLE[] = {
    {0, "IBM PC AT Model 99  (6/1)", 1.0, 1.0, 1.0},
    {1, "IBM PC AT Model 339  (8/1)", 0x1.5eb851eb851ebp+0, 1.17, 1.4},
    {2, "IBM PS/2 60-041 (10/0)", 1.718, 0x1.020c49ba5e353p+1, 0x1.aac083126e978p+0},
    {3, "IBM PS/2 80-071 (16/1)", 0x1.9999999999999p+1, 3.51, 0x1.4a3d70a3d70a3p+1},
    {4, "Compaq 386 (16/0)", 0x1.bba5e353f7cedp+1, 1.4, 2.84},
    {5, "[This System]", 0.0, 0.0, 0.0},
    {6, "Program Error!", 0.0, 0.0, 0.0},
};

} // namespace

// The table starts as START_TABLE, row by row.
ResultRow reference_table[7] = {START_TABLE[0], START_TABLE[1], START_TABLE[2], START_TABLE[3],
                                START_TABLE[4], START_TABLE[5], START_TABLE[6]};
static_assert(sizeof START_TABLE == sizeof reference_table);

void reset_report() {
    for (size_t i = 0; i < sizeof reference_table / sizeof reference_table[0]; ++i)
        reference_table[i] = START_TABLE[i];
}

void print_report() {
    bool disk_layout = test_file_path[0] != CPU_ONLY_MARK;
    print_header(disk_layout);
    fill_this_system_row();
    rank_rows();
    for (int16_t j = 0; j < DISPLAY_ROWS; ++j) print_row(row_at(j), disk_layout);
}

void build_bar(double cpu, bool this_system, char bar[BAR_CELLS + 1]) {
    int tenths = bar_tenths(cpu);
    int cell = 0;
    bar[cell++] = this_system ? START_MARKER : ' ';
    for (int block = 0; block < tenths / 2 && cell < BAR_CELLS; ++block)
        bar[cell++] = static_cast<char>(FULL_BLOCK);
    if (tenths % 2 != 0 && cell < BAR_CELLS) bar[cell++] = HALF_BLOCK;
    if (cell < BAR_CELLS) bar[cell++] = this_system ? END_MARKER : ' ';
    while (cell < BAR_CELLS) bar[cell++] = this_system ? FILL : ' ';
    bar[cell] = '\0';
}
