// Keys from a file descriptor (the terminal, or whatever stdin is): bytes are
// read as they come, decoded into PC key codes and queued until the program
// reads them. End of input or a hangup reads as Ctrl-C: once the keys that
// came before it are used up, the break is delivered once and every read
// gives 03h.
#pragma once

#include <cstdint>

#include "console/posix/key_decoder.h"

inline constexpr int KEY_QUEUE_ROOM = 256;

struct KeyInput {
    int fd;
    // Runs once when the input ends, as a Ctrl-C would.
    void (*deliver_break)();
    // Runs before every wait that may block, so the screen is up to date
    // while the program waits.
    void (*before_wait)(void* context);
    void* context;

    KeyDecoder decoder;
    int64_t escape_started_ns; // when the unfinished sequence began
    int64_t last_poll_ns;      // when the descriptor was last looked at
    uint8_t queue[KEY_QUEUE_ROOM];
    int queue_head;
    int queue_count;
    bool dead;       // end of input or a hangup seen
    bool break_sent; // the end of input has been delivered as a break
};

// Monotonic nanoseconds from the coarse clock, which costs no system call:
// cheap enough to read on every key-status query.
int64_t coarse_now_ns();

void key_input_init(KeyInput& in, int fd, void (*deliver_break)(),
                    void (*before_wait)(void*) = nullptr, void* context = nullptr);
// True when a key waits; the key stays queued. Cheap: between looks at the
// descriptor (at most one a millisecond) it costs a clock read.
bool key_input_waiting(KeyInput& in);
// Waits at most timeout_ms for input (returns at once on a signal).
void key_input_idle(KeyInput& in, int timeout_ms);
// Waits for a key and returns its code. A signal during the wait does not
// end it.
int key_input_read(KeyInput& in);
