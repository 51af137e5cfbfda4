#include "runner.h"

#include <unicorn/unicorn.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "x86/elf_code.h"

// Where each of R4-R15 lives: an 8086 register (a unicorn register id) or
// a word of memory (its offset in the segment).
struct RegisterHome {
    bool in_memory = false;
    int reg = UC_X86_REG_INVALID;
    uint16_t offset = 0;
};

struct SnippetState {
    uc_engine* uc = nullptr;
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000); // the segment
    std::map<std::string, uint32_t> symbols;
    std::array<RegisterHome, 16> homes{}; // indexed by register number; 4-15 used
    std::map<uint8_t, InterruptHandler> handlers;
    std::vector<uc_hook> hooks;
    uint16_t stop = 0, stack_top = 0; // from the linker script
    std::string failure;              // set by the hooks during a run
    uint64_t blocks = 0;
    uint64_t calls = 0; // varies the fill patterns from call to call

    ~SnippetState() {
        for (uc_hook h : hooks) uc_hook_del(uc, h);
        if (uc) uc_close(uc);
    }
};

namespace {

constexpr int FIRST_HOME = 4;
constexpr int LAST_HOME = 15;
constexpr int FIRST_ARGUMENT = 12;
constexpr int LAST_CALLEE_SAVED = 10;
constexpr uint16_t DIRECTION_FLAG = 0x0400;
constexpr uint16_t INTERRUPT_FLAG = 0x0200;
constexpr uint16_t ARITHMETIC_AND_CONTROL_FLAGS = 0x0FD5;

constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return uint32_t{segment} * 16 + offset;
}

std::string hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// "R12" (built by append: GCC 12 warns wrongly of overlapping copies in
// "R" + std::to_string(n)).
std::string register_name(int n) {
    std::string name = "R";
    name += std::to_string(n);
    return name;
}

struct NamedRegister {
    const char* name;
    int id;
};
constexpr NamedRegister REGISTERS[] = {
    {"%ax", UC_X86_REG_AX}, {"%bx", UC_X86_REG_BX}, {"%cx", UC_X86_REG_CX}, {"%dx", UC_X86_REG_DX},
    {"%si", UC_X86_REG_SI}, {"%di", UC_X86_REG_DI}, {"%bp", UC_X86_REG_BP},
};

uint16_t reg_read(uc_engine* uc, int id) {
    uint64_t v = 0;
    uc_reg_read(uc, id, &v);
    return static_cast<uint16_t>(v);
}

void reg_write(uc_engine* uc, int id, uint16_t value) {
    uint64_t v = value;
    uc_reg_write(uc, id, &v);
}

Registers read_all(uc_engine* uc) {
    return Registers{
        reg_read(uc, UC_X86_REG_AX), reg_read(uc, UC_X86_REG_BX),   reg_read(uc, UC_X86_REG_CX),
        reg_read(uc, UC_X86_REG_DX), reg_read(uc, UC_X86_REG_SI),   reg_read(uc, UC_X86_REG_DI),
        reg_read(uc, UC_X86_REG_BP), reg_read(uc, UC_X86_REG_SP),   reg_read(uc, UC_X86_REG_DS),
        reg_read(uc, UC_X86_REG_ES), reg_read(uc, UC_X86_REG_SS),   reg_read(uc, UC_X86_REG_CS),
        reg_read(uc, UC_X86_REG_IP), reg_read(uc, UC_X86_REG_FLAGS)};
}

void write_all(uc_engine* uc, const Registers& r) {
    const std::pair<int, uint16_t> values[] = {
        {UC_X86_REG_AX, r.ax}, {UC_X86_REG_BX, r.bx},      {UC_X86_REG_CX, r.cx},
        {UC_X86_REG_DX, r.dx}, {UC_X86_REG_SI, r.si},      {UC_X86_REG_DI, r.di},
        {UC_X86_REG_BP, r.bp}, {UC_X86_REG_SP, r.sp},      {UC_X86_REG_DS, r.ds},
        {UC_X86_REG_ES, r.es}, {UC_X86_REG_SS, r.ss},      {UC_X86_REG_CS, r.cs},
        {UC_X86_REG_IP, r.ip}, {UC_X86_REG_FLAGS, r.flags}};
    for (const auto& [id, value] : values) reg_write(uc, id, value);
}

