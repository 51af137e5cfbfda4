// What compiled C++ needs from its runtime here: the target of a pure
// virtual call and the operator delete that virtual destructors refer to.
// Static destructors are not registered (the build turns them off): the
// program ends through DOS, never by returning.
#include <cstddef>

#include "heap.h"
#include "interrupts.h"

namespace {
constexpr char PURE_VIRTUAL_TEXT[] = "\r\nQuorvalen: pure virtual function called\r\n";
}

extern "C" void __cxa_pure_virtual() {
    dos_call(0x4000, 2, sizeof PURE_VIRTUAL_TEXT - 1, offset_of(PURE_VIRTUAL_TEXT));
    dos_call(0x4C03);
    __builtin_unreachable();
}

void operator delete(void* block) noexcept {
    dosrt::heap_release(block);
}

void operator delete(void* block, size_t) noexcept {
    dosrt::heap_release(block);
}
