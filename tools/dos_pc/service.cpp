#include "service.h"

#include <string>

#include "machine.h"

const ServiceFunction* find_function(std::span<const ServiceFunction> table, uint8_t ah) {
    for (const ServiceFunction& f : table)
        if (f.number == ah) return &f;
    return nullptr;
}

const char* function_name(std::span<const ServiceFunction> table, uint8_t ah) {
    const ServiceFunction* f = find_function(table, ah);
    return f ? f->name : nullptr;
}

void unsupported_function(Machine& m, const char* service, const Registers& r) {
    machine_fail(m, std::string(service) + " function " + hex(r.ax >> 8, 2) + "h (AX " +
                        hex(r.ax, 4) + ") at " + where(call_site(r)) +
                        " is not one this PC provides");
}
