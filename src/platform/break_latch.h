// The one-shot delivery of a break to the break hook, which every platform
// uses: the first break after the hook is registered runs it, every later
// one is ignored, whether it comes as a key, a signal, the end of the input
// or DOS's break interrupt. A break that finds no hook registered is
// ignored and leaves the latch armed for the hook to come. The latch's
// state is one lock-free byte, so that a signal handler may deliver a break
// while the main flow delivers one too.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

// The number that the break hook receives, as a POSIX SIGINT gives it.
inline constexpr int SIGNAL_INTERRUPT = 2;

struct BreakLatch {
    // Written only while the state says that no hook is registered.
    BreakHandler hook = nullptr;
    std::atomic<uint8_t> state{0};
};

// Registers the hook and arms the latch for one break.
void break_latch_set_hook(BreakLatch& latch, BreakHandler hook);
// True once a hook is registered, whether its break has come or not.
bool break_latch_has_hook(const BreakLatch& latch);
// Runs the hook with SIGNAL_INTERRUPT when this is the first break since it
// was registered; returns whether it ran.
bool break_latch_deliver(BreakLatch& latch);
