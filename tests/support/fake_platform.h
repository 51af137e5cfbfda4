// A platform for tests: scripted keys, breaks and clock readings, an
// in-memory 80x25 screen (the same screen model the terminal shows), an
// in-memory file system with fault injection, recorded error-stream bytes,
// and an exit that throws so a test can catch the code. The fake is the
// keyboard, files and system parts itself and puts them together with a
// screen model that records the console's bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/break_latch.h"
#include "platform/model_screen.h"

struct FakeExit {
    int code;
};

class FakePlatform : public KeyboardPart, public FilesPart, public SystemPart {
  public:
    explicit FakePlatform(bool monochrome_display = false);
    ~FakePlatform() override;
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // The parts put together, for install_platform.
    Platform seam;

    // --- Scripting input --------------------------------------------------
    // Once the script is used up, input behaves as a dead terminal: one break,
    // then every read gives 03h. A 03h found waiting at a key-status query is
    // taken from the queue and delivered as a break, as the platforms do.

    // Keys that arrive while the program waits for one (idle or a blocking
    // read), one entry at a time, in order.
    void key(int code);
    void keys(const std::string& text); // one entry per character
    void function_key(uint8_t scan);    // 0 and the scan code, as one entry
    // Keys typed while the program works: they arrive at the next key-status
    // query, before the program waits again.
    void type_ahead(const std::vector<int>& codes);
    // A break (Ctrl-C) that arrives when the script reaches it.
    void break_key();
    // A break that arrives at the nth key-status query (1 = the first) after
    // every key before it has been read: a Ctrl-C typed just after them,
    // while the program works on.
    void break_ahead(int nth_query = 1);
    // A break delivered at the n-th key-status query from now (1 = the next).
    void break_at_poll(long n);
    // Called before each key-status query with its number (from 1).
    std::function<void(long)> on_poll;
    // Fires the break hook now, as a Ctrl-C arriving asynchronously would,
    // through the platforms' one-shot latch.
    void deliver_break();
    // Lines that the line input hands over whole, exactly as given (control
    // characters included), one per read_line, before any typed keys are
    // read. Printable characters are echoed, then the cursor goes to the next
    // line.
    std::deque<std::string> lines;

    // --- Clock ------------------------------------------------------------
    // Readings in milliseconds since midnight (multiples of 10), one per
    // read; when they are used up, each read advances 10 ms.
    void clock_readings(const std::vector<int32_t>& ms);
    long clock_reads() const { return clock_reads_; }

    // --- Drives -----------------------------------------------------------
    void set_drive_space(char letter, DriveSpace space);

    // --- Files and faults ---------------------------------------------------
    std::map<std::string, std::vector<uint8_t>> files; // by path as given
    bool fail_allocation = false;
    bool fail_open = false;   // opening an existing file fails
    bool fail_create = false; // creating fails
    // When set, seek number n (from 1) returns this value instead.
    long bad_seek_call = 0;
    int32_t bad_seek_result = -1;
    const char* bad_seek_error = nullptr; // the error that seek records, if any
    // The device holds at most this many bytes over all files; a write
    // beyond it is short (-1 and the full-device error). Negative: no limit.
    long device_capacity = -1;
    // When set, read number n (from 1) returns only this many bytes.
    long short_read_call = 0;
    int short_read_count = 0;
    const char* open_error = "No such file or directory";
    const char* create_error = "Permission denied";

    struct Transfer {
        char kind; // 'r' read, 'w' write, 's' seek
        int32_t position;
        int count;
        long clock_reads = 0; // clock reads made before it
    };
    std::vector<Transfer> transfers;
    long allocations_outstanding() const { return allocations_outstanding_; }
    bool verify_on = false;
    bool break_checking_on = false;
    // The settings calls in the order they came ('V' verify, 'B' break
    // checking, 'H' the break hook), each with the console bytes written
    // before it.
    struct SetupCall {
        char what;
        size_t console_bytes;
    };
    std::vector<SetupCall> setup_calls;
    bool errors_on_screen = true; // the error stream shows on the screen, as on DOS

    // --- Observing ------------------------------------------------------------
    // The screen as it stood when the program first waited for input beyond
    // the script: what the operator saw at the question left unanswered.
    bool input_ended = false;
    VideoModel screen_at_input_end{};
    std::string errors;  // every byte written to the error stream
    std::string console; // every byte written through the console
    long polls() const { return polls_; }
    long idles() const { return idles_; }
    uint32_t bells() const { return video_.bells; }
    const VideoModel& video() const { return video_; }
    std::string row_text(int row) const; // 80 characters
    uint8_t attr_at(int row, int col) const;
    uint8_t char_at(int row, int col) const;
    // Rows first to last joined with '\n', each with its trailing blanks cut.
    std::string screen_text(int first = 0, int last = SCREEN_ROWS - 1) const;
    // Number of cells on the screen holding ch.
    int count_char(uint8_t ch) const;

    // --- Parts ----------------------------------------------------------------
    void write_error(const char* bytes, size_t count) override;
    int read_key() override;
    int read_line(char* line, int room) override;
    bool key_waiting() override;
    void idle() override;
    ClockReading read_clock() override;
    DriveSpace free_space(int drive) override;
    void set_verify(bool on) override {
        verify_on = on;
        setup_calls.push_back({'V', console.size()});
    }
    void set_break_checking(bool on) override {
        break_checking_on = on;
        setup_calls.push_back({'B', console.size()});
    }
    void set_break_handler(BreakHandler handler) override {
        break_latch_set_hook(break_latch_, handler);
        setup_calls.push_back({'H', console.size()});
    }
    int16_t open_file(const char* path) override;
    int16_t create_file(const char* path) override;
    int32_t seek_file(int16_t handle, int32_t offset) override;
    int read_file(int16_t handle, void* buffer, int count) override;
    int write_file(int16_t handle, const void* buffer, int count) override;
    void close_file(int16_t handle) override;
    void delete_file(const char* path) override;
    const char* system_error() override { return system_error_; }
    void* allocate(size_t bytes) override;
    void release(void* block) override;
    [[noreturn]] void exit(int code) override;

  private:
    // The screen model, with every console byte recorded.
    class RecordingScreen : public ModelScreen {
      public:
        RecordingScreen(bool monochrome_display, std::string& console)
            : ModelScreen(monochrome_display), console_(console) {}
        void put_char(uint8_t c) override {
            console_ += static_cast<char>(c);
            ModelScreen::put_char(c);
        }

      private:
        std::string& console_;
    };

    struct Entry {
        enum Kind { Keys, TypeAhead, Break, BreakAhead } kind;
        std::vector<int> codes;
    };
    struct OpenFile {
        std::string path;
        int32_t position;
    };

    void arrive(const Entry& e);
    void arrive_next_wait_entry();
    void run_type_ahead();
    void input_exhausted();
    long device_bytes_used() const;
    OpenFile* file(int16_t handle);

    RecordingScreen screen_;
    VideoModel& video_;
    std::deque<Entry> script_;
    std::deque<int> queue_;
    bool dead_input_ = false;
    long dead_waits_ = 0;
    BreakLatch break_latch_;
    long polls_ = 0;
    long idles_ = 0;
    long break_poll_ = 0;
    std::deque<int32_t> clock_;
    int32_t last_clock_ = 0;
    long clock_reads_ = 0;
    std::map<int, DriveSpace> drives_;
    std::map<int16_t, OpenFile> open_files_;
    int16_t next_handle_ = 5;
    long seeks_ = 0;
    long reads_ = 0;
    const char* system_error_ = nullptr;
    long allocations_outstanding_ = 0;
};
