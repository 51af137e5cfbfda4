#include "posix/key_input.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// A lone Esc is told from the start of a key's escape sequence by the pause
// after it.
constexpr int64_t ESCAPE_WAIT_NS = 40'000'000;
// The key-status query looks at the descriptor at most this often; in
// between it answers from what it already read, so a poll inside a timed
// loop costs a clock read and no system call.
constexpr int64_t POLL_INTERVAL_NS = 1'000'000;

void push(KeyInput& in, const KeyCodes& codes) {
    for (int i = 0; i < codes.count; ++i) {
        if (in.queue_count == KEY_QUEUE_ROOM) return; // a flood of type-ahead: the rest is lost
        in.queue[(in.queue_head + in.queue_count) % KEY_QUEUE_ROOM] = codes.code[i];
        ++in.queue_count;
    }
}

void decode(KeyInput& in, const uint8_t* bytes, ssize_t count) {
    for (ssize_t i = 0; i < count; ++i) {
        KeyCodes codes{{}, 0};
        key_decoder_feed(in.decoder, bytes[i], codes);
        push(in, codes);
    }
    if (key_decoder_pending(in.decoder)) in.escape_started_ns = coarse_now_ns();
}

// An unfinished sequence is given up once its pause has passed, or at once
// when no more input can come.
void settle_escape(KeyInput& in) {
    if (!key_decoder_pending(in.decoder)) return;
    if (!in.dead && coarse_now_ns() - in.escape_started_ns < ESCAPE_WAIT_NS) return;
    KeyCodes codes{{}, 0};
    key_decoder_timeout(in.decoder, codes);
    push(in, codes);
}

int escape_wait_ms(const KeyInput& in) {
    int64_t left = ESCAPE_WAIT_NS - (coarse_now_ns() - in.escape_started_ns);
    return left > 0 ? static_cast<int>(left / 1'000'000) + 1 : 0;
}

// Reads what has come, waiting at most timeout_ms (-1: no limit) for the
// first byte.
void read_input(KeyInput& in, int timeout_ms) {
    if (in.dead) return;
    struct pollfd pfd {
        in.fd, POLLIN, 0
    };
    int ready = poll(&pfd, 1, timeout_ms);
    if (ready <= 0) return; // nothing yet, or a signal came first
    if (pfd.revents & POLLNVAL) {
        in.dead = true;
        return;
    }
    uint8_t bytes[256];
    ssize_t n = ::read(in.fd, bytes, sizeof bytes);
    if (n > 0)
        decode(in, bytes, n);
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        in.dead = true; // end of input or a hangup
}

int wait_limit(const KeyInput& in, int timeout_ms) {
    return key_decoder_pending(in.decoder) ? escape_wait_ms(in) : timeout_ms;
}

} // namespace

// The coarse clock is read without a system call.
int64_t coarse_now_ns() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void key_input_init(KeyInput& in, int fd) {
    in.fd = fd;
    key_decoder_reset(in.decoder);
    in.escape_started_ns = 0;
    in.last_poll_ns = 0;
    in.queue_head = 0;
    in.queue_count = 0;
    in.dead = false;
}

bool key_input_waiting(KeyInput& in) {
    if (in.queue_count > 0) return true;
    int64_t now = coarse_now_ns();
    if (now - in.last_poll_ns >= POLL_INTERVAL_NS) {
        in.last_poll_ns = now;
        read_input(in, 0);
    }
    settle_escape(in);
    return in.queue_count > 0;
}

bool key_input_peek(const KeyInput& in, uint8_t& code) {
    if (in.queue_count == 0) return false;
    code = in.queue[in.queue_head];
    return true;
}

bool key_input_take(KeyInput& in, uint8_t& code) {
    if (!key_input_peek(in, code)) return false;
    in.queue_head = (in.queue_head + 1) % KEY_QUEUE_ROOM;
    --in.queue_count;
    return true;
}

bool key_input_ended(KeyInput& in) {
    if (!in.dead || in.queue_count > 0) return false;
    settle_escape(in);
    return in.queue_count == 0;
}

void key_input_wait(KeyInput& in, int timeout_ms) {
    read_input(in, wait_limit(in, timeout_ms));
    settle_escape(in);
    in.last_poll_ns = coarse_now_ns();
}
