// The functions of a BIOS or DOS service, by AH, each with its name: the
// table that the service dispatches through, which names every function
// where it is served, and by which the trace names the calls.
#pragma once

#include <cstdint>
#include <span>

struct Machine;
struct Registers;

struct ServiceFunction {
    uint8_t number; // AH
    const char* name;
    void (*serve)(Machine& m, Registers& r);
};

// The function numbered ah in the table, or nullptr.
const ServiceFunction* find_function(std::span<const ServiceFunction> table, uint8_t ah);
// Its name, or nullptr for a function the table has not.
const char* function_name(std::span<const ServiceFunction> table, uint8_t ah);

// Stops the run at a call of a BIOS function that this PC does not serve
// (or not with these registers), naming the service as given.
void unsupported_function(Machine& m, const char* service, const Registers& r);
