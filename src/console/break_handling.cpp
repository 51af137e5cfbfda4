#include "console/break_handling.h"

#include "console/console_io.h"
#include "platform/platform.h"

// The break hook runs asynchronously to the main flow, so the flag must be a
// lock-free atomic that a signal handler may store.
static_assert(std::atomic<uint8_t>::is_always_lock_free);

std::atomic<uint8_t> termination_pending{0};
uint8_t termination_notice_shown = 0;

void install_break_handler() {
    platform().files->set_verify(true);
    platform().system->set_break_checking(true);
    platform().system->set_break_handler(on_break);
}

void reset_break_handling() {
    termination_pending.store(0);
    termination_notice_shown = 0;
}

int on_break(int) {
    termination_pending.store(1, std::memory_order_relaxed);
    return 0;
}

// The key-status query comes first: it is where a Ctrl-C typed during a pure
// computation reaches the break hook. The key itself stays queued.
int check_termination() {
    platform().keyboard->key_waiting();
    if (termination_pending.load(std::memory_order_relaxed) == 0) return 0;
    if (termination_notice_shown == 0) {
        error_text("\n Termination recognized. Please wait.\n");
        termination_notice_shown = 1;
    }
    return 1;
}