std::string where(uc_engine* uc) {
    return hex(reg_read(uc, UC_X86_REG_CS), 4) + ":" + hex(reg_read(uc, UC_X86_REG_IP), 4);
}

void fail_run(SnippetState& st, const std::string& what) {
    if (st.failure.empty()) st.failure = what;
    uc_emu_stop(st.uc);
}

void on_interrupt(uc_engine* uc, uint32_t intno, void* data) {
    SnippetState& st = *static_cast<SnippetState*>(data);
    Registers r = read_all(uc);
    const bool software = r.cs == SNIPPET_SEGMENT && r.ip >= 2 && st.memory[r.ip - 2] == 0xCD &&
                          st.memory[r.ip - 1] == intno;
    const auto handler = st.handlers.find(static_cast<uint8_t>(intno));
    if (!software || handler == st.handlers.end()) {
        fail_run(st, (software ? "int " : "processor exception ") + hex(intno, 2) + "h at " +
                         where(uc));
        return;
    }
    handler->second(r);
    write_all(uc, r);
}

bool on_bad_access(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t,
                   void* data) {
    const char* kind = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT ? "write"
                       : type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT
                           ? "instruction fetch"
                           : "read";
    fail_run(*static_cast<SnippetState*>(data), std::string(kind) + " of " + std::to_string(size) +
                                                    " bytes at " + hex(address, 5) +
                                                    "h, outside the segment, at " + where(uc));
    return false;
}

void on_block(uc_engine* uc, uint64_t, uint32_t, void* data) {
    SnippetState& st = *static_cast<SnippetState*>(data);
    if (++st.blocks > RUN_BUDGET_BLOCKS)
        fail_run(st, "no return after " + std::to_string(RUN_BUDGET_BLOCKS) +
                         " translated blocks, now at " + where(uc));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SnippetFailure("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t u32(const std::vector<uint8_t>& f, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= f.size()) std::memcpy(&v, &f[at], 4);
    return v;
}

uint16_t u16(const std::vector<uint8_t>& f, size_t at) {
    uint16_t v = 0;
    if (at + 2 <= f.size()) std::memcpy(&v, &f[at], 2);
    return v;
}

// The ELF's loadable segments at their addresses, which are offsets in the
// snippet's segment; their room beyond the file's bytes stays zero.
void load_elf(SnippetState& st, const std::string& path) {
    constexpr uint32_t PT_LOAD = 1;
    const std::vector<uint8_t> f = read_bytes(path);
    if (f.size() < 52 || std::memcmp(f.data(),
                                     "\x7F"
                                     "ELF\x01\x01",
                                     6) != 0)
        throw SnippetFailure(path + " is no little-endian ELF32 file");
    const uint32_t table = u32(f, 28);
    const uint16_t entry_bytes = u16(f, 42), count = u16(f, 44);
    for (uint16_t i = 0; i < count; ++i) {
        const size_t at = table + size_t{i} * entry_bytes;
        if (u32(f, at) != PT_LOAD) continue;
        const uint32_t offset = u32(f, at + 4), address = u32(f, at + 8);
        const uint32_t file_bytes = u32(f, at + 16), memory_bytes = u32(f, at + 20);
        if (size_t{address} + memory_bytes > st.memory.size() || file_bytes > memory_bytes ||
            offset + size_t{file_bytes} > f.size())
            throw SnippetFailure(path + ": a loadable segment at " + hex(address, 4) + "h, " +
                                 std::to_string(memory_bytes) + " bytes, outside 64 KB");
        std::memcpy(&st.memory[address], &f[offset], file_bytes);
    }
}

void read_homes(SnippetState& st, const std::string& registers_h) {
    std::ifstream in(registers_h);
    if (!in) throw SnippetFailure("cannot read " + registers_h);
    const std::regex define(R"(^\s*#\s*define\s+R([0-9]+)_HOME\s+(\S+))");
    std::array<bool, 16> seen{};
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, define)) continue;
        const int n = std::stoi(m[1]);
        if (n < FIRST_HOME || n > LAST_HOME) continue;
        const std::string where = m[2];
        RegisterHome home;
        for (const NamedRegister& r : REGISTERS)
            if (where == r.name) home.reg = r.id;
        if (home.reg == UC_X86_REG_INVALID) {
            const auto symbol = st.symbols.find(where);
            if (symbol == st.symbols.end() || symbol->second >= st.memory.size() - 1)
                throw SnippetFailure(register_name(n) + "'s home " + where +
                                     " is no 8086 register and no symbol of the snippet");
            home.in_memory = true;
            home.offset = static_cast<uint16_t>(symbol->second);
        }
        st.homes[n] = home;
        seen[n] = true;
    }
    for (int n = FIRST_HOME; n <= LAST_HOME; ++n)
        if (!seen[n]) throw SnippetFailure(registers_h + " gives no home for " + register_name(n));
}

