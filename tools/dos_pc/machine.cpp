#include "machine.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr uint16_t BOOT_STUB = 0xE000;

// The trap stubs' vectors (at BREAK_RETURN, CRITICAL_RETURN, DOS_BREAK_DEFAULT and
// DOS_CRITICAL_DEFAULT).
constexpr uint8_t TRAP_BREAK_RETURN = 0xF0;
constexpr uint8_t TRAP_CRITICAL_RETURN = 0xF1;
constexpr uint8_t TRAP_BREAK_DEFAULT = 0xF2;
constexpr uint8_t TRAP_CRITICAL_DEFAULT = 0xF3;
// What DOS leaves on the caller's stack when it calls the program: int
// 24h's return to DOS (6 bytes) on the caller's registers AX to ES (18) on
// the caller's int 21h frame (6); int 23h's return to DOS on that frame.
constexpr uint16_t INTERRUPT_FRAME_BYTES = 6;
constexpr uint16_t CRITICAL_FRAME_BYTES = 30;
constexpr uint16_t BREAK_FRAME_BYTES = 12;

// Stubs in the BIOS that give a service's carry and zero flags to the
// caller, each ending in RETF: CF clear/ZF set, both clear, both set, CF set/
// ZF clear.
constexpr uint16_t FLAG_STUBS[2][2] = {{0x0100, 0x0110}, {0x0120, 0x0130}}; // [CF][ZF]

uint32_t page_down(uint32_t a) {
    return a & ~(PAGE - 1);
}

void map(Machine& m, uint32_t begin, uint32_t end, uint32_t perms) {
    if (end > begin) uc_mem_map_ptr(m.uc, begin, end - begin, perms, &m.memory[begin]);
}

void put_trap(Machine& m, uint16_t offset, uint8_t vector) {
    poke8(m, linear(DOS_SEGMENT, offset), 0xCD);
    poke8(m, linear(DOS_SEGMENT, offset) + 1, vector);
}

void setup_dos_segment(Machine& m) {
    // Every vector at an IRET in the BIOS: only the numbers the program asks
    // for with 35h matter, as every "int" reaches the host first.
    poke8(m, linear(BIOS_SEGMENT, 0xFF53), 0xCF);
    for (int n = 0; n < 256; ++n) set_vector(m, static_cast<uint8_t>(n), BIOS_SEGMENT, 0xFF53);
    put_trap(m, DOS_BREAK_DEFAULT, TRAP_BREAK_DEFAULT);
    put_trap(m, DOS_CRITICAL_DEFAULT, TRAP_CRITICAL_DEFAULT);
    put_trap(m, BREAK_RETURN, TRAP_BREAK_RETURN);
    put_trap(m, CRITICAL_RETURN, TRAP_CRITICAL_RETURN);
    set_vector(m, 0x23, DOS_SEGMENT, DOS_BREAK_DEFAULT);
    set_vector(m, 0x24, DOS_SEGMENT, DOS_CRITICAL_DEFAULT);
    // A block device: next pointer FFFF:FFFF, attribute 0.
    poke16(m, linear(DOS_SEGMENT, DEVICE_HEADER), 0xFFFF);
    poke16(m, linear(DOS_SEGMENT, DEVICE_HEADER) + 2, 0xFFFF);
    const char env[] = "COMSPEC=C:\\COMMAND.COM\0\0\1\0C:\\QUORVALE.EXE";
    std::memcpy(&m.memory[linear(DOS_SEGMENT, ENVIRONMENT)], env, sizeof env);
}

// The guest sets CR0.EM itself: unicorn's translation only sees the flag
// when the guest's own "mov cr0" sets it.
void start_without_coprocessor(Machine& m) {
    const uint8_t stub[] = {0x0F, 0x20, 0xC0, 0x66, 0x83, 0xC8, 0x04, 0x0F, 0x22, 0xC0};
    const uint32_t at = linear(BIOS_SEGMENT, BOOT_STUB);
    std::memcpy(&m.memory[at], stub, sizeof stub);
    uint16_t cs = BIOS_SEGMENT;
    uc_reg_write(m.uc, UC_X86_REG_CS, &cs);
    uc_emu_start(m.uc, at, at + sizeof stub, 0, 0);
}

