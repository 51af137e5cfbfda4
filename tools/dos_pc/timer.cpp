#include "timer.h"

#include <string>

#include "machine.h"
#include "trace.h"

namespace {

constexpr uint32_t INTERRUPT_FLAG = 0x0200;

bool in_program_memory(const Machine& m, uint32_t address) {
    return address >= linear(PSP_SEGMENT, 0) && address < linear(m.top_segment, 0);
}

void watch_stack(Machine& m, uc_engine* uc) {
    uint64_t ss = 0, sp = 0;
    uc_reg_read(uc, UC_X86_REG_SS, &ss);
    if (ss != m.data_segment) return;
    uc_reg_read(uc, UC_X86_REG_SP, &sp);
    if (sp >= m.lowest_sp) return;
    m.lowest_sp = static_cast<uint16_t>(sp);
    m.lowest_sp_at = read_registers(uc);
}

// What the handlers leave below SS:SP: the interrupt's frame (flags, CS,
// IP) and then their registers and calls, which here change with every
// tick, so that nothing the program keeps below SP survives.
void push_handlers(Machine& m, const Registers& r) {
    const uint16_t depth = m.config.timer_depth;
    const uint32_t lowest = linear(r.ss, static_cast<uint16_t>(r.sp - depth));
    const uint32_t highest = linear(r.ss, static_cast<uint16_t>(r.sp - 1));
    if (!in_program_memory(m, lowest) || !in_program_memory(m, highest)) {
        machine_fail(m, "the timer's interrupt at " + where(r) + " found SS:SP " + hex(r.ss, 4) +
                            ":" + hex(r.sp, 4) + ", below which its " + std::to_string(depth) +
                            " bytes leave the memory DOS gave");
        return;
    }
    const uint16_t frame[] = {static_cast<uint16_t>(r.flags), r.cs, r.ip};
    uint16_t at = r.sp;
    for (uint16_t word : frame) {
        at = static_cast<uint16_t>(at - 2);
        poke16(m, linear(r.ss, at), word);
    }
    for (uint16_t i = 2 * std::size(frame) + 1; i <= depth; ++i)
        poke8(m, linear(r.ss, static_cast<uint16_t>(r.sp - i)),
              static_cast<uint8_t>(m.timer_interrupts * 7 + i));
}

} // namespace

uint32_t clock_ticks(const Machine& m) {
    constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
    return static_cast<uint32_t>((m.start_tick + (m.blocks + m.disk_blocks) / BLOCKS_PER_TICK) %
                                 TICKS_PER_DAY);
}

void timer_on_block(Machine& m, uc_engine* uc) {
    watch_stack(m, uc);
    if (m.config.timer_depth == 0) return;
    const uint64_t now = m.blocks + m.disk_blocks;
    if (now >= m.next_tick_blocks) {
        m.timer_pending = true; // the interrupt controller holds one
        m.next_tick_blocks = (now / BLOCKS_PER_TICK + 1) * BLOCKS_PER_TICK;
    }
    if (!m.timer_pending) return;
    uint64_t flags = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    if ((flags & INTERRUPT_FLAG) == 0) return;
    m.timer_pending = false;
    ++m.timer_interrupts;
    const Registers r = read_registers(uc);
    trace(m, TraceArea::timer,
          "interrupt " + std::to_string(m.timer_interrupts) + " at tick " +
              std::to_string(clock_ticks(m)),
          r);
    push_handlers(m, r);
}

void check_stack_room(Machine& m) {
    if (m.config.stack_bottom == 0 || m.lowest_sp == 0xFFFF) return;
    const int room = int{m.lowest_sp} - m.config.stack_bottom;
    if (room >= m.config.timer_depth) return;
    m.failures.push_back("the stack went down to " + hex(m.data_segment, 4) + ":" +
                         hex(m.lowest_sp, 4) + " at " + where(m.lowest_sp_at) + ", " +
                         std::to_string(room) + " bytes above its bottom " +
                         hex(m.config.stack_bottom, 4) + ": less than the timer's " +
                         std::to_string(m.config.timer_depth) + " bytes");
}
