// The DOS runtime's memory and string functions and heap, and the DOS
// platform's error texts, run on the host (its floating point has
// soft_float_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "dos/dos_errors.h"
#include "dos/runtime/byte_strings.h"
#include "dos/runtime/heap.h"

namespace {

TEST(DosStrings, FillAndCopy) {
    unsigned char buffer[16];
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(dosrt::fill_bytes(buffer + 2, 0x1FF, 5), buffer + 2);
    const unsigned char filled[16] = {0x55, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55,
                                      0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    EXPECT_EQ(std::memcmp(buffer, filled, sizeof buffer), 0);
    const unsigned char source[4] = {1, 2, 3, 4};
    EXPECT_EQ(dosrt::copy_bytes(buffer + 10, source, 4), buffer + 10);
    EXPECT_EQ(std::memcmp(buffer + 10, source, 4), 0);
    EXPECT_EQ(buffer[9], 0x55);
    EXPECT_EQ(buffer[14], 0x55);
    dosrt::copy_bytes(buffer, source, 0);
    EXPECT_EQ(buffer[0], 0x55);
}

TEST(DosStrings, TextLength) {
    EXPECT_EQ(dosrt::text_length(""), 0u);
    EXPECT_EQ(dosrt::text_length("?:$DEMO$$$.$$$"), 14u);
}

// strncpy: a shorter source is padded with NULs to the count; a longer one
// is cut without a terminator.
TEST(DosStrings, CopyTextAsStrncpy) {
    struct Case {
        const char* source;
        size_t count;
    };
    const Case cases[] = {{"C:$DEMO$$$.$$$", 80}, {"abcdef", 3}, {"", 4}, {"ab", 2}, {"x", 0}};
    for (const Case& c : cases) {
        char expected[96], actual[96];
        std::memset(expected, '#', sizeof expected);
        std::memset(actual, '#', sizeof actual);
        std::strncpy(expected, c.source, c.count);
        EXPECT_EQ(dosrt::copy_text(actual, c.source, c.count), actual);
        EXPECT_EQ(std::memcmp(actual, expected, sizeof actual), 0) << c.source << " " << c.count;
    }
}

alignas(16) unsigned char heap_area[40000];

uintptr_t address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST(DosHeap, HandsOutOneAlignedBlockAtATime) {
    dosrt::heap_init(address(heap_area) + 3, address(heap_area) + sizeof heap_area);
    void* block = dosrt::heap_allocate(32256);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(address(block) % 16, 0u);
    EXPECT_GE(address(block), address(heap_area) + 3);
    EXPECT_EQ(dosrt::heap_allocate(16), nullptr) << "the block is out";
    dosrt::heap_release(nullptr);
    dosrt::heap_release(heap_area + 1);
    EXPECT_EQ(dosrt::heap_allocate(16), nullptr) << "only the block itself gives it back";
    dosrt::heap_release(block);
    EXPECT_EQ(dosrt::heap_allocate(32256), block) << "a released block can be had again";
}

// The disk buffer does not fit when the stack's reserve leaves too little:
// the program then reports that it has no memory for it.
TEST(DosHeap, RefusesABlockLargerThanTheHeap) {
    const uintptr_t begin = address(heap_area);
    dosrt::heap_init(begin, begin + 32255);
    EXPECT_EQ(dosrt::heap_allocate(32256), nullptr);
    EXPECT_NE(dosrt::heap_allocate(32255), nullptr);
    dosrt::heap_init(begin + 100, begin + 50);
    EXPECT_EQ(dosrt::heap_allocate(1), nullptr) << "an end below the beginning is an empty heap";
    EXPECT_NE(dosrt::heap_allocate(0), nullptr);
}

TEST(DosErrors, TextsOfTheDosErrorCodes) {
    struct Case {
        uint16_t code;
        const char* text;
    };
    const Case cases[] = {{0x02, "File not found"},      {0x03, "Path not found"},
                          {0x04, "Too many open files"}, {0x05, "Access denied"},
                          {0x06, "Invalid handle"},      {0x08, "Insufficient memory"},
                          {0x0F, "Invalid drive"},       {DOS_DISK_FULL, "No space left on device"},
                          {0x99, "DOS error 153"},       {0xFFFF, "DOS error 65535"}};
    for (const Case& c : cases) EXPECT_STREQ(dos_error_text(c.code), c.text) << c.code;
}

// The int 24h routine records the critical error's own code; the program
// reports it by the DOS error code it stands for.
TEST(DosErrors, CriticalErrorsReadByTheirCause) {
    struct Case {
        uint8_t critical_code;
        const char* text;
    };
    const Case cases[] = {{0x00, "Write protected"}, {0x02, "Drive not ready"},
                          {0x0A, "Write fault"},     {0x0B, "Read fault"},
                          {0x0C, "General failure"}, {0x0D, "General failure"},
                          {0xFF, "General failure"}};
    for (const Case& c : cases)
        EXPECT_STREQ(dos_error_text(dos_critical_error(c.critical_code)), c.text)
            << int{c.critical_code};
}

} // namespace
