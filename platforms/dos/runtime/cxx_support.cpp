// What compiled C++ needs from its runtime here: the target of a pure
// virtual call and the operator delete that virtual destructors refer to.
// Static destructors are not registered (the build turns them off): the
// program ends through DOS, never by returning.
#include <cstddef>

#include "dos/runtime/dos_services.h"
#include "dos/runtime/heap.h"
#include "dos/runtime/interrupts.h"

namespace {
constexpr char PURE_VIRTUAL_TEXT[] = "\r\nQuorvalen: pure virtual function called\r\n";
// An exit code that none of the program's own ways out gives.
constexpr uint8_t PURE_VIRTUAL_EXIT_CODE = 3;
} // namespace

extern "C" void __cxa_pure_virtual() {
    dos_call(ah_al(DOS_WRITE, 0), ERROR_HANDLE, sizeof PURE_VIRTUAL_TEXT - 1,
             offset_of(PURE_VIRTUAL_TEXT));
    dos_call(ah_al(DOS_EXIT, PURE_VIRTUAL_EXIT_CODE));
    __builtin_unreachable();
}

void operator delete(void* block) noexcept {
    dosrt::heap_release(block);
}

void operator delete(void* block, size_t) noexcept {
    dosrt::heap_release(block);
}
