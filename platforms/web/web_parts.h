// The web platform: the program runs in a dedicated worker of a browser
// page. The screen model is sent to the page, which shows it as text; the
// page sends the keys; files live in the page's origin-private storage,
// with synchronous transfers. start_platform() puts the parts together.
#pragma once

#include <cstdint>

#include "platform/break_latch.h"
#include "platform/model_screen.h"
#include "platform/platform.h"
#include "web/web_drives.h"

// The keyboard and system parts: keys from the page, the screen shown on
// it, the error stream on the screen (as the PC's console shows it), the
// local clock and the exit.
class WebConsole final : public KeyboardPart, public SystemPart {
  public:
    explicit WebConsole(ModelScreen& screen) : screen_(screen), video_(screen.video) {}

    // Sends the screen to the page when it changed since it was last sent;
    // waiting marks it as the screen of a wait for a key.
    void present(bool waiting);

    int read_key() override;
    bool key_waiting() override;
    void idle() override;
    int read_line(char* line, int room) override;

    void write_error(const char* bytes, size_t count) override;
    ClockReading read_clock() override;
    void set_break_checking(bool) override {} // a break is looked for at every key query anyway
    void set_break_handler(BreakHandler handler) override {
        break_latch_set_hook(break_latch_, handler);
    }
    [[noreturn]] void exit(int code) override;

  private:
    void take_messages_when_due();
    void present_when_due();
    // A break through the one-shot latch.
    void deliver_break();

    ModelScreen& screen_;
    VideoModel& video_;
    BreakLatch break_latch_;
    uint32_t presented_changes_ = 0;
    uint32_t presented_bells_ = 0;
    bool presented_once_ = false;
    bool presented_waiting_ = false;
    double last_messages_ms_ = 0;
    double last_present_ms_ = 0;
};

// The files part: drive C is the page's origin-private storage.
class WebFiles final : public FilesPart {
  public:
    DriveSpace free_space(int drive) override;
    // With verify on, every write is flushed to the storage before it
    // returns.
    void set_verify(bool on) override { verify_ = on; }
    int16_t open_file(const char* path) override;
    int16_t create_file(const char* path) override;
    int32_t seek_file(int16_t handle, int32_t offset) override;
    int read_file(int16_t handle, void* buffer, int count) override;
    int write_file(int16_t handle, const void* buffer, int count) override;
    void close_file(int16_t handle) override;
    void delete_file(const char* path) override;
    const char* system_error() override { return web_error_text(last_error_); }
    void* allocate(size_t bytes) override;
    void release(void* block) override;

  private:
    static constexpr int MAX_FILES = 8;

    int16_t open_at(const char* path, bool create);
    // The slot of an open handle, or -1.
    int slot_of(int16_t handle) const;
    void record(int error) { last_error_ = error; }

    bool verify_ = false;
    int last_error_ = WEB_OK;
    // The error of an open that found the file but could not open it, for
    // the create right after it.
    int open_error_ = WEB_OK;
    // The storage's handle of each program handle (slot + 1), 0 when free,
    // and the file position.
    int storage_handle_[MAX_FILES] = {};
    int32_t position_[MAX_FILES] = {};
};
