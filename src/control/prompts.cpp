// Stand-in until the prompts land: no name, CPU tests only.
#include "control/prompts.h"

#include "console/screen.h"

char system_name[SYSTEM_NAME_MAX + 1];

void ask_system_name() {}

int choose_test_drive() {
    clear_screen();
    return ' ';
}

int32_t disk_free_bytes(const char*) { return 0; }
