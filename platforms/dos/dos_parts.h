// The DOS platform: the four parts of the seam over the DOS services (int
// 21h), the BIOS video and keyboard services (int 10h, 16h) and the
// Ctrl-Break and critical-error hooks (int 23h, 24h). Data pointers are
// offsets in the program's data segment.
#pragma once

#include "platform/platform.h"

class DosScreen final : public ScreenPart {
  public:
    void put_char(uint8_t c) override;
    void set_video_mode(uint8_t mode) override;
    uint8_t get_video_mode() override;
    void set_active_page(uint8_t page) override;
    void set_cursor(uint8_t page, uint8_t row, uint8_t col) override;
    void get_cursor(uint8_t page, uint8_t& row, uint8_t& col) override;
    void scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right) override;
    void scroll_down(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right) override;
    void write_char_attr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) override;
};

// With standard input redirected the keys are the bytes that DOS reads from
// handle 0. A file's keys are answers, not type-ahead: one counts as
// waiting only once the program waits for a key (idle), so that the
// questions do not discard them. The end of the file is the end of the
// input, as on the terminal: a break, once, after which a read gives
// Ctrl-C.
class DosKeyboard final : public KeyboardPart {
  public:
    int read_key() override;
    bool key_waiting() override;
    void idle() override;
    int read_line(char* line, int room) override;

  private:
    int read_redirected_key();
    void end_of_input();

    bool waiting_for_key_ = false;
    bool key_just_read_ = false;
    bool end_delivered_ = false;
    bool after_carriage_return_ = false;
};

// Where standard input and output go, as DOS tells (IOCTL 4400h on handles
// 0 and 1) at the start.
struct StandardHandles {
    bool keys_redirected;   // handle 0 is not the console's input
    bool keys_from_file;    // and is a file, which has an end
    bool screen_redirected; // handle 1 is not the console's output
};
extern StandardHandles standard_handles;
void find_standard_handles();

// The text page as plain text on a handle: each row without its trailing
// blanks, the blank rows at the end left out, CR LF after each.
void write_screen_text(uint16_t handle);

class DosFiles final : public FilesPart {
  public:
    DriveSpace free_space(int drive) override;
    void set_verify(bool on) override;
    int16_t open_file(const char* path) override;
    int16_t create_file(const char* path) override;
    int32_t seek_file(int16_t handle, int32_t offset) override;
    int read_file(int16_t handle, void* buffer, int count) override;
    int write_file(int16_t handle, const void* buffer, int count) override;
    void close_file(int16_t handle) override;
    void delete_file(const char* path) override;
    const char* system_error() override;
    void* allocate(size_t bytes) override;
    void release(void* block) override;

  private:
    void record(uint16_t error);

    uint16_t last_error_ = 0;
    // The error of the open just before, for a create that follows it.
    uint16_t open_error_ = 0;
};

class DosSystem final : public SystemPart {
  public:
    void write_error(const char* bytes, size_t count) override;
    ClockReading read_clock() override;
    void set_break_checking(bool on) override;
    void set_break_handler(BreakHandler handler) override;
    [[noreturn]] void exit(int code) override;
};

// Points int 24h at the program's critical-error routine, so that a failing
// disk makes the disk call fail instead of DOS asking the operator; done
// before the first disk call.
void install_critical_error_routine();

// Hands a break request to the break hook through the one-shot latch
// (break_latch.h). The int 23h routine, the key-status query's Ctrl-C and
// the end of redirected input all come here.
void dos_deliver_break();
