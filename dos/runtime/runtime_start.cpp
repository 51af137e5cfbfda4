// The C++ side of the start-up, once the segment, the stack and the BSS are
// set up (start.S): the heap, the static constructors, then the program. The
// build is freestanding, where main is an ordinary function.
#include <cstdint>

#include "heap.h"
#include "interrupts.h"

using Constructor = void (*)();

// Placed by the linker script.
extern "C" Constructor __init_array_start[];
extern "C" Constructor __init_array_end[];
extern "C" char __heap_start[];

int main(int argc, char** argv);

namespace {

// The stack's share of the segment: the deepest call chain (a CPU kernel's
// 8 KB work area under the pass loop) and what interrupt handlers add.
constexpr uint32_t STACK_RESERVE = 10 * 1024;

constexpr char NO_MEMORY_TEXT[] = "Not enough memory for Quorvalen.\r\n";

[[noreturn]] void fail_start(const char* text, uint16_t length) {
    dos_call(0x4000, 2, length, offset_of(text));
    dos_call(0x4C01);
    __builtin_unreachable();
}

} // namespace

// DOS puts the stack at the top of the memory it gives the program, at most
// 64 KB; what lies between the data and the stack's reserve is the heap.
// Returns the exit code. The program takes no arguments.
extern "C" int dos_runtime_start(uint32_t stack_top) {
    const uint32_t heap_start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__heap_start));
    if (stack_top < heap_start + STACK_RESERVE)
        fail_start(NO_MEMORY_TEXT, sizeof NO_MEMORY_TEXT - 1);
    dosrt::heap_init(heap_start, stack_top - STACK_RESERVE);
    for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
    char* no_arguments[] = {nullptr};
    return main(0, no_arguments);
}
