// The operator dialogue: the machine's name and the drive choice.
#pragma once

#include <cstdint>

inline constexpr int SYSTEM_NAME_MAX = 26;
inline constexpr int32_t required_free_bytes = 2179072;

extern char system_name[SYSTEM_NAME_MAX + 1];

void ask_system_name();
int choose_test_drive();
int32_t disk_free_bytes(const char* drive);
