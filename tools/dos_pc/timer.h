// The clock and the timer's interrupt.
//
// The clock: 18.2 ticks a second, one tick per BLOCKS_PER_TICK translated
// blocks executed (a block hook), and disk transfers cost blocks too
// (drive.h), so that every figure is reproducible. At every tick the
// timer's interrupt (IRQ 0) comes as soon as the program's interrupt flag
// is set, wherever it runs, and its handlers (the BIOS's and those of
// resident programs) use timer_depth bytes of the stack below SS:SP: the
// machine writes there what they would push. The lowest SP of the
// program's stack is watched at every block; it must stay timer_depth
// above the stack's bottom.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>

#include "registers.h"

struct Machine;

// The timer's input: 1,193,182 Hz, which it divides by 65,536 for the clock's
// ticks.
inline constexpr uint32_t TIMER_INPUT_HZ = 1'193'182;

// The CPU tests then take about half a minute of the emulated clock, which
// puts the CPU index inside the report's chart and every figure is finite.
inline constexpr uint64_t BLOCKS_PER_TICK = 25000;

struct TimerState {
    // The clock.
    uint64_t blocks = 0;
    uint64_t disk_blocks = 0;
    uint32_t start_tick = 0;
    // The timer's interrupt.
    uint64_t next_tick_blocks = BLOCKS_PER_TICK;
    bool timer_pending = false;
    uint32_t timer_interrupts = 0;
    // The lowest SP of the program's stack segment at any block, and where.
    uint16_t lowest_sp = 0xFFFF;
    Registers lowest_sp_at{};
};

// The clock's ticks since midnight.
uint32_t clock_ticks(const Machine& m);
// At every block the program runs: the timer's interrupt and the watch on
// the stack.
void timer_on_block(Machine& m, uc_engine* uc);
// At the end of the run: whether the stack kept the timer's room.
void check_stack_room(Machine& m);
