// The keyboard and system parts of the terminal platform: keys from standard
// input, the screen model shown on standard output through the presenter,
// the error stream, the local clock and the exit.
#pragma once

#include <cstdint>

#include "platform/model_screen.h"
#include "posix/key_input.h"
#include "posix/presenter.h"

// The descriptors the terminal reads keys from and writes to.
struct TerminalFds {
    int input = 0;
    int output = 1;
    int error = 2;
};

class Terminal : public KeyboardPart, public SystemPart {
  public:
    // deliver_break: what a break found among the keys runs (the one-shot
    // delivery that SIGINT uses too).
    Terminal(ModelScreen& screen, bool utf8, TerminalFds fds, void (*deliver_break)());

    // Brings the terminal up to the screen model now.
    void flush();

    int read_key() override;
    bool key_waiting() override;
    void idle() override;
    int read_line(char* line, int room) override;

    void write_error(const char* bytes, size_t count) override;
    ClockReading read_clock() override;
    void set_break_checking(bool) override {} // a signal arrives at any point anyway
    void set_break_handler(BreakHandler handler) override;
    [[noreturn]] void exit(int code) override;

  private:
    void flush_if_changed();
    void flush_if_frame_due();
    void prepare_leave_text();
    void dump_screen_text();
    void deliver_end_of_input();

    ModelScreen& screen_;
    VideoModel& video_;
    TerminalFds fds_;
    void (*deliver_break_)();
    bool present_;          // stdout is a terminal that shows the screen
    bool errors_on_screen_; // the error stream is that same terminal
    Presenter presenter_;
    uint32_t presented_changes_;
    int64_t last_flush_ns_ = 0;
    KeyInput keys_;
    bool end_delivered_ = false; // the end of input has been handed on as a break
    char last_error_byte_ = 0;
};
