#include "x87_math.h"

#include <cstdint>

namespace dosrt {

namespace {
constexpr uint16_t ROUND_TOWARD_ZERO = 0x0C00; // rounding control bits of the control word
constexpr uint16_t FPREM_INCOMPLETE = 0x0400;  // C2 of the status word
} // namespace

// frndint rounds by the control word; for the one instruction the rounding
// is switched to chop and then put back.
double x87_trunc(double x) {
    uint16_t saved;
    asm volatile("fnstcw %0" : "=m"(saved));
    const uint16_t chop = static_cast<uint16_t>(saved | ROUND_TOWARD_ZERO);
    asm volatile("fldcw %1\n\t"
                 "frndint\n\t"
                 "fldcw %2"
                 : "+t"(x)
                 : "m"(chop), "m"(saved));
    return x;
}

// fprem gives the remainder of the quotient truncated toward zero, exactly,
// but reduces the exponent by at most 63 per step: it repeats until the
// status word says the remainder is complete.
double x87_fmod(double x, double y) {
    uint16_t status;
    do {
        asm volatile("fprem\n\t"
                     "fnstsw %1"
                     : "+t"(x), "=m"(status)
                     : "u"(y));
    } while ((status & FPREM_INCOMPLETE) != 0);
    return x;
}

} // namespace dosrt
