// The fake installed as the platform of a fresh program run, for one test.
#pragma once

#include <functional>

#include "fake_platform.h"

// Installs a fresh fake and puts every piece of program state back to what
// a fresh program run starts with (see program_state.h); uninstalls on
// destruction.
struct FakeSession {
    explicit FakeSession(bool monochrome_display = false);
    ~FakeSession();
    FakePlatform fake;
};

// Runs body; returns the exit code it ended the program with, or -1 when it
// returned.
int exit_code_of(const std::function<void()>& body);
