// The millisecond timing harness over the time-of-day clock.
#pragma once

#include <cstdint>

using TestRoutine = void (*)();

// Milliseconds since local midnight, 0 to 86,399,990, in steps of 10.
int32_t read_clock_ms();
// Times one run of routine into *elapsed_ms. The interval starts on a step
// of the clock and ends with one read as soon as the routine returns.
void time_run(TestRoutine routine, int32_t* elapsed_ms);
