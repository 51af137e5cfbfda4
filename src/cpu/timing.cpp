#include "cpu/timing.h"

#include "platform/platform.h"

namespace {

// The sub-minute part, at most 59,990, is formed in unsigned arithmetic,
// which holds it whatever the width of int (a 16-bit signed int overflows
// from 33 seconds on), and widened without sign extension. The minute part,
// at most 86,340,000, is a 32-bit product.
constexpr int32_t ms_since_midnight(const ClockReading& now) {
    uint16_t sub_minute = static_cast<uint16_t>(now.hundredths * 10u + now.second * 1000u);
    int32_t minute_part = static_cast<int32_t>(now.hour * 60 + now.minute) * 60000;
    return minute_part + static_cast<int32_t>(sub_minute);
}
// The last reading of the day, with every width of int.
static_assert(ms_since_midnight(ClockReading{23, 59, 59, 99}) == 86'399'990);

} // namespace

int32_t read_clock_ms() {
    return ms_since_midnight(platform().system->read_clock());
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