uint16_t memory_word(const SnippetState& st, uint16_t offset) {
    return static_cast<uint16_t>(st.memory[offset] | st.memory[static_cast<uint16_t>(offset + 1)]
                                                         << 8);
}

void set_memory_word(SnippetState& st, uint16_t offset, uint16_t value) {
    st.memory[offset] = static_cast<uint8_t>(value);
    st.memory[static_cast<uint16_t>(offset + 1)] = static_cast<uint8_t>(value >> 8);
}

uint16_t home_value(const SnippetState& st, int n) {
    const RegisterHome& h = st.homes[n];
    return h.in_memory ? memory_word(st, h.offset) : reg_read(st.uc, h.reg);
}

void set_home(SnippetState& st, int n, uint16_t value) {
    const RegisterHome& h = st.homes[n];
    if (h.in_memory)
        set_memory_word(st, h.offset, value);
    else
        reg_write(st.uc, h.reg, value);
}

uint16_t word_of(uint64_t value, int i) {
    return static_cast<uint16_t>(value >> (16 * i));
}

// A different pattern for every call and place, so that code which reads a
// register or home it was not given meets no convenient value.
uint16_t pattern(uint64_t call, int place) {
    uint64_t x =
        call * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(place) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    return static_cast<uint16_t>(x >> 40);
}

struct Placement {
    std::array<int, 16> reg_words{}; // R12-R15 (and R8-R11): the value, or -1 for none
    std::vector<uint16_t> stack;     // from 2(SP) up
};

Placement place(const std::vector<Arg>& args, Convention convention, const std::string& what) {
    Placement p;
    p.reg_words.fill(-1);
    if (convention == Convention::interrupt_routine) {
        if (!args.empty()) throw SnippetFailure(what + ": an interrupt routine takes no arguments");
        return p;
    }
    if (convention == Convention::first_in_r8) {
        if (args.size() != 2 || args[0].words != 4 || args[1].words != 4)
            throw SnippetFailure(what + ": the 64-bit helpers take two 64-bit operands");
        for (int i = 0; i < 4; ++i) {
            p.reg_words[8 + i] = word_of(args[0].value, i);
            p.reg_words[12 + i] = word_of(args[1].value, i);
        }
        return p;
    }
    int next = FIRST_ARGUMENT;
    bool used_stack = false;
    for (const Arg& a : args) {
        if (a.words != 1 && a.words != 2 && a.words != 4)
            throw SnippetFailure(what + ": an argument of " + std::to_string(a.words) + " words");
        const int free = LAST_HOME + 1 - next;
        if (!used_stack && a.words == 2 && free == 1) {
            p.reg_words[next++] = word_of(a.value, 0);
            p.stack.push_back(word_of(a.value, 1));
            used_stack = true;
        } else if (a.words <= free) {
            for (int i = 0; i < a.words; ++i) p.reg_words[next++] = word_of(a.value, i);
        } else {
            for (int i = 0; i < a.words; ++i) p.stack.push_back(word_of(a.value, i));
            used_stack = true;
        }
    }
    return p;
}

