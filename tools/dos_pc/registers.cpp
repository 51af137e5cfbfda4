#include "registers.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr int IDS[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
                       UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_DS, UC_X86_REG_ES,
                       UC_X86_REG_SS, UC_X86_REG_CS, UC_X86_REG_IP};

} // namespace

Registers read_registers(uc_engine* uc) {
    Registers r{};
    uint16_t* fields[] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.si, &r.di, &r.bp,
                          &r.sp, &r.ds, &r.es, &r.ss, &r.cs, &r.ip};
    for (size_t i = 0; i < std::size(IDS); ++i) {
        uint64_t v = 0;
        uc_reg_read(uc, IDS[i], &v);
        *fields[i] = static_cast<uint16_t>(v);
    }
    uint64_t flags = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    r.flags = static_cast<uint32_t>(flags);
    return r;
}

void write_registers(uc_engine* uc, const Registers& r) {
    const uint16_t values[] = {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp,
                               r.sp, r.ds, r.es, r.ss, r.cs, r.ip};
    const Registers now = read_registers(uc);
    const uint16_t before[] = {now.ax, now.bx, now.cx, now.dx, now.si, now.di, now.bp,
                               now.sp, now.ds, now.es, now.ss, now.cs, now.ip};
    for (size_t i = 0; i < std::size(IDS); ++i)
        if (values[i] != before[i]) {
            uint16_t v = values[i];
            uc_reg_write(uc, IDS[i], &v);
        }
}

Registers call_site(const Registers& r) {
    Registers at = r;
    at.ip = static_cast<uint16_t>(at.ip - 2);
    return at;
}

std::string where(const Registers& r) {
    return hex(r.cs, 4) + ":" + hex(r.ip, 4);
}

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}