bool software_interrupt(const Machine& m, const Registers& r, uint32_t intno) {
    return r.ip >= 2 && peek8(m, linear(r.cs, r.ip - 2)) == 0xCD &&
           peek8(m, linear(r.cs, r.ip - 1)) == intno;
}

std::string instruction_bytes(const Machine& m, const Registers& r) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += hex(peek8(m, linear(r.cs, r.ip + i)), 2) + " ";
    return s;
}

void on_exception(Machine& m, const Registers& r, uint32_t intno) {
    if (intno == 7)
        machine_fail(m, "x87 instruction (" + instruction_bytes(m, r) + ") at " + where(r) +
                            ": the PC has no coprocessor");
    else
        machine_fail(m, "processor exception " + std::to_string(intno) + " at " + where(r) +
                            " (bytes " + instruction_bytes(m, r) + ")");
}

void return_from_break_routine(Machine& m, Registers& r) {
    const Registers s = m.suspended;
    m.guest_call = Machine::GuestCall::none;
    const uint16_t expected_sp = static_cast<uint16_t>(s.sp - INTERRUPT_FRAME_BYTES);
    if (r.ss != s.ss || r.sp != expected_sp) {
        machine_fail(m, "the int 23h routine returned to DOS with SS:SP " + hex(r.ss, 4) + ":" +
                            hex(r.sp, 4) + ", expected " + hex(s.ss, 4) + ":" +
                            hex(expected_sp, 4) + " (an IRET)");
        return;
    }
    if (r.ax != s.ax || r.bx != s.bx || r.cx != s.cx || r.dx != s.dx || r.si != s.si ||
        r.di != s.di || r.bp != s.bp || r.ds != s.ds || r.es != s.es) {
        machine_fail(m,
                     "the int 23h routine did not keep the registers of the call at " + where(s));
        return;
    }
    // DOS starts the interrupted call again: the int 21h executes anew.
    r.sp = s.sp;
    r.cs = s.cs;
    r.ip = static_cast<uint16_t>(s.ip - 2);
}

void return_from_critical_error(Machine& m, Registers& r) {
    m.guest_call = Machine::GuestCall::none;
    const Registers& s = m.suspended;
    const uint16_t expected_sp =
        static_cast<uint16_t>(s.sp - CRITICAL_FRAME_BYTES + INTERRUPT_FRAME_BYTES);
    if (r.ss != s.ss || r.sp != expected_sp) {
        machine_fail(m, "the int 24h routine returned to DOS with SS:SP " + hex(r.ss, 4) + ":" +
                            hex(r.sp, 4) + ", expected " + hex(s.ss, 4) + ":" +
                            hex(expected_sp, 4) + " (an IRET)");
        return;
    }
    const uint8_t answer = static_cast<uint8_t>(r.ax & 0xFF);
    m.critical_answers.push_back(answer);
    r = m.suspended;
    CriticalResume resume = std::move(m.resume);
    m.resume = nullptr;
    const bool dos2 = m.config.dos == DosVersion::v2_10;
    if (answer == 2) {
        machine_fail(m, "the int 24h routine answered Abort for the call at " + where(r) +
                            ": the program must never be aborted by DOS");
    } else if (answer == 3 && dos2) {
        machine_fail(m, "the int 24h routine answered Fail (3) for the call at " + where(r) +
                            ", which DOS 2.10 does not offer (AH bit 3 was clear)");
    } else if (answer > 3) {
        machine_fail(m, "the int 24h routine answered " + std::to_string(answer) +
                            ", which is no answer (0 to 3)");
    } else if (answer == 1 && ++m.retries > 5) {
        machine_fail(m, "the int 24h routine answered Retry more than 5 times");
    } else {
        resume(r, answer);
    }
}

