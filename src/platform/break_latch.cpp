#include "platform/break_latch.h"

// A signal handler delivers breaks too: the state must be a lock-free atomic.
static_assert(std::atomic<uint8_t>::is_always_lock_free);

namespace {

constexpr uint8_t NO_HOOK = 0;
constexpr uint8_t ARMED = 1;
constexpr uint8_t USED = 2;

} // namespace

// The hook is in place before the state says so: a handler that finds the
// latch armed finds the hook too.
void break_latch_set_hook(BreakLatch& latch, BreakHandler hook) {
    latch.state.store(NO_HOOK);
    latch.hook = hook;
    latch.state.store(hook != nullptr ? ARMED : NO_HOOK);
}

bool break_latch_has_hook(const BreakLatch& latch) {
    return latch.state.load() != NO_HOOK;
}

// The latch is used up before the hook runs, so that a break arriving while
// it runs is ignored.
bool break_latch_deliver(BreakLatch& latch) {
    uint8_t armed = ARMED;
    if (!latch.state.compare_exchange_strong(armed, USED)) return false;
    latch.hook(SIGNAL_INTERRUPT);
    return true;
}
