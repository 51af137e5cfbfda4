#include "trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "machine.h"

namespace {

constexpr TraceAreas ALL_AREAS = (1u << std::size(TRACE_AREA_NAMES)) - 1;

std::string registers_text(const Registers& r) {
    return "AX=" + hex(r.ax, 4) + " BX=" + hex(r.bx, 4) + " CX=" + hex(r.cx, 4) +
           " DX=" + hex(r.dx, 4) + " SI=" + hex(r.si, 4) + " DI=" + hex(r.di, 4) +
           " BP=" + hex(r.bp, 4) + " DS=" + hex(r.ds, 4) + " ES=" + hex(r.es, 4) +
           " SS:SP=" + hex(r.ss, 4) + ":" + hex(r.sp, 4) + " FL=" + hex(r.flags & 0xFFFF, 4);
}

bool area_named(const std::string& name, TraceAreas& areas) {
    if (name == "all") {
        areas |= ALL_AREAS;
        return true;
    }
    for (size_t i = 0; i < std::size(TRACE_AREA_NAMES); ++i)
        if (name == TRACE_AREA_NAMES[i]) {
            areas |= trace_bit(static_cast<TraceArea>(i));
            return true;
        }
    return false;
}

} // namespace

bool parse_trace_areas(const std::string& names, TraceAreas& areas, std::string& unknown) {
    areas = 0;
    size_t start = 0;
    while (start <= names.size()) {
        const size_t end = std::min(names.find(',', start), names.size());
        const std::string name = names.substr(start, end - start);
        if (!name.empty() && !area_named(name, areas)) {
            unknown = name;
            return false;
        }
        start = end + 1;
    }
    return true;
}

TraceAreas trace_areas_from_environment() {
    const char* names = std::getenv("QUORVALEN_DOS_PC_TRACE");
    if (!names) return 0;
    TraceAreas areas = 0;
    std::string unknown;
    if (parse_trace_areas(names, areas, unknown)) return areas;
    std::fprintf(stderr,
                 "QUORVALEN_DOS_PC_TRACE: \"%s\" is no area (bios, dos, drive, timer, guest or "
                 "all); nothing is traced\n",
                 unknown.c_str());
    return 0;
}

bool tracing(const Machine& m, TraceArea area) {
    return (m.config.trace & trace_bit(area)) != 0;
}

void trace(const Machine& m, TraceArea area, const std::string& text, const Registers& r) {
    if (!tracing(m, area)) return;
    std::fprintf(m.config.trace_out, "%s: %s | CS:IP=%s %s\n",
                 TRACE_AREA_NAMES[static_cast<int>(area)], text.c_str(), where(r).c_str(),
                 registers_text(r).c_str());
}
