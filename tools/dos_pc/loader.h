// The loader: a .COM or an MZ .EXE (told apart by the "MZ" mark) put in
// the program's block as DOS puts it, with its PSP. It writes only the PSP
// and the image, not the BSS or the stack, which keep the pattern that the
// memory holds before (memory.h's fill_byte).
#pragma once

#include <cstdint>
#include <vector>

#include "registers.h"

struct Machine;

// Where a .COM's stack starts: MS-DOS puts it at the end of the memory it
// gives when that is below 64 KB, DOSBox at FFFEh whatever the memory.
enum class StackMode { ms_dos, dosbox };

// What the loader leaves for the run.
struct LoadedProgram {
    uint16_t top_segment = 0;
    uint16_t data_segment = 0; // SS at entry: where the ELF's data offsets lie
    Registers entry{};
    bool is_exe = false;
};

// Loads the image as DOS does; false with a failure recorded when it cannot.
bool machine_load(Machine& m, const std::vector<uint8_t>& image);
