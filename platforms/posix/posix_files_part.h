// The files part of the terminal platform, over posix_files: drives as
// directories, the test file's transfers and the disk buffer's memory. The
// disk benchmark uses the same part.
#pragma once

#include "platform/platform.h"
#include "posix/posix_files.h"

class PosixFilesPart : public FilesPart {
  public:
    DriveSpace free_space(int drive) override { return posix_free_space(drive); }
    // The test file is opened and created with the setting in force, so
    // verify on makes every write durable before it returns.
    void set_verify(bool on) override { verify_ = on; }
    int16_t open_file(const char* path) override { return posix_open_file(path, verify_); }
    int16_t create_file(const char* path) override { return posix_create_file(path, verify_); }
    int32_t seek_file(int16_t handle, int32_t offset) override {
        return posix_seek_file(handle, offset);
    }
    int read_file(int16_t handle, void* buffer, int count) override {
        return posix_read_file(handle, buffer, count);
    }
    int write_file(int16_t handle, const void* buffer, int count) override {
        return posix_write_file(handle, buffer, count);
    }
    void close_file(int16_t handle) override { posix_close_file(handle); }
    void delete_file(const char* path) override { posix_delete_file(path); }
    const char* system_error() override { return posix_system_error(); }
    void* allocate(size_t bytes) override { return posix_allocate(bytes); }
    void release(void* block) override { posix_release(block); }

  private:
    bool verify_ = false;
};
