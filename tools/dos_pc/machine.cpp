#include "machine.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr uint16_t BOOT_STUB = 0xE000;

// Stubs in the BIOS that give a service's carry and zero flags to the
// caller, each ending in RETF: both clear, CF clear/ZF set, CF set/ZF clear,
// both set.
constexpr uint16_t FLAG_STUBS[2][2] = {{0x0100, 0x0110}, {0x0120, 0x0130}}; // [CF][ZF]

uint32_t page_down(uint32_t a) {
    return a & ~(PAGE - 1);
}

// Whether unicorn did what was asked; if not, the machine fails with its
// error.
bool done_by_unicorn(Machine& m, uc_err e, const std::string& what) {
    if (e != UC_ERR_OK) machine_fail(m, "unicorn could not " + what + ": " + uc_strerror(e));
    return e == UC_ERR_OK;
}

bool map(Machine& m, uint32_t begin, uint32_t end, uint32_t perms) {
    if (end <= begin) return true;
    return done_by_unicorn(m, uc_mem_map_ptr(m.uc, begin, end - begin, perms, &m.memory[begin]),
                           "map the memory from " + hex(begin, 5) + "h to " + hex(end, 5) + "h");
}

// Every vector at an IRET in the BIOS: only the numbers the program asks
// for with 35h matter, as every "int" reaches the host first.
void setup_vectors(Machine& m) {
    poke8(m, linear(BIOS_SEGMENT, 0xFF53), 0xCF);
    for (int n = 0; n < 256; ++n) set_vector(m, static_cast<uint8_t>(n), BIOS_SEGMENT, 0xFF53);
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

// The services that the program calls, by their interrupt, with the area
// of the trace they belong to and the names of their functions.
struct Service {
    uint8_t vector;
    TraceArea area;
    void (*serve)(Machine& m, Registers& r);
    const char* (*function)(uint8_t ah);
};

constexpr Service SERVICES[] = {
    {0x10, TraceArea::bios, bios_video, bios_video_function},
    {0x16, TraceArea::bios, bios_keyboard, bios_keyboard_function},
    {0x20, TraceArea::dos, dos_terminate, dos_terminate_function},
    {0x21, TraceArea::dos, dos_service, dos_function},
};

const Service* service_of(uint32_t intno) {
    for (const Service& s : SERVICES)
        if (s.vector == intno) return &s;
    return nullptr;
}

// "int 21h 3Dh open"; int 20h has no functions.
std::string call_name(const Service& s, const Registers& r) {
    const uint8_t ah = static_cast<uint8_t>(r.ax >> 8);
    const char* name = s.function(ah);
    const std::string call = "int " + hex(s.vector, 2) + "h";
    if (s.vector == 0x20) return call + " " + name;
    return call + " " + hex(ah, 2) + "h " + (name ? name : "(not served)");
}

// The call, traced as it comes in and, when it returns to the caller, as
// it goes back.
void serve(Machine& m, const Service& s, Registers& r) {
    if (!tracing(m, s.area)) return s.serve(m, r);
    const Registers in = r;
    const std::string call = call_name(s, in);
    trace(m, s.area, call, call_site(in));
    s.serve(m, r);
    if (!m.ended && r.cs == in.cs && r.ip == in.ip) trace(m, s.area, call + " returns", r);
}

void on_interrupt(uc_engine* uc, uint32_t intno, void* data) {
    Machine& m = *static_cast<Machine*>(data);
    Registers r = read_registers(uc);
    const uint32_t flags_before = r.flags;
    if (!software_interrupt(m, r, intno)) {
        on_exception(m, r, intno);
    } else if (r.cs == DOS_SEGMENT) {
        guest_call_trap(m, r, intno);
    } else {
        if (r.ss == m.data_segment && r.sp < m.min_sp_at_calls) m.min_sp_at_calls = r.sp;
        const Service* s = service_of(intno);
        if (s)
            serve(m, *s, r);
        else
            machine_fail(m, "int " + hex(intno, 2) + "h at " + where(call_site(r)) +
                                ": the program may use int 10h, 16h, 20h and 21h only");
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
    guest_call_on_block(m, uc, address);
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

bool add_hooks(Machine& m) {
    return machine_hook(m, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt)) &&
           machine_hook(m, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block)) &&
           machine_hook(m, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_bad_access));
}

} // namespace

void machine_fail(Machine& m, const std::string& what) {
    m.failures.push_back(what);
    m.ended = true;
    if (m.uc) uc_emu_stop(m.uc);
}

bool machine_hook(Machine& m, int type, void* callback) {
    uc_hook h;
    if (!done_by_unicorn(m, uc_hook_add(m.uc, &h, type, callback, &m, 1, 0), "add a hook"))
        return false;
    m.hooks.push_back(h);
    return true;
}

void machine_init(Machine& m, const MachineConfig& config) {
    // A machine used before starts afresh: nothing of its last run (its end,
    // the instructions decoded, the files) is left.
    machine_free(m);
    m = Machine();
    m.config = config;
    m.memory.assign(MEMORY_BYTES, 0);
    for (uint32_t a = linear(PSP_SEGMENT, 0); a < linear(config.memory_top, 0); ++a)
        m.memory[a] = fill_byte(config.memory_seed, a);
    m.top_segment = config.memory_top;
    if (!done_by_unicorn(m, uc_open(UC_ARCH_X86, UC_MODE_16, &m.uc), "open an x86 engine")) {
        m.uc = nullptr;
        return;
    }
    setup_vectors(m);
    install_guest_call_stubs(m);
    dos_init(m);
    put_flag_stubs(m);
    const uint32_t psp = linear(PSP_SEGMENT, 0);
    const uint32_t top = page_down(linear(config.memory_top, 0));
    if (!map(m, 0, psp, UC_PROT_READ | UC_PROT_EXEC) || !map(m, psp, top, UC_PROT_ALL) ||
        !map(m, top, MEMORY_BYTES, UC_PROT_READ | UC_PROT_EXEC))
        return;
    if (!config.coprocessor) start_without_coprocessor(m);
    if (!add_hooks(m)) return;
    if (config.processor == Processor::i8088 && !watch_processor(m)) return;
    m.video_mode = config.monochrome_display ? MONOCHROME_TEXT_MODE : COLOUR_TEXT_MODE;
    video_reset_mode(m, m.video_mode);
    // 09:00:00.00
    m.start_tick = static_cast<uint32_t>(9ull * 3600 * TIMER_INPUT_HZ / 65536);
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
