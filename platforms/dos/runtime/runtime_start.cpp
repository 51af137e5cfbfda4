// The C++ side of the start-up, once the segments, the stack and the BSS
// are set up (start.S): the heap, the static constructors, then the
// program. The build is freestanding, where main is an ordinary function.
#include <cstdint>

#include "dos/runtime/heap.h"
#include "dos/runtime/interrupts.h"

using Constructor = void (*)();

// Placed by the linker script.
extern "C" Constructor __init_array_start[];
extern "C" Constructor __init_array_end[];
extern "C" char __heap_start[];

int main(int argc, char** argv);

namespace {

constexpr uint32_t PARAGRAPH_BYTES = 16;
// The highest end that a data pointer can hold: with 16-bit offsets the
// segment's own end, 10000h, is out of reach, so the heap stops one byte
// short of it. The linker script keeps room to spare above the disk buffer.
constexpr uintptr_t HIGHEST_END = 0xFFFF;

// The end of the data segment that the program may use: the segment's
// 64 KB, or less where the memory that DOS gave ends first.
uintptr_t usable_end(uint16_t memory_end_segment) {
    const uint16_t data_segment = dos_data_segment();
    const uint32_t paragraphs = static_cast<uint16_t>(memory_end_segment - data_segment);
    const uint32_t bytes = paragraphs * PARAGRAPH_BYTES;
    return bytes < HIGHEST_END ? static_cast<uintptr_t>(bytes) : HIGHEST_END;
}

} // namespace

// memory_end_segment is the word at offset 2 of the PSP; start.S has made
// sure that it lies above the stack. Returns the exit code. The program
// takes no arguments.
extern "C" int dos_runtime_start(uint16_t memory_end_segment) {
    dosrt::heap_init(reinterpret_cast<uintptr_t>(__heap_start), usable_end(memory_end_segment));
    for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
    char* no_arguments[] = {nullptr};
    return main(0, no_arguments);
}
