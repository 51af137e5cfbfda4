// The snippet that the toolchain tests run: every helper and routine of the
// runtime with the tests' fixtures, built with the project's registers.h,
// or the one built with other homes (other_homes/) when the environment
// names it (QUORVALEN_SNIPPET_ELF, QUORVALEN_SNIPPET_REGISTERS).
#pragma once

#include "runner.h"

// A snippet of its own, for tests that add interrupt handlers.
Snippet load_test_snippet();
// One loaded once and shared.
Snippet& the_snippet();
