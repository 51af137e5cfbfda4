// The DOS build that the tests on the PC of our own run: the executable
// and its linked ELF that QUORVALEN_DOS_EXECUTABLE and QUORVALEN_DOS_ELF
// name, else those that the DOS build records in its folder, the host
// build's QUORVALEN_DOS_BUILD_DIR (by default build-dos/ of the source
// tree, where scripts/build-dos.sh builds).
#pragma once

#include <cstdlib>
#include <string>

#include "built_paths.h"

inline std::string dos_build_path(const char* variable, const char* name) {
    const char* value = std::getenv(variable);
    return value && *value ? value : built_path(QUORVALEN_DOS_BUILD_DIR, name);
}

inline std::string dos_executable_path() {
    return dos_build_path("QUORVALEN_DOS_EXECUTABLE", "dos_exe");
}

inline std::string dos_elf_path() {
    return dos_build_path("QUORVALEN_DOS_ELF", "dos_elf");
}
