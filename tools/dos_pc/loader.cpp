#include "loader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "machine.h"

namespace {

// The PSP as DOS builds it: int 20h at 0, the top segment at 2, the saved
// vectors, the environment, the int 21h far-call entry, blank FCBs and an
// empty command tail.
void build_psp(Machine& m) {
    const uint32_t p = linear(PSP_SEGMENT, 0);
    std::memset(&m.memory[p], 0, 0x100);
    poke8(m, p, 0xCD);
    poke8(m, p + 1, 0x20);
    poke16(m, p + 2, m.top_segment);
    for (int i = 0; i < 3; ++i) {
        poke16(m, p + 0x0A + 4 * i, peek16(m, (0x22 + i) * 4u));
        poke16(m, p + 0x0C + 4 * i, peek16(m, (0x22 + i) * 4u + 2));
    }
    poke16(m, p + 0x2C, static_cast<uint16_t>(DOS_SEGMENT + ENVIRONMENT / 16));
    poke8(m, p + 0x50, 0xCD);
    poke8(m, p + 0x51, 0x21);
    poke8(m, p + 0x52, 0xCB);
    for (uint32_t fcb : {0x5Cu, 0x6Cu}) std::memset(&m.memory[p + fcb + 1], ' ', 11);
    poke8(m, p + 0x80, 0);
    poke8(m, p + 0x81, 0x0D);
}

uint32_t block_bytes(const Machine& m) {
    return (uint32_t{m.top_segment} - PSP_SEGMENT) * 16;
}

bool load_com(Machine& m, const std::vector<uint8_t>& image) {
    if (image.size() + 0x100 + 2 > block_bytes(m) || image.size() > 0xFF00 - 2) {
        machine_fail(m, "the .COM (" + std::to_string(image.size()) +
                            " bytes) does not fit the memory given");
        return false;
    }
    std::memcpy(&m.memory[linear(PSP_SEGMENT, 0x100)], image.data(), image.size());
    uint32_t sp = 0xFFFE;
    if (m.config.stack_mode == StackMode::ms_dos && block_bytes(m) < 0x10000)
        sp = block_bytes(m) - 2;
    m.entry = Registers{};
    m.entry.cs = m.entry.ds = m.entry.es = m.entry.ss = PSP_SEGMENT;
    m.entry.ip = 0x100;
    m.entry.sp = static_cast<uint16_t>(sp);
    // The word DOS pushes: a RET from the program goes to the PSP's int 20h.
    if (linear(PSP_SEGMENT, m.entry.sp) + 2 <= linear(m.top_segment, 0))
        poke16(m, linear(PSP_SEGMENT, m.entry.sp), 0);
    m.data_segment = PSP_SEGMENT;
    return true;
}

uint16_t word_at(const std::vector<uint8_t>& image, size_t at) {
    return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}

bool load_exe(Machine& m, const std::vector<uint8_t>& image) {
    if (image.size() < 0x1C) {
        machine_fail(m, "the .EXE is shorter than its header");
        return false;
    }
    const uint16_t last_page = word_at(image, 2), pages = word_at(image, 4);
    const uint16_t relocations = word_at(image, 6), header_paras = word_at(image, 8);
    const uint16_t min_alloc = word_at(image, 0x0A), max_alloc = word_at(image, 0x0C);
    // DOS 2.x loads whole pages and reads what the file holds of them; 3.x
    // takes the last page's count.
    const bool whole_pages = m.config.dos != DosVersion::v3_30;
    const uint32_t file_bytes = pages * 512u - (last_page && !whole_pages ? 512u - last_page : 0);
    const uint32_t header_bytes = header_paras * 16u;
    const uint32_t read_bytes =
        whole_pages ? std::min<uint32_t>(file_bytes, static_cast<uint32_t>(image.size()))
                    : file_bytes;
    if (read_bytes > image.size() || header_bytes > read_bytes) {
        machine_fail(m, "the .EXE header gives " + std::to_string(file_bytes) +
                            " bytes with a header of " + std::to_string(header_bytes) +
                            ", the file has " + std::to_string(image.size()));
        return false;
    }
    const uint32_t load_bytes = file_bytes - header_bytes;
    const uint32_t load_paras = (load_bytes + 15) / 16;
    const uint32_t available = uint32_t{m.top_segment} - PSP_SEGMENT - 0x10;
    const uint32_t least =
        m.config.loader_checks_least_memory ? load_paras + min_alloc : load_paras;
    if (least > available) {
        machine_fail(m, "DOS cannot load the .EXE: it needs " + std::to_string(least * 16) +
                            " bytes, the memory holds " + std::to_string(available * 16));
        return false;
    }
    const uint32_t given = std::min<uint32_t>(available, load_paras + max_alloc);
    m.top_segment = static_cast<uint16_t>(PSP_SEGMENT + 0x10 + given);
    const uint16_t load = PSP_SEGMENT + 0x10;
    std::memcpy(&m.memory[linear(load, 0)], &image[header_bytes], read_bytes - header_bytes);
    const uint16_t table = word_at(image, 0x18);
    for (uint32_t i = 0; i < relocations; ++i) {
        const size_t at = table + 4u * i;
        if (at + 4 > image.size()) {
            machine_fail(m, "the .EXE's relocation table runs past the file");
            return false;
        }
        const uint32_t fix =
            linear(static_cast<uint16_t>(load + word_at(image, at + 2)), word_at(image, at));
        poke16(m, fix, static_cast<uint16_t>(peek16(m, fix) + load));
    }
    m.entry = Registers{};
    m.entry.ss = static_cast<uint16_t>(load + word_at(image, 0x0E));
    m.entry.sp = word_at(image, 0x10);
    m.entry.ip = word_at(image, 0x14);
    m.entry.cs = static_cast<uint16_t>(load + word_at(image, 0x16));
    m.entry.ds = m.entry.es = PSP_SEGMENT;
    m.data_segment = m.entry.ss;
    // The memory above what DOS gave is not the program's.
    const uint32_t top = (linear(m.top_segment, 0) + PAGE - 1) & ~(PAGE - 1);
    if (top < linear(m.config.memory_top, 0))
        uc_mem_protect(m.uc, top, linear(m.config.memory_top, 0) - top,
                       UC_PROT_READ | UC_PROT_EXEC);
    return true;
}

} // namespace

bool machine_load(Machine& m, const std::vector<uint8_t>& image) {
    if (linear(m.config.memory_top, 0) % PAGE != 0 || m.config.memory_top <= PSP_SEGMENT) {
        machine_fail(m, "the memory top " + hex(m.config.memory_top, 4) +
                            " is no 4 KB boundary above the PSP");
        return false;
    }
    m.is_exe = image.size() >= 2 && image[0] == 'M' && image[1] == 'Z';
    if (!(m.is_exe ? load_exe(m, image) : load_com(m, image))) return false;
    build_psp(m);
    return true;
}
