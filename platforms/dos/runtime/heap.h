// The DOS runtime's heap: the memory of the data segment above the stack,
// up to the segment's end or the end of the memory DOS gave. The program
// keeps one block at a time (the disk buffer), so the heap hands out one
// block at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosrt {

// The heap runs from begin to end; begin is moved up to a 16-byte boundary.
void heap_init(uintptr_t begin, uintptr_t end);
// A block of bytes at a 16-byte boundary, or nullptr when the block is out
// or the heap is too small.
void* heap_allocate(size_t bytes);
// Gives the block back; anything else (nullptr included) is ignored.
void heap_release(void* block);

} // namespace dosrt
