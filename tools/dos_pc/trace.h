// The trace of the machine's calls, by area: each call a line on a stream
// (stderr unless the configuration gives another), its area's name first,
// then what it is and the registers. QUORVALEN_DOS_PC_TRACE names the
// areas for every machine whose configuration names none of its own, as a
// list: "dos", "bios,drive", "all".
//
//   bios   each int 10h and 16h call by its function's name, and its return
//   dos    each int 20h and 21h call likewise
//   drive  each attempt of a DOS call on a drive, and the critical error it
//          meets there
//   timer  each interrupt of the timer, at the program's registers
//   guest  each call of the program's int 23h and 24h routines by DOS, and
//          how the routine returned
#pragma once

#include <cstdint>
#include <string>

struct Machine;
struct Registers;

enum class TraceArea : uint8_t { bios, dos, drive, timer, guest };
inline constexpr const char* TRACE_AREA_NAMES[] = {"bios", "dos", "drive", "timer", "guest"};

// A set of areas, a bit for each.
using TraceAreas = uint8_t;
constexpr TraceAreas trace_bit(TraceArea area) {
    return static_cast<TraceAreas>(1u << static_cast<unsigned>(area));
}

// The areas of a list of names; false, with the first name that is none in
// unknown, when the list holds one.
bool parse_trace_areas(const std::string& names, TraceAreas& areas, std::string& unknown);
// The areas that QUORVALEN_DOS_PC_TRACE names: none when it is unset or
// names an area that is none (said on stderr).
TraceAreas trace_areas_from_environment();

bool tracing(const Machine& m, TraceArea area);
// A line of the area: its name, the text, then the registers.
void trace(const Machine& m, TraceArea area, const std::string& text, const Registers& r);
