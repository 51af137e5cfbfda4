// The platform seam: every operating-system and display service that the
// program uses, in the shape of the PC services it was written against.
// Nothing outside an implementation of these parts touches the OS, the
// terminal, the browser or the machine; the tests drive the program through
// a fake, the real program through the terminal, DOS or web platform.
//
// A platform is put together from four parts, each an interface of its own:
// the screen (teletype output and the BIOS video services), the keyboard,
// the files (with drives, the verify setting and the disk buffer's memory)
// and the system (error stream, clock, break hook, exit). Platform only
// holds the four; callers name the part they use
// (platform().screen->put_char(c)).
#pragma once

#include <cstddef>
#include <cstdint>

// The time of day as the system clock gives it.
struct ClockReading {
    uint8_t hour;       // 0-23
    uint8_t minute;     // 0-59
    uint8_t second;     // 0-59
    uint8_t hundredths; // 0-99
};

// Free space of a drive in its allocation units.
struct DriveSpace {
    uint16_t sectors_per_cluster; // NO_SUCH_DRIVE when the drive does not exist
    uint16_t free_clusters;
    uint16_t bytes_per_sector;
};
inline constexpr uint16_t NO_SUCH_DRIVE = 0xFFFF;

// The break hook: runs when the operator asks to break (Ctrl-C). It receives
// the signal number; its result (always 0) tells the platform to carry on.
using BreakHandler = int (*)(int);

inline constexpr int16_t NO_FILE = -1;

// Teletype output and the BIOS video services of page 0.
class ScreenPart {
  public:
    virtual ~ScreenPart() = default;
    // Writes one character at the cursor with the teletype rules of the
    // screen: 07h rings, 08h steps left, 0Dh returns, 0Ah feeds a line.
    virtual void put_char(uint8_t c) = 0;
    // Rows and columns as bytes; positions outside the 80x25 cells are kept.
    virtual void set_video_mode(uint8_t mode) = 0;
    virtual uint8_t get_video_mode() = 0;
    virtual void set_active_page(uint8_t page) = 0;
    virtual void set_cursor(uint8_t page, uint8_t row, uint8_t col) = 0;
    virtual void get_cursor(uint8_t page, uint8_t& row, uint8_t& col) = 0;
    // Moves the rectangle's contents up (or down) by lines, filling with
    // blanks in attr; 0 lines blanks the whole rectangle.
    virtual void scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                           uint8_t right) = 0;
    virtual void scroll_down(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                             uint8_t right) = 0;
    // Writes count copies of ch in attr from the cursor on; the cursor stays.
    virtual void write_char_attr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) = 0;
};

class KeyboardPart {
  public:
    virtual ~KeyboardPart() = default;
    // Waits for one key and returns its code (0-255) without echo. A special
    // key comes as two codes: 0, then its scan code.
    virtual int read_key() = 0;
    // True when a key waits; the key stays queued. A Ctrl-C (03h) found
    // waiting here is a break request: it is taken from the queue and goes to
    // the break hook, as the PC's key-status call hands it to the break
    // interrupt.
    virtual bool key_waiting() = 0;
    // Gives up the processor while the program waits for a key, until input
    // or a break may have arrived. Returns at once when either is there.
    virtual void idle() = 0;
    // Buffered line input with editing: reads at most room - 1 characters
    // ended by Enter into line (NUL-terminated, Enter not stored), then moves
    // the cursor to the start of the next line. Returns the length.
    virtual int read_line(char* line, int room) = 0;
};

// Paths are "X:name", name in the directory of drive X. Each call that fails
// records its system error; each call that succeeds clears it.
class FilesPart {
  public:
    virtual ~FilesPart() = default;
    // Drive numbers count from 1: A = 1, B = 2, ...
    virtual DriveSpace free_space(int drive) = 0;
    virtual void set_verify(bool on) = 0;
    // Opens an existing file for reading and writing, untranslated and not
    // truncated. Returns a handle, or NO_FILE.
    virtual int16_t open_file(const char* path) = 0;
    // Creates a new ordinary writable file. Returns a handle, or NO_FILE.
    // When something the open just before could not open stands at the
    // name, the error recorded is the open's: it tells the real cause.
    virtual int16_t create_file(const char* path) = 0;
    // Moves the file position to offset bytes from the start; returns the
    // new position, or -1.
    virtual int32_t seek_file(int16_t handle, int32_t offset) = 0;
    // Return the number of bytes moved, or -1. A write that stores fewer
    // bytes than asked returns -1 and records the full-device error.
    virtual int read_file(int16_t handle, void* buffer, int count) = 0;
    virtual int write_file(int16_t handle, const void* buffer, int count) = 0;
    virtual void close_file(int16_t handle) = 0;
    virtual void delete_file(const char* path) = 0;
    // Text of the last recorded system error, or nullptr when none is.
    virtual const char* system_error() = 0;
    // One block of memory, aligned for direct transfers; nullptr on failure.
    virtual void* allocate(size_t bytes) = 0;
    virtual void release(void* block) = 0;
};

class SystemPart {
  public:
    virtual ~SystemPart() = default;
    // Writes bytes to the error stream at once and in order.
    virtual void write_error(const char* bytes, size_t count) = 0;
    virtual ClockReading read_clock() = 0;
    virtual void set_break_checking(bool on) = 0;
    // Registers the break hook. Delivery is one-shot (break_latch.h): when a
    // break arrives, the platform first switches to ignoring further breaks,
    // then runs the handler once.
    virtual void set_break_handler(BreakHandler handler) = 0;
    // Ends the program with the code: open files are closed, the display is
    // left as it stands.
    [[noreturn]] virtual void exit(int code) = 0;
};

struct Platform {
    ScreenPart* screen;
    KeyboardPart* keyboard;
    FilesPart* files;
    SystemPart* system;

    // The one call that Platform forwards: the part's exit never returns,
    // but the compilers do not take a call through an interface as final,
    // whatever the interface declares; this forwarder says so in one place.
    [[noreturn]] void exit(int code) {
        system->exit(code);
        __builtin_unreachable();
    }
};

// Sets up the real platform this program is built for (the terminal one on
// POSIX, the DOS one in the DOS executable, the web one in the web edition)
// and returns it. Each build links exactly one definition.
Platform& start_platform();

// The platform in use. The entry point installs the real one; tests install
// the fake.
Platform& platform();
void install_platform(Platform* p);
