#include "cpu/timing.h"

#include "console/platform.h"

int32_t read_clock_ms() {
    ClockReading now = platform().read_clock();
    uint16_t sub_minute = static_cast<uint16_t>(now.hundredths * 10 + now.second * 1000);
    int32_t minute_part = (now.hour * 60 + now.minute) * 60000;
    return minute_part + static_cast<int32_t>(sub_minute);
}

// The interval starts on the first change of the clock, in either direction,
// so that the wait for a step lies before it; the end is one read with no
// wait, which loses the part of a step after the last one.
void time_run(TestRoutine routine, int32_t* elapsed_ms) {
    int32_t first = read_clock_ms();
    int32_t start;
    do {
        start = read_clock_ms();
    } while (start == first);
    routine();
    int32_t end = read_clock_ms();
    *elapsed_ms = static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start));
}
