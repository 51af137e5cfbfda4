// The drives of the web edition, apart from the browser: drive C is the
// page's origin-private storage, every other letter is a drive that does
// not exist. These pieces need no browser and are tested on the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

inline constexpr int WEB_DRIVE_C = 3;
// Room for a file name in the storage, with its terminator.
inline constexpr size_t WEB_NAME_ROOM = 64;

// The errors a storage call can give. The build writes them out for the
// worker's JavaScript (CMakeLists.txt), so that they are numbered here
// alone: one to a line, as "NAME = number,".
enum WebFileError : int {
    WEB_OK = 0,
    WEB_NOT_FOUND = 1,
    WEB_IN_USE = 2,
    WEB_FULL = 3,
    WEB_NO_STORAGE = 4,
    WEB_BAD_NAME = 5,
    WEB_STORAGE_ERROR = 6,
    WEB_BAD_HANDLE = 7,
    WEB_NO_DRIVE = 8,
};

// The text of a storage error, or nullptr for WEB_OK.
const char* web_error_text(int error);

// The file name that the path "X:name" stands for in the storage, written to
// name (WEB_NAME_ROOM bytes). Returns WEB_OK, WEB_NO_DRIVE for any drive
// but C, or WEB_BAD_NAME for an empty name, a path or one too long.
int web_file_name(const char* path, char* name);

// Free bytes as the PC reports them (split_free_space). A negative or
// not-a-number count is a drive that does not exist.
DriveSpace web_drive_space(double free_bytes);
