// The operator dialogue: the machine's name and the drive choice.
#pragma once

#include <cstdint>

inline constexpr int SYSTEM_NAME_MAX = 26;
inline constexpr int32_t KB_BYTES = 1024;
// The free space that a disk pass needs, as the introduction states it.
inline constexpr int32_t REQUIRED_FREE_KB = 2128;
inline constexpr int32_t required_free_bytes = REQUIRED_FREE_KB * KB_BYTES; // 2,179,072

extern char system_name[SYSTEM_NAME_MAX + 1];

// What choose_test_drive returns for a pass without disk tests, and so the
// mode byte of such a pass; otherwise it returns the drive's letter.
inline constexpr char CPU_ONLY_MARK = ' ';

void ask_system_name();
// No name yet, as a fresh run starts, for a process that runs the program
// more than once (the tests).
void reset_prompts();
int choose_test_drive();
int32_t disk_free_bytes(const char* drive);