// The int 24h routine may leave DOS by returning straight to the program:
// it drops DOS's return, pops the caller's registers and returns through
// the caller's int 21h frame, with the carry set, as a call that failed.
// DOS then stays in its critical-error state until the program's next call
// above 0Ch, which is all it takes to put it right.
void check_return_to_program(Machine& m, uc_engine* uc) {
    const Registers r = read_registers(uc);
    const Registers s = m.suspended;
    m.guest_call = Machine::GuestCall::none;
    m.resume = nullptr;
    m.critical_answers.push_back(UNWOUND);
    const std::string call = "the int 24h routine returned straight to the program at " + where(r);
    if ((s.ax >> 8) == 0x4C)
        machine_fail(m, call + " from its exit (4Ch), after which it has nothing to run");
    else if (r.ss != s.ss || r.sp != s.sp)
        machine_fail(m, call + " with SS:SP " + hex(r.ss, 4) + ":" + hex(r.sp, 4) + ", expected " +
                            hex(s.ss, 4) + ":" + hex(s.sp, 4) + " (DOS's frame unwound)");
    else if (r.bx != s.bx || r.cx != s.cx || r.dx != s.dx || r.si != s.si || r.di != s.di ||
             r.bp != s.bp || r.ds != s.ds || r.es != s.es)
        machine_fail(m, call + " without the registers BX to ES of the call");
    else if ((r.flags & CARRY) == 0)
        machine_fail(m, call + " with the carry clear: the program takes the failed call for done");
}

void on_trap(Machine& m, Registers& r, uint32_t intno) {
    if (intno == TRAP_BREAK_RETURN && m.guest_call == Machine::GuestCall::break_routine)
        return_from_break_routine(m, r);
    else if (intno == TRAP_CRITICAL_RETURN && m.guest_call == Machine::GuestCall::critical_error)
        return_from_critical_error(m, r);
    else if (intno == TRAP_BREAK_DEFAULT)
        machine_fail(m, "DOS's own Ctrl-C handler ran (the program had no int 23h vector of "
                        "its own): the program would have been ended");
    else if (intno == TRAP_CRITICAL_DEFAULT)
        machine_fail(m, "DOS's own critical-error prompt (Abort, Retry, Fail?) ran: the "
                        "program had no int 24h vector of its own");
    else
        machine_fail(m, "a DOS trap stub was reached out of turn at " + where(r));
}

void put_flag_stubs(Machine& m) {
    // cmp ax,ax: ZF set, CF clear. push ax; mov al,1; or al,al; pop ax: both
    // clear. stc sets CF and leaves ZF.
    const std::vector<uint8_t> zero = {0x39, 0xC0};
    const std::vector<uint8_t> not_zero = {0x50, 0xB0, 0x01, 0x08, 0xC0, 0x58};
    for (int cf = 0; cf < 2; ++cf)
        for (int zf = 0; zf < 2; ++zf) {
            std::vector<uint8_t> code = zf ? zero : not_zero;
            if (cf) code.push_back(0xF9);
            code.push_back(0xCB);
            std::memcpy(&m.memory[linear(BIOS_SEGMENT, FLAG_STUBS[cf][zf])], code.data(),
                        code.size());
        }
}

// A write of EFLAGS from a hook makes unicorn discard its translated code,
// which slows the run tenfold; so a service that changes the carry or zero
// flag returns through a stub that sets them in the guest.
void return_flags(Machine& m, Registers& r, uint32_t flags_before) {
    if (((r.flags ^ flags_before) & (CARRY | ZERO)) == 0) return;
    const uint16_t sp = static_cast<uint16_t>(r.sp - 4);
    poke16(m, linear(r.ss, sp), r.ip);
    poke16(m, linear(r.ss, static_cast<uint16_t>(sp + 2)), r.cs);
    r.sp = sp;
    r.cs = BIOS_SEGMENT;
    r.ip = FLAG_STUBS[(r.flags & CARRY) != 0][(r.flags & ZERO) != 0];
}

void on_interrupt(uc_engine* uc, uint32_t intno, void* data) {
    Machine& m = *static_cast<Machine*>(data);
    Registers r = read_registers(uc);
    const uint32_t flags_before = r.flags;
    if (!software_interrupt(m, r, intno)) {
        on_exception(m, r, intno);
    } else if (r.cs == DOS_SEGMENT) {
        on_trap(m, r, intno);
    } else {
        if (r.ss == m.data_segment && r.sp < m.min_sp_at_calls) m.min_sp_at_calls = r.sp;
        switch (intno) {
        case 0x10: bios_video(m, r); break;
        case 0x16: bios_keyboard(m, r); break;
        case 0x20: dos_terminate(m, r); break;
        case 0x21: dos_service(m, r); break;
        default:
            machine_fail(m, "int " + hex(intno, 2) + "h at " + where(call_site(r)) +
                                ": the program may use int 10h, 16h, 20h and 21h only");
        }
    }
    if (m.ended) {
        uc_emu_stop(uc);
        return;
    }
    return_flags(m, r, flags_before);
    write_registers(uc, r);
}

