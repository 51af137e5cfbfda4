// Files, drives and memory for the terminal platform.
//
// The disk tests are meant to time the storage device, so the test file is
// opened for direct transfers where the file system allows them, and with
// the verify flag on every write is durable before it returns. Where direct
// transfers are refused the file quietly uses ordinary buffered transfers.
//
// The file is only ever opened as a regular file found at the name itself:
// no symbolic link is followed, and a FIFO or device at the name is left
// unopened. Opening never waits.
#include "posix/posix_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr size_t BLOCK_ALIGNMENT = 4096;
constexpr int MAX_OPEN_FILES = 8;
constexpr size_t PATH_ROOM = PATH_MAX;

// One open file. The path is kept so that a termination signal can delete
// the file; `registered` says that the slot's path is complete and the file
// exists, and is the only field the signal handler reads besides the path.
struct OpenFile {
    int fd;
    bool direct; // direct transfers still switched on
    std::atomic<int> registered;
    char path[PATH_ROOM];
};

OpenFile open_files[MAX_OPEN_FILES];
int last_error = 0;
// Every call ends by recording its outcome, which counts it here.
long calls_ended = 0;

// An open that failed, remembered for the create that follows it: when
// something the open refused stands at the name, the create fails only
// because the name is taken, and the open's error is the one that tells why.
struct FailedOpen {
    long call; // the calls_ended count that the failed open left
    int error;
    char path[PATH_ROOM];
};
FailedOpen failed_open{-1, 0, {}};

// Each call records its outcome, so that the error text always belongs to
// the call that failed last and never to an earlier failure that was
// recovered from.
void record_error(int error) {
    last_error = error;
    ++calls_ended;
}
void clear_error() {
    last_error = 0;
    ++calls_ended;
}

void remember_failed_open(const char* path, int error) {
    failed_open.call = calls_ended;
    failed_open.error = error;
    std::memcpy(failed_open.path, path, std::strlen(path) + 1);
}

// The error to record for a create of path that failed with error.
int create_error(const char* path, int error) {
    const bool after_failed_open =
        failed_open.call == calls_ended && std::strcmp(failed_open.path, path) == 0;
    return error == EEXIST && after_failed_open ? failed_open.error : error;
}

// Signals, whose handlers delete open files, are held back while the table
// of open files changes, so that a file never exists without its entry. The
// faults of the code itself cannot wait and are not held.
class TableChangeGuard {
  public:
    TableChangeGuard() {
        sigset_t held;
        sigfillset(&held);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&held, fault);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~TableChangeGuard() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TableChangeGuard(const TableChangeGuard&) = delete;
    TableChangeGuard& operator=(const TableChangeGuard&) = delete;

  private:
    sigset_t previous_;
};

// The directory that stands for a drive letter, or nullptr when the letter
// is not a drive. Drive C is the current directory unless it is mapped.
const char* drive_directory(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return nullptr;
    char variable[] = "QUORVALEN_DRIVE_?";
    variable[sizeof variable - 2] = letter;
    const char* mapped = std::getenv(variable);
    if (mapped != nullptr && mapped[0] != '\0') return mapped;
    return letter == 'C' ? "." : nullptr;
}

