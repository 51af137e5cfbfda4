#include "control/prompts.h"

#include <cstdint>

#include "console/console_io.h"
#include "console/screen.h"
#include "control/dialogue.h"
#include "control/prompt_texts.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

char system_name[SYSTEM_NAME_MAX + 1];

namespace {

constexpr int NAME_LINE_ROOM = 255; // 254 characters and the terminator

// Kilobytes rounded to the nearest, halves up. The figures shown are the
// requirement and free spaces below it, so the sum cannot overflow.
int32_t kilobytes(int32_t bytes) {
    return (bytes + KB_BYTES / 2) / KB_BYTES;
}

void print_drive_question() {
    clear_screen();
    console_text("Type the hard disk drive letter (such as 'C'),\n");
    console_printf("%*sor key Enter to bypass hard disk testing,\n", 5, "");
    console_printf("%*s" DRIVE_PROMPT, 15, "");
}

// Waits for Enter or a drive letter; "Q" quits, anything else rings the bell.
int ask_drive_key() {
    for (;;) {
        int key = ask_key();
        if (key == 'Q') quit_program(1);
        if (key == KEY_ENTER || (key >= 'A' && key <= 'Z')) return key;
        console_char(BELL);
    }
}

int32_t free_bytes_of(int letter) {
    const char drive[2] = {static_cast<char>(letter), '\0'};
    return disk_free_bytes(drive);
}

// Tells that the drive is too small; returns when the operator wants to pick
// another one.
void report_shortage(int letter, int32_t free_bytes) {
    console_printf("\n\nThis program requires %ld KB, and drive %c has only %ld KB.\n",
                   static_cast<long>(kilobytes(required_free_bytes)), letter,
                   static_cast<long>(kilobytes(free_bytes)));
    console_text(SHORTAGE_PROMPT " ");
    if (ask_key() == 'Q') quit_program(1);
}

// The drive question, repeated over shortage messages, until Enter or a
// letter with room for the test file.
int ask_drive() {
    for (;;) {
        print_drive_question();
        int key = ask_drive_key();
        if (key == KEY_ENTER) return CPU_ONLY_MARK;
        int32_t free_bytes = free_bytes_of(key);
        if (free_bytes >= required_free_bytes) return key;
        report_shortage(key, free_bytes);
    }
}

// Echoes the choice and asks to confirm it: true for "Y", false for "N".
bool confirm(int choice) {
    console_char(static_cast<uint8_t>(choice));
    console_text("\n\n");
    if (choice == CPU_ONLY_MARK)
        console_text(CPU_ONLY_PROMPT " ");
    else
        console_printf(DISK_PROMPT " ", choice);
    for (;;) {
        int key = ask_key();
        if (key == 'Y') return true;
        if (key == 'N') return false;
        if (key == 'Q') quit_program(1);
        console_char(BELL);
    }
}

} // namespace

void reset_prompts() {
    system_name[0] = '\0';
}

void ask_system_name() {
    console_text("Please enter the name of this system \n");
    console_printf("%*s" NAME_PROMPT " ", 12, "");
    char line[NAME_LINE_ROOM];
    platform().keyboard->read_line(line, NAME_LINE_ROOM);
    const char* name = line;
    while (*name == ' ') ++name;
    int length = 0;
    while (length < SYSTEM_NAME_MAX && name[length] != '\0') {
        system_name[length] = name[length];
        ++length;
    }
    while (length > 0 && system_name[length - 1] == ' ') --length;
    system_name[length] = '\0';
}

int choose_test_drive() {
    for (;;) {
        int choice = ask_drive();
        if (confirm(choice)) return choice;
    }
}

// The product is formed without wrapping and held at the largest 32-bit
// count: a drive larger than that has room enough, and a wrapped product
// would turn it into a small or negative figure.
int32_t disk_free_bytes(const char* drive) {
    int letter = static_cast<unsigned char>(drive[0]);
    if (letter >= 'a' && letter <= 'z') letter = letter - 'a' + 'A';
    DriveSpace space = platform().files->free_space(letter - 'A' + 1);
    if (space.sectors_per_cluster == NO_SUCH_DRIVE) return 0;
    uint64_t bytes =
        uint64_t{space.bytes_per_sector} * space.sectors_per_cluster * space.free_clusters;
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}
