// OS services of the terminal platform: drive letters as directories, their
// free space, the test file's transfers and the memory block.
//
// Drive C is the current directory; any letter X can be mapped to a
// directory with the environment variable QUORVALEN_DRIVE_X. A path "X:name"
// names name in that drive's directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/free_space.h"
#include "platform/platform.h"

// The directory's free bytes, split by split_free_space.
DriveSpace posix_free_space(int drive);

// verify: every write is durable before it returns.
int16_t posix_open_file(const char* path, bool verify);
int16_t posix_create_file(const char* path, bool verify);
int32_t posix_seek_file(int16_t handle, int32_t offset);
int posix_read_file(int16_t handle, void* buffer, int count);
int posix_write_file(int16_t handle, const void* buffer, int count);
void posix_close_file(int16_t handle);
// True while the file's transfers bypass the page cache; false once the file
// system refused them and the file went on with ordinary transfers.
bool posix_direct_transfers(int16_t handle);
void posix_delete_file(const char* path);
// Text of the error recorded by the last call above, or nullptr.
const char* posix_system_error();
void* posix_allocate(size_t bytes);
void posix_release(void* block);

// Deletes every file opened or created above and not yet closed. Safe to
// call from a signal handler: SIGTERM and SIGHUP must not leave a test file.
void posix_delete_open_files();
