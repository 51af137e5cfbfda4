#include <cstdlib>

#include "web/web_imports.h"
#include "web/web_parts.h"

namespace {

// The disk buffer is moved in one call per transfer; the storage takes any
// alignment, so the block only needs what the C library gives.
constexpr size_t BLOCK_ALIGNMENT = 16;

} // namespace

DriveSpace WebFiles::free_space(int drive) {
    if (drive != WEB_DRIVE_C) {
        record(WEB_NO_DRIVE);
        return web_drive_space(-1);
    }
    const double bytes = web_free_bytes();
    record(bytes < 0 ? WEB_NO_STORAGE : WEB_OK);
    return web_drive_space(bytes);
}

int WebFiles::slot_of(int16_t handle) const {
    const int slot = handle - 1;
    if (slot < 0 || slot >= MAX_FILES || storage_handle_[slot] == 0) return -1;
    return slot;
}

int16_t WebFiles::open_at(const char* path, bool create) {
    char name[WEB_NAME_ROOM];
    const int name_error = web_file_name(path, name);
    if (name_error != WEB_OK) {
        record(name_error);
        return NO_FILE;
    }
    int slot = 0;
    while (slot < MAX_FILES && storage_handle_[slot] != 0) ++slot;
    if (slot == MAX_FILES) {
        record(WEB_IN_USE);
        return NO_FILE;
    }
    const int result = web_open_file(name, create ? 1 : 0);
    if (result < 0) {
        record(-result);
        return NO_FILE;
    }
    storage_handle_[slot] = result;
    position_[slot] = 0;
    record(WEB_OK);
    return static_cast<int16_t>(slot + 1);
}

int16_t WebFiles::open_file(const char* path) {
    const int16_t handle = open_at(path, false);
    open_error_ = last_error_;
    return handle;
}

// A file that the open found but could not open (in use by another page)
// cannot be created either; the open's error says why.
int16_t WebFiles::create_file(const char* path) {
    const int open_error = open_error_;
    open_error_ = WEB_OK;
    const int16_t handle = open_at(path, true);
    if (handle == NO_FILE && open_error != WEB_OK && open_error != WEB_NOT_FOUND)
        record(open_error);
    return handle;
}

int32_t WebFiles::seek_file(int16_t handle, int32_t offset) {
    const int slot = slot_of(handle);
    if (slot < 0 || offset < 0) {
        record(slot < 0 ? WEB_BAD_HANDLE : WEB_STORAGE_ERROR);
        return -1;
    }
    position_[slot] = offset;
    record(WEB_OK);
    return offset;
}

int WebFiles::read_file(int16_t handle, void* buffer, int count) {
    const int slot = slot_of(handle);
    if (slot < 0) {
        record(WEB_BAD_HANDLE);
        return -1;
    }
    const int moved = web_read_file(storage_handle_[slot], buffer, count, position_[slot]);
    if (moved < 0) {
        record(-moved);
        return -1;
    }
    position_[slot] += moved;
    record(WEB_OK);
    return moved;
}

int WebFiles::write_file(int16_t handle, const void* buffer, int count) {
    const int slot = slot_of(handle);
    if (slot < 0) {
        record(WEB_BAD_HANDLE);
        return -1;
    }
    const int moved =
        web_write_file(storage_handle_[slot], buffer, count, position_[slot], verify_ ? 1 : 0);
    if (moved < 0) {
        record(-moved);
        return -1;
    }
    position_[slot] += moved;
    if (moved < count) {
        record(WEB_FULL);
        return -1;
    }
    record(WEB_OK);
    return moved;
}

void WebFiles::close_file(int16_t handle) {
    const int slot = slot_of(handle);
    if (slot < 0) {
        record(WEB_BAD_HANDLE);
        return;
    }
    web_close_file(storage_handle_[slot]);
    storage_handle_[slot] = 0;
    record(WEB_OK);
}

void WebFiles::delete_file(const char* path) {
    char name[WEB_NAME_ROOM];
    const int name_error = web_file_name(path, name);
    if (name_error != WEB_OK) {
        record(name_error);
        return;
    }
    record(-web_delete_file(name));
}

void* WebFiles::allocate(size_t bytes) {
    return std::aligned_alloc(BLOCK_ALIGNMENT,
                              (bytes + BLOCK_ALIGNMENT - 1) & ~(BLOCK_ALIGNMENT - 1));
}

void WebFiles::release(void* block) {
    std::free(block);
}