void on_block(uc_engine* uc, uint64_t address, uint32_t, void* data) {
    Machine& m = *static_cast<Machine*>(data);
    if (++m.blocks > BLOCK_BUDGET && !m.ended) {
        machine_fail(m, "the program ran " + std::to_string(BLOCK_BUDGET) +
                            " blocks without ending (a hang), now at " +
                            where(registers_in_hook(m, uc)));
        uc_emu_stop(uc);
        return;
    }
    if (m.guest_call == Machine::GuestCall::critical_error && address == m.critical_return)
        check_return_to_program(m, uc);
    timer_on_block(m, uc);
    if (m.ended) uc_emu_stop(uc);
}

bool on_bad_access(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t,
                   void* data) {
    Machine& m = *static_cast<Machine*>(data);
    const char* kind = type == UC_MEM_WRITE_PROT || type == UC_MEM_WRITE_UNMAPPED ? "write"
                       : type == UC_MEM_FETCH_PROT || type == UC_MEM_FETCH_UNMAPPED
                           ? "instruction fetch"
                           : "read";
    std::string what = std::string(kind) + " of " + std::to_string(size) + " bytes at " +
                       hex(static_cast<uint32_t>(address), 5) + "h from " +
                       where(registers_in_hook(m, uc)) + ": outside the memory DOS gave (" +
                       hex(linear(PSP_SEGMENT, 0), 5) + "h to " + hex(linear(m.top_segment, 0), 5) +
                       "h)";
    if (!m.ended) machine_fail(m, what);
    return false;
}

void add_hooks(Machine& m) {

    uc_hook h;
    uc_hook_add(m.uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), &m, 1, 0);
    m.hooks.push_back(h);
    uc_hook_add(m.uc, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), &m, 1, 0);
    m.hooks.push_back(h);
    uc_hook_add(m.uc, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_bad_access), &m, 1, 0);
    m.hooks.push_back(h);
}

} // namespace

uint16_t key_of(char c) {
    static const char ROW_1[] = "qwertyuiop";
    static const char ROW_2[] = "asdfghjkl";
    static const char ROW_3[] = "zxcvbnm";
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    uint8_t scan = 0;
    if (const char* p = std::strchr(ROW_1, lower); p && lower) scan = 0x10 + (p - ROW_1);
    if (const char* p = std::strchr(ROW_2, lower); p && lower) scan = 0x1E + (p - ROW_2);
    if (const char* p = std::strchr(ROW_3, lower); p && lower) scan = 0x2C + (p - ROW_3);
    if (c >= '1' && c <= '9') scan = 0x02 + (c - '1');
    if (c == '0') scan = 0x0B;
    if (c == ' ') scan = 0x39;
    if (c == '\r') return KEY_ENTER;
    return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
}

std::vector<uint16_t> keys_of(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text) keys.push_back(key_of(c));
    return keys;
}

void machine_fail(Machine& m, const std::string& what) {
    m.failures.push_back(what);
    m.ended = true;
    uc_emu_stop(m.uc);
}

uint32_t clock_ticks(const Machine& m) {
    constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
    return static_cast<uint32_t>((m.start_tick + (m.blocks + m.disk_blocks) / BLOCKS_PER_TICK) %
                                 TICKS_PER_DAY);
}

void call_break_routine(Machine& m, Registers& r) {
    m.suspended = r;
    const uint16_t flags = static_cast<uint16_t>(r.flags);
    const uint16_t frame[] = {BREAK_RETURN, DOS_SEGMENT, flags, r.ip, r.cs, flags};
    const uint16_t sp = static_cast<uint16_t>(r.sp - BREAK_FRAME_BYTES);
    for (size_t i = 0; i < std::size(frame); ++i)
        poke16(m, linear(r.ss, static_cast<uint16_t>(sp + 2 * i)), frame[i]);
    r.sp = sp;
    r.ip = peek16(m, 0x23 * 4);
    r.cs = peek16(m, 0x23 * 4 + 2);
    m.guest_call = Machine::GuestCall::break_routine;
}

