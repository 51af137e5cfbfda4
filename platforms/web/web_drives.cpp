#include "web/web_drives.h"

#include <cstring>

#include "platform/free_space.h"

namespace {

const char* const ERROR_TEXTS[] = {
    nullptr,
    "File not found",
    "File in use by another page",
    "No space left on device",
    "The page has no storage",
    "Invalid file name",
    "Storage error",
    "Invalid handle",
    "Invalid drive",
};

} // namespace

const char* web_error_text(int error) {
    if (error < 0 || error >= static_cast<int>(sizeof ERROR_TEXTS / sizeof ERROR_TEXTS[0]))
        return ERROR_TEXTS[WEB_STORAGE_ERROR];
    return ERROR_TEXTS[error];
}

// The storage is one flat folder: a name holds no folder separator and is
// not one of the folder names "." and "..".
int web_file_name(const char* path, char* name) {
    if (path == nullptr || path[0] == '\0' || path[1] != ':') return WEB_BAD_NAME;
    if (path[0] != 'C' && path[0] != 'c') return WEB_NO_DRIVE;
    const char* file = path + 2;
    const size_t length = std::strlen(file);
    if (length == 0 || length >= WEB_NAME_ROOM) return WEB_BAD_NAME;
    if (std::strpbrk(file, "/\\") != nullptr) return WEB_BAD_NAME;
    if (std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0) return WEB_BAD_NAME;
    std::memcpy(name, file, length + 1);
    return WEB_OK;
}

// The count is held at the most that a drive reports before it becomes an
// integer, which a larger double would not fit.
DriveSpace web_drive_space(double free_bytes) {
    if (!(free_bytes >= 0)) return DriveSpace{NO_SUCH_DRIVE, 0, 0};
    const double most = static_cast<double>(LARGEST_FREE_BYTES);
    return split_free_space(static_cast<uint64_t>(free_bytes < most ? free_bytes : most));
}
