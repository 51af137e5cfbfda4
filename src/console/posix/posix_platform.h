// The real platform: the screen model shown on a POSIX terminal, keys from
// the terminal, files in directories that stand for drives, the local clock.
#pragma once

#include "console/screen_platform.h"

// Puts the terminal into raw mode, installs the signal handlers that keep the
// terminal usable on every way out, and returns the platform.
Platform& start_posix_platform();
