#include "console/dos/dos_vectors.h"

#include "runtime/interrupts.h"

namespace {

struct SavedVector {
    uint8_t number;
    uint16_t offset;
    uint16_t segment;
};

// The break and the critical-error vectors.
constexpr int MOST_HOOKED = 2;
SavedVector saved[MOST_HOOKED];
int saved_count = 0;

void set_vector(uint8_t number, uint16_t segment, uint16_t offset) {
    DosRegs regs = dos_regs(ah_al(0x25, number), 0, 0, offset);
    regs.ds = segment;
    dos_int21(&regs);
}

bool is_saved(uint8_t number) {
    for (int i = 0; i < saved_count; ++i)
        if (saved[i].number == number) return true;
    return false;
}

} // namespace

void hook_vector(uint8_t number, void (*routine)()) {
    if (!is_saved(number) && saved_count < MOST_HOOKED) {
        const DosRegs get = dos_call(ah_al(0x35, number));
        saved[saved_count++] = SavedVector{number, get.bx, get.es};
    }
    set_vector(number, dos_code_segment(),
               static_cast<uint16_t>(reinterpret_cast<uintptr_t>(routine)));
}

// DOS itself puts the break and critical-error vectors back from the PSP
// when a program ends; doing it here as well leaves the machine as it was
// under any DOS.
void restore_vectors() {
    while (saved_count > 0) {
        const SavedVector& v = saved[--saved_count];
        set_vector(v.number, v.segment, v.offset);
    }
}
