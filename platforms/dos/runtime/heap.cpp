#include "dos/runtime/heap.h"

namespace dosrt {

namespace {
constexpr uintptr_t ALIGNMENT = 16;

uintptr_t heap_begin = 0;
uintptr_t heap_end = 0;
bool block_out = false;
} // namespace

void heap_init(uintptr_t begin, uintptr_t end) {
    heap_begin = (begin + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    heap_end = end > heap_begin ? end : heap_begin;
    block_out = false;
}

void* heap_allocate(size_t bytes) {
    if (block_out || bytes > heap_end - heap_begin) return nullptr;
    block_out = true;
    return reinterpret_cast<void*>(heap_begin);
}

void heap_release(void* block) {
    if (block_out && reinterpret_cast<uintptr_t>(block) == heap_begin) block_out = false;
}

} // namespace dosrt
