// Keys from a file descriptor (the terminal, or whatever stdin is): bytes are
// read as they come, decoded into PC key codes and queued until the program
// takes them. It only reads and queues: what the end of input or a Ctrl-C
// means is for the platform to decide.
#pragma once

#include <cstdint>

#include "posix/key_decoder.h"

inline constexpr int KEY_QUEUE_ROOM = 256;

struct KeyInput {
    int fd;
    KeyDecoder decoder;
    int64_t escape_started_ns; // when the unfinished sequence began
    int64_t last_poll_ns;      // when the descriptor was last looked at
    uint8_t queue[KEY_QUEUE_ROOM];
    int queue_head;
    int queue_count;
    bool dead; // end of input or a hangup seen
};

// Monotonic nanoseconds from the coarse clock, which costs no system call:
// cheap enough to read on every key-status query.
int64_t coarse_now_ns();

void key_input_init(KeyInput& in, int fd);
// Looks for new input without waiting and tells whether a key is queued.
// Cheap: between looks at the descriptor (at most one a millisecond) it
// costs a clock read.
bool key_input_waiting(KeyInput& in);
// The next queued key, left in the queue; false when none is queued.
bool key_input_peek(const KeyInput& in, uint8_t& code);
// Takes the next queued key; false when none is queued.
bool key_input_take(KeyInput& in, uint8_t& code);
// True once the input has ended and every key that came before it is taken.
bool key_input_ended(KeyInput& in);
// Waits at most timeout_ms (-1: no limit) for input and queues what came.
// Returns early when a signal arrives, so that the caller can look at it.
void key_input_wait(KeyInput& in, int timeout_ms);