std::string describe(const std::string& function, const std::vector<Arg>& args) {
    std::string text = function + "(";
    for (size_t i = 0; i < args.size(); ++i)
        text += (i ? ", " : "") + hex(args[i].value, args[i].words * 4) + "h";
    return text + ")";
}

SnippetState& state_of(const Snippet& s) {
    if (!s.state) throw SnippetFailure("no snippet loaded");
    return *s.state;
}

} // namespace

Snippet load_snippet(const std::string& elf_path, const std::string& registers_h) {
    auto st = std::make_shared<SnippetState>();
    load_elf(*st, elf_path);
    st->symbols = read_elf_symbols(elf_path);
    read_homes(*st, registers_h.empty() ? QUORVALEN_REGISTERS_H : registers_h);
    const Snippet s{st};
    st->stop = symbol(s, "__snippet_stop");
    st->stack_top = symbol(s, "__stack_top");
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &st->uc) != UC_ERR_OK)
        throw SnippetFailure("unicorn cannot start a 16-bit x86");
    uc_mem_map_ptr(st->uc, linear(SNIPPET_SEGMENT, 0), st->memory.size(), UC_PROT_ALL,
                   st->memory.data());
    uc_hook h;
    uc_hook_add(st->uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), st.get(), 1, 0);
    st->hooks.push_back(h);
    uc_hook_add(st->uc, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_bad_access), st.get(),
                1, 0);
    st->hooks.push_back(h);
    uc_hook_add(st->uc, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), st.get(), 1, 0);
    st->hooks.push_back(h);
    return s;
}

namespace {

// The registers and homes at entry, the arguments in place.
Registers enter(SnippetState& st, uint16_t entry, const Placement& p, Convention convention) {
    const uint64_t n = ++st.calls;
    for (const NamedRegister& r : REGISTERS) reg_write(st.uc, r.id, pattern(n, r.id));
    for (int i = FIRST_HOME; i <= LAST_HOME; ++i)
        if (st.homes[i].in_memory) set_home(st, static_cast<int>(i), pattern(n, 100 + i));
    for (int i = FIRST_HOME; i <= LAST_HOME; ++i)
        if (p.reg_words[i] >= 0) set_home(st, i, static_cast<uint16_t>(p.reg_words[i]));

    const bool interrupt = convention == Convention::interrupt_routine;
    const uint16_t flags = 0x0002 | INTERRUPT_FLAG | (interrupt ? DIRECTION_FLAG : 0);
    uint16_t sp = static_cast<uint16_t>(st.stack_top - 2 * p.stack.size());
    for (size_t i = 0; i < p.stack.size(); ++i)
        set_memory_word(st, static_cast<uint16_t>(sp + 2 * i), p.stack[i]);
    if (interrupt) {
        sp = static_cast<uint16_t>(sp - 4);
        set_memory_word(st, static_cast<uint16_t>(sp + 2), flags);
        set_memory_word(st, sp, SNIPPET_SEGMENT);
    }
    sp = static_cast<uint16_t>(sp - 2);
    set_memory_word(st, sp, st.stop);

    Registers r = read_all(st.uc);
    r.sp = sp;
    r.cs = r.ss = SNIPPET_SEGMENT;
    r.ds = r.es = interrupt ? UNMAPPED_SEGMENT : SNIPPET_SEGMENT;
    r.ip = entry;
    r.flags = flags;
    write_all(st.uc, r);
    return r;
}

struct Kept {
    const char* name;
    uint16_t after, before;
};

std::string first_change(std::initializer_list<Kept> kept) {
    for (const Kept& k : kept)
        if (k.after != k.before)
            return std::string(k.name) + " " + hex(k.after, 4) + "h, not " + hex(k.before, 4) + "h";
    return "";
}

// What the convention asks of the registers and homes after the call.
std::string broken_convention(const SnippetState& st, const Registers& before,
                              const std::array<uint16_t, 16>& homes_before, Convention convention) {
    const Registers after = read_all(st.uc);
    const bool interrupt = convention == Convention::interrupt_routine;
    const int last_kept = interrupt ? LAST_HOME : LAST_CALLEE_SAVED;
    for (int i = FIRST_HOME; i <= last_kept; ++i)
        if (home_value(st, i) != homes_before[i])
            return register_name(i) + " changed from " + hex(homes_before[i], 4) + "h to " +
                   hex(home_value(st, i), 4) + "h";
    const uint16_t sp_expected = static_cast<uint16_t>(before.sp + (interrupt ? 6 : 2));
    const std::string change = first_change({{"SP", after.sp, sp_expected},
                                             {"CS", after.cs, before.cs},
                                             {"DS", after.ds, before.ds},
                                             {"ES", after.es, before.es},
                                             {"SS", after.ss, before.ss}});
    if (!change.empty() || !interrupt)
        return change.empty() && (after.flags & DIRECTION_FLAG) ? "the direction flag set" : change;
    const uint16_t kept_flags = ARITHMETIC_AND_CONTROL_FLAGS;
    return first_change({{"AX", after.ax, before.ax},
                         {"BX", after.bx, before.bx},
                         {"CX", after.cx, before.cx},
                         {"DX", after.dx, before.dx},
                         {"SI", after.si, before.si},
                         {"DI", after.di, before.di},
                         {"BP", after.bp, before.bp},
                         {"FLAGS", static_cast<uint16_t>(after.flags & kept_flags),
                          static_cast<uint16_t>(before.flags & kept_flags)}});
}

} // namespace