bool is_directory(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// A file name inside a drive's directory may not reach outside it.
bool is_plain_name(const char* name) {
    if (name[0] == '\0') return false;
    if (std::strchr(name, '/') != nullptr) return false;
    return std::strstr(name, "..") == nullptr && std::strcmp(name, ".") != 0;
}

// Turns "X:name" into the path of name in drive X's directory. Returns 0, or
// the error to record.
int resolve_path(const char* path, char* resolved) {
    if (path == nullptr || path[0] == '\0' || path[1] != ':') return ENOENT;
    const char* directory = drive_directory(path[0]);
    if (directory == nullptr || !is_directory(directory)) return ENOENT;
    const char* name = path + 2;
    if (!is_plain_name(name)) return EINVAL;
    size_t directory_length = std::strlen(directory);
    size_t name_length = std::strlen(name);
    if (directory_length + 1 + name_length + 1 > PATH_ROOM) return ENAMETOOLONG;
    std::memcpy(resolved, directory, directory_length);
    resolved[directory_length] = '/';
    std::memcpy(resolved + directory_length + 1, name, name_length + 1);
    return 0;
}

OpenFile* file_of(int16_t handle) {
    if (handle < 0 || handle >= MAX_OPEN_FILES) return nullptr;
    OpenFile& file = open_files[handle];
    return file.registered.load() ? &file : nullptr;
}

int free_slot() {
    for (int i = 0; i < MAX_OPEN_FILES; ++i) {
        if (!open_files[i].registered.load()) return i;
    }
    return -1;
}

// What an open of something other than a regular file reports, as open(2)
// would for a folder or (not following it) a link.
int not_regular_error(mode_t type) {
    if (S_ISDIR(type)) return EISDIR;
    if (S_ISLNK(type)) return ELOOP;
    return EINVAL;
}

// Opens without following a link and without waiting (a FIFO would
// otherwise wait for a writer), then insists on a regular file. Something
// other than a regular file at the name is refused before it is opened, as
// opening a device runs its driver; the check after the open catches a
// swap made in between.
int open_regular(const char* path, int extra_flags, bool verify) {
    struct stat found;
    if (lstat(path, &found) == 0 && !S_ISREG(found.st_mode)) {
        errno = (extra_flags & O_EXCL) != 0 ? EEXIST : not_regular_error(found.st_mode);
        return -1;
    }
    int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags;
    if (verify) flags |= O_DSYNC;
    int fd;
    do {
        fd = open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Switches the descriptor to blocking, direct transfers. Direct transfers
// are asked for here rather than at open: a file system that refuses them
// then refuses only this switch, and a file just created is never created
// twice. Returns whether direct transfers are on.
bool prefer_direct_transfers(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    flags &= ~O_NONBLOCK;
    if (fcntl(fd, F_SETFL, flags | O_DIRECT) == 0) return true;
    fcntl(fd, F_SETFL, flags);
    return false;
}

// The file system refused a direct transfer (alignment or no support): the
// file goes on with ordinary transfers.
bool fall_back_to_buffered(OpenFile& file) {
    int flags = fcntl(file.fd, F_GETFL);
    if (flags < 0 || fcntl(file.fd, F_SETFL, flags & ~O_DIRECT) != 0) return false;
    file.direct = false;
    return true;
}

int16_t open_in_slot(const char* path, int extra_flags, bool verify) {
    char resolved[PATH_ROOM];
    int error = resolve_path(path, resolved);
    if (error != 0) {
        record_error(error);
        return NO_FILE;
    }
    TableChangeGuard guard;
    int slot = free_slot();
    if (slot < 0) {
        record_error(EMFILE);
        return NO_FILE;
    }
    int fd = open_regular(resolved, extra_flags, verify);
    if (fd < 0) {
        const int error = errno;
        const bool creating = (extra_flags & O_CREAT) != 0;
        record_error(creating ? create_error(resolved, error) : error);
        if (!creating) remember_failed_open(resolved, error);
        return NO_FILE;
    }
    OpenFile& file = open_files[slot];
    file.fd = fd;
    file.direct = prefer_direct_transfers(fd);
    std::memcpy(file.path, resolved, std::strlen(resolved) + 1);
    file.registered.store(1);
    clear_error();
    return static_cast<int16_t>(slot);
}

// Reads or writes count bytes, going on after interruptions and partial
// transfers. Returns the bytes moved (fewer only at the end of the file),
// or -1 with errno set.
template <typename Transfer> int transfer_all(OpenFile& file, int count, Transfer transfer) {
    int moved = 0;
    while (moved < count) {
        ssize_t n = transfer(file.fd, moved, static_cast<size_t>(count - moved));
        if (n > 0) {
            moved += static_cast<int>(n);
        } else if (n == 0) {
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EINVAL && file.direct && moved == 0 && fall_back_to_buffered(file)) {
            continue;
        } else {
            return -1;
        }
    }
    return moved;
}

} // namespace

DriveSpace posix_free_space(int drive) {
    constexpr DriveSpace no_drive{NO_SUCH_DRIVE, 0, 0};
    if (drive < 1 || drive > 26) {
        record_error(ENODEV);
        return no_drive;
    }
    const char* directory = drive_directory(static_cast<char>('A' + drive - 1));
    struct statvfs info;
    if (directory == nullptr || !is_directory(directory) || statvfs(directory, &info) != 0) {
        record_error(ENODEV);
        return no_drive;
    }
    clear_error();
    return split_free_space(uint64_t{info.f_bavail} * uint64_t{info.f_frsize});
}

int16_t posix_open_file(const char* path, bool verify) {
    return open_in_slot(path, 0, verify);
}

int16_t posix_create_file(const char* path, bool verify) {
    return open_in_slot(path, O_CREAT | O_EXCL, verify);
}

int32_t posix_seek_file(int16_t handle, int32_t offset) {
    OpenFile* file = file_of(handle);
    if (file == nullptr) {
        record_error(EBADF);
        return -1;
    }
    off_t position = lseek(file->fd, offset, SEEK_SET);
    if (position < 0) {
        record_error(errno);
        return -1;
    }
    clear_error();
    return static_cast<int32_t>(position);
}

int posix_read_file(int16_t handle, void* buffer, int count) {
    OpenFile* file = file_of(handle);
    if (file == nullptr || count < 0) {
        record_error(file == nullptr ? EBADF : EINVAL);
        return -1;
    }
    char* bytes = static_cast<char*>(buffer);
    int moved = transfer_all(*file, count, [bytes](int fd, int done, size_t left) {
        return read(fd, bytes + done, left);
    });
    if (moved < 0) {
        record_error(errno);
        return -1;
    }
    clear_error();
    return moved;
}

// A write that cannot store every byte is a full device, whatever limit
// stopped it (space, quota or the file-size limit).
int posix_write_file(int16_t handle, const void* buffer, int count) {
    OpenFile* file = file_of(handle);
    if (file == nullptr || count < 0) {
        record_error(file == nullptr ? EBADF : EINVAL);
        return -1;
    }
    const char* bytes = static_cast<const char*>(buffer);
    int moved = transfer_all(*file, count, [bytes](int fd, int done, size_t left) {
        return write(fd, bytes + done, left);
    });
    if (moved < 0 && errno != ENOSPC && errno != EFBIG && errno != EDQUOT) {
        record_error(errno);
        return -1;
    }
    if (moved != count) {
        record_error(ENOSPC);
        return -1;
    }
    clear_error();
    return moved;
}

void posix_close_file(int16_t handle) {
    OpenFile* file = file_of(handle);
    if (file == nullptr) {
        record_error(EBADF);
        return;
    }
    TableChangeGuard guard;
    file->registered.store(0);
    if (close(file->fd) != 0 && errno != EINTR) {
        record_error(errno);
        return;
    }
    clear_error();
}

bool posix_direct_transfers(int16_t handle) {
    OpenFile* file = file_of(handle);
    return file != nullptr && file->direct;
}

void posix_delete_file(const char* path) {
    char resolved[PATH_ROOM];
    int error = resolve_path(path, resolved);
    if (error != 0) {
        record_error(error);
        return;
    }
    if (unlink(resolved) != 0) {
        record_error(errno);
        return;
    }
    clear_error();
}

const char* posix_system_error() {
    return last_error == 0 ? nullptr : std::strerror(last_error);
}

void* posix_allocate(size_t bytes) {
    void* block = nullptr;
    int error = posix_memalign(&block, BLOCK_ALIGNMENT, bytes == 0 ? 1 : bytes);
    if (error != 0) {
        record_error(error);
        return nullptr;
    }
    clear_error();
    return block;
}

void posix_release(void* block) {
    std::free(block);
    clear_error();
}

// Runs in signal handlers: only reads the table and calls unlink.
void posix_delete_open_files() {
    int saved_errno = errno;
    for (OpenFile& file : open_files) {
        if (file.registered.load()) unlink(file.path);
    }
    errno = saved_errno;
}
