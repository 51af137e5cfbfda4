#include "dos/dos_vectors.h"

#include "dos/runtime/dos_services.h"
#include "dos/runtime/interrupts.h"

void hook_vector(uint8_t number, void (*routine)()) {
    DosRegs regs = dos_regs(ah_al(DOS_SET_VECTOR, number), 0, 0,
                            static_cast<uint16_t>(reinterpret_cast<uintptr_t>(routine)));
    regs.ds = dos_code_segment();
    dos_int21(&regs);
}