uint64_t call(Snippet& s, const std::string& function, const std::vector<Arg>& args,
              int result_words, Convention convention) {
    SnippetState& st = state_of(s);
    const std::string what = describe(function, args);
    if (result_words != 0 && result_words != 1 && result_words != 2 && result_words != 4)
        throw SnippetFailure(what + ": a result of " + std::to_string(result_words) + " words");
    const Placement p = place(args, convention, what);
    const Registers before = enter(st, symbol(s, function), p, convention);
    std::array<uint16_t, 16> homes_before{};
    for (int i = FIRST_HOME; i <= LAST_HOME; ++i) homes_before[i] = home_value(st, i);

    st.failure.clear();
    st.blocks = 0;
    const uc_err e = uc_emu_start(st.uc, linear(SNIPPET_SEGMENT, before.ip),
                                  linear(SNIPPET_SEGMENT, st.stop), 0, 0);
    if (st.failure.empty() && e != UC_ERR_OK)
        st.failure =
            std::string("the processor stopped: ") + uc_strerror(e) + " at " + where(st.uc);
    if (st.failure.empty() && (reg_read(st.uc, UC_X86_REG_CS) != SNIPPET_SEGMENT ||
                               reg_read(st.uc, UC_X86_REG_IP) != st.stop))
        st.failure = "stopped at " + where(st.uc) + " instead of returning";
    if (st.failure.empty()) st.failure = broken_convention(st, before, homes_before, convention);
    if (!st.failure.empty()) throw SnippetFailure(what + ": " + st.failure);

    uint64_t result = 0;
    for (int i = 0; i < result_words; ++i)
        result |= uint64_t{home_value(st, FIRST_ARGUMENT + i)} << (16 * i);
    return result;
}

void handle_interrupt(Snippet& s, uint8_t vector, InterruptHandler handler) {
    state_of(s).handlers[vector] = std::move(handler);
}

uint16_t symbol(const Snippet& s, const std::string& name) {
    const SnippetState& st = state_of(s);
    const auto found = st.symbols.find(name);
    if (found == st.symbols.end() || found->second >= st.memory.size())
        throw SnippetFailure("the snippet has no symbol " + name);
    return static_cast<uint16_t>(found->second);
}

uint16_t read_word(const Snippet& s, uint16_t offset) {
    return memory_word(state_of(s), offset);
}

void write_word(Snippet& s, uint16_t offset, uint16_t value) {
    set_memory_word(state_of(s), offset, value);
}