void call_critical_error(Machine& m, Registers& r, uint8_t ah, uint8_t drive, uint8_t error,
                         CriticalResume resume) {
    ++m.critical_errors;
    m.suspended = r;
    m.critical_return = linear(r.cs, r.ip);
    m.resume = std::move(resume);
    const uint16_t sp = static_cast<uint16_t>(r.sp - CRITICAL_FRAME_BYTES);
    const uint16_t frame[] = {CRITICAL_RETURN,
                              DOS_SEGMENT,
                              static_cast<uint16_t>(r.flags),
                              r.ax,
                              r.bx,
                              r.cx,
                              r.dx,
                              r.si,
                              r.di,
                              r.bp,
                              r.ds,
                              r.es,
                              r.ip,
                              r.cs,
                              static_cast<uint16_t>(r.flags)};
    for (size_t i = 0; i < std::size(frame); ++i)
        poke16(m, linear(r.ss, static_cast<uint16_t>(sp + 2 * i)), frame[i]);
    r.sp = sp;
    r.ax = static_cast<uint16_t>(ah << 8 | drive);
    r.di = error;
    r.bp = DOS_SEGMENT;
    r.si = DEVICE_HEADER;
    r.ds = r.es = DOS_SEGMENT;
    r.ip = peek16(m, 0x24 * 4);
    r.cs = peek16(m, 0x24 * 4 + 2);
    m.guest_call = Machine::GuestCall::critical_error;
}

void machine_init(Machine& m, const MachineConfig& config) {
    m.config = config;
    m.memory.assign(MEMORY_BYTES, 0);
    for (uint32_t a = linear(PSP_SEGMENT, 0); a < linear(config.memory_top, 0); ++a)
        m.memory[a] = fill_byte(config.memory_seed, a);
    m.top_segment = config.memory_top;
    uc_open(UC_ARCH_X86, UC_MODE_16, &m.uc);
    setup_dos_segment(m);
    put_flag_stubs(m);
    const uint32_t psp = linear(PSP_SEGMENT, 0);
    const uint32_t top = page_down(linear(config.memory_top, 0));
    map(m, 0, psp, UC_PROT_READ | UC_PROT_EXEC);
    map(m, psp, top, UC_PROT_ALL);
    map(m, top, MEMORY_BYTES, UC_PROT_READ | UC_PROT_EXEC);
    if (!config.coprocessor) start_without_coprocessor(m);
    add_hooks(m);
    if (config.processor == Processor::i8088) watch_processor(m);
    m.handles.assign(5, OpenFile{});
    redirect_standard_handles(m);
    m.video_mode = config.monochrome_display ? MONOCHROME_TEXT_MODE : COLOUR_TEXT_MODE;
    video_reset_mode(m, m.video_mode);
    // 09:00:00.00
    m.start_tick = static_cast<uint32_t>(9ull * 3600 * 1193180 / 65536);
}

void machine_free(Machine& m) {

    for (uc_hook h : m.hooks) uc_hook_del(m.uc, h);
    m.hooks.clear();
    if (m.uc) uc_close(m.uc);
    m.uc = nullptr;
}

void machine_run(Machine& m) {
    write_registers(m.uc, m.entry);
    uint64_t flags = 0x0202;
    uc_reg_write(m.uc, UC_X86_REG_EFLAGS, &flags);
    for (int reg : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
                    UC_X86_REG_EDI, UC_X86_REG_EBP}) {
        uint64_t zero = 0;
        uc_reg_write(m.uc, reg, &zero);
    }
    uint64_t sp = m.entry.sp;
    uc_reg_write(m.uc, UC_X86_REG_ESP, &sp);
    write_registers(m.uc, m.entry);
    while (!m.ended) {
        const Registers r = read_registers(m.uc);
        const uc_err e = uc_emu_start(m.uc, linear(r.cs, r.ip), 0xFFFFFFFFull, 0, 0);
        if (m.ended) break;
        machine_fail(m, std::string("the processor stopped (") + uc_strerror(e) + ") at " +
                            where(read_registers(m.uc)));
    }
    check_stack_room(m);
}
