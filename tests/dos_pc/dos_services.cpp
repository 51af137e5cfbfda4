// DOS (int 21h) as 2.10 or 3.30 gives it: the functions the program uses,
// with DOS's registers, carry flag and error codes, Ctrl-C checking and the
// critical-error calls of the program's int 24h routine.
#include <algorithm>
#include <cstring>
#include <string>

#include "machine.h"

namespace {

constexpr uint8_t LAST_DOS2_FUNCTION = 0x57;
constexpr uint8_t CTRL_C = 0x03;
constexpr uint16_t INVALID_FUNCTION = 0x01, FILE_NOT_FOUND = 0x02, PATH_NOT_FOUND = 0x03;
constexpr uint16_t TOO_MANY_FILES = 0x04, INVALID_HANDLE = 0x06, INVALID_ACCESS = 0x0C;
constexpr uint16_t FAIL_ON_INT24 = 0x53;
constexpr size_t MAX_HANDLES = 20;
constexpr size_t FIRST_FILE_HANDLE = 5;
constexpr uint8_t DRIVE_C = 2; // as int 24h numbers drives: A = 0

// int 24h: AH bit 0 a write, bits 1-2 the area (01 FAT, 11 data), bits 3-5
// what DOS 3 lets the routine answer (Fail, Retry, Ignore).
constexpr uint8_t CRITICAL_WRITE = 0x01, AREA_FAT = 0x02, AREA_DATA = 0x06;
constexpr uint8_t ALLOWS_FAIL_RETRY_IGNORE = 0x38;
constexpr uint8_t DRIVE_NOT_READY = 0x02, WRITE_FAULT = 0x0A, READ_FAULT = 0x0B;

Registers call_site(const Registers& r) {
    Registers at = r;
    at.ip = static_cast<uint16_t>(at.ip - 2);
    return at;
}

void succeed(Registers& r) {
    r.flags &= ~CARRY;
}

void fail_with(Registers& r, uint16_t code) {
    r.ax = code;
    r.flags |= CARRY;
}

bool dos2(const Machine& m) {
    return m.config.dos == DosVersion::v2_10;
}

uint8_t allowed_answers(const Machine& m) {
    return dos2(m) ? 0 : ALLOWS_FAIL_RETRY_IGNORE;
}

// DOS checks for a Ctrl-C at the console calls but 06h and 07h, and at every
// other call once checking is on.
bool checks_break(const Machine& m, uint8_t fn) {
    if (fn == 0x06 || fn == 0x07 || fn == 0x33) return false;
    return fn <= 0x0C || m.break_checking;
}

bool ctrl_c_first(const Machine& m) {
    return !m.key_buffer.empty() && (m.key_buffer.front() & 0xFF) == CTRL_C;
}

void console_out(Machine& m, uint8_t c) {
    if (c == '\t') {
        do video_tty_out(m, ' ');
        while (m.cursor_col % 8 != 0);
        return;
    }
    video_tty_out(m, c);
}

void console_text(Machine& m, const char* text) {
    for (const char* p = text; *p; ++p) console_out(m, static_cast<uint8_t>(*p));
}

// DOS echoes the break and hands it to int 23h, which restarts the call.
void take_break(Machine& m, Registers& r) {
    m.key_buffer.pop_front();
    console_text(m, "^C\r\n");
    call_break_routine(m, r);
}

// The next key for a console read, waiting for the script when the buffer
// is empty; false when the run stops (no key will come) or a break was
// taken.
bool console_key(Machine& m, Registers& r, uint8_t& c, const char* what) {
    if (m.pending_scan >= 0) {
        c = static_cast<uint8_t>(m.pending_scan);
        m.pending_scan = -1;
        return true;
    }
    if (m.key_buffer.empty()) check_script(m, true);
    if (m.key_buffer.empty()) {
        machine_fail(m, std::string("int 21h ") + what + " at " + where(call_site(r)) +
                            " waits for a key, and the key script has none for this point");
        return false;
    }
    if (ctrl_c_first(m)) {
        take_break(m, r);
        return false;
    }
    const uint16_t key = m.key_buffer.front();
    m.key_buffer.pop_front();
    c = static_cast<uint8_t>(key & 0xFF);
    if (c == 0) m.pending_scan = key >> 8;
    return true;
}

bool key_ready(const Machine& m) {
    return m.pending_scan >= 0 || !m.key_buffer.empty();
}

void line_input(Machine& m, Registers& r) {
    const uint8_t room = peek8(m, linear(r.ds, r.dx));
    if (room == 0) return;
    std::string line;
    for (;;) {
        uint8_t c = 0;
        if (!console_key(m, r, c, "0Ah")) return;
        if (c == 0x0D) break;
        if (c == 0) {
            m.pending_scan = -1; // editing keys are not emulated: ignored
        } else if (c == 0x08) {
            if (!line.empty()) {
                line.pop_back();
                console_text(m, "\b \b");
            }
        } else if (line.size() + 1 >= room) {
            video_tty_out(m, 0x07);
        } else {
            line += static_cast<char>(c);
            console_out(m, c);
        }
    }
    console_out(m, 0x0D);
    poke8(m, linear(r.ds, static_cast<uint16_t>(r.dx + 1)), static_cast<uint8_t>(line.size()));
    for (size_t i = 0; i < line.size(); ++i)
        poke8(m, linear(r.ds, static_cast<uint16_t>(r.dx + 2 + i)), static_cast<uint8_t>(line[i]));
    poke8(m, linear(r.ds, static_cast<uint16_t>(r.dx + 2 + line.size())), 0x0D);
}

void get_time(Machine& m, Registers& r) {
    const uint64_t hundredths = uint64_t{clock_ticks(m)} * 6553600 / 1193180;
    const auto hour = static_cast<uint8_t>(hundredths / 360000 % 24);
    const auto minute = static_cast<uint8_t>(hundredths / 6000 % 60);
    const auto second = static_cast<uint8_t>(hundredths / 100 % 60);
    const auto hs = static_cast<uint8_t>(hundredths % 100);
    r.cx = static_cast<uint16_t>(hour << 8 | minute);
    r.dx = static_cast<uint16_t>(second << 8 | hs);
}

// "C:NAME.EXT" or "NAME.EXT" on the current drive C; false for any other
// drive or a path with directories.
bool file_name(const Machine& m, const Registers& r, std::string& name) {
    std::string path = peek_asciiz(m, r.ds, r.dx);
    for (char& c : path) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (path.size() >= 2 && path[1] == ':') {
        if (path[0] != 'C') return false;
        path = path.substr(2);
    }
    if (path.empty() || path.find_first_of("\\/:") != std::string::npos) return false;
    name = path;
    return true;
}

bool is_test_file(const std::string& name) {
    return name == TEST_FILE;
}

OpenFile* file_of(Machine& m, uint16_t handle) {
    if (handle >= m.handles.size() || !m.handles[handle].open) return nullptr;
    return &m.handles[handle];
}

void open_handle(Machine& m, Registers& r, const std::string& name) {
    size_t h = FIRST_FILE_HANDLE;
    while (h < m.handles.size() && m.handles[h].open) ++h;
    if (h >= MAX_HANDLES) return fail_with(r, TOO_MANY_FILES);
    if (h == m.handles.size()) m.handles.push_back(OpenFile{false, "", 0});
    m.handles[h] = OpenFile{true, name, 0};
    if (is_test_file(name)) m.test_file_seen = true;
    r.ax = static_cast<uint16_t>(h);
    succeed(r);
}

void create_file(Machine& m, Registers& r) {
    std::string name;
    if (!file_name(m, r, name)) return fail_with(r, PATH_NOT_FOUND);
    if (m.drive_c.faults.create_error != 0) return fail_with(r, m.drive_c.faults.create_error);
    m.drive_c.files[name].clear();
    open_handle(m, r, name);
}

void open_file(Machine& m, Registers& r) {
    std::string name;
    if ((r.ax & 0xFF) > 2) return fail_with(r, INVALID_ACCESS);
    if (!file_name(m, r, name)) return fail_with(r, PATH_NOT_FOUND);
    if (m.drive_c.files.count(name) == 0) return fail_with(r, FILE_NOT_FOUND);
    open_handle(m, r, name);
}

void close_file(Machine& m, Registers& r) {
    OpenFile* f = file_of(m, r.bx);
    if (!f) return fail_with(r, INVALID_HANDLE);
    f->open = false;
    succeed(r);
}

void delete_file(Machine& m, Registers& r) {
    std::string name;
    if (!file_name(m, r, name)) return fail_with(r, PATH_NOT_FOUND);
    if (m.drive_c.files.erase(name) == 0) return fail_with(r, FILE_NOT_FOUND);
    succeed(r);
}

void charge_transfer(Machine& m, uint32_t bytes) {
    m.disk_blocks += DISK_CALL_BLOCKS + (bytes + 511) / 512 * DISK_SECTOR_BLOCKS;
}

// The answer of the program's int 24h routine to a failed transfer: Retry
// runs it again, Fail gives the error, Ignore goes on as if it had worked.
void after_critical_error(Registers& r, uint8_t answer, const std::function<void()>& again,
                          const std::function<void()>& ignore) {
    if (answer == 1) return again();
    if (answer == 3) return fail_with(r, FAIL_ON_INT24);
    ignore();
}

void read_file(Machine& m, Registers& r, bool counted);

void read_from(Machine& m, Registers& r, OpenFile& f) {
    const std::vector<uint8_t>& data = m.drive_c.files[f.name];
    uint32_t n = f.position >= data.size()
                     ? 0
                     : std::min<uint32_t>(r.cx, static_cast<uint32_t>(data.size() - f.position));
    if (m.drive_c.faults.short_read_at == m.drive_c.reads) n /= 2;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t b = data[f.position + i];
        const int64_t bad = m.drive_c.faults.bad_byte_sector;
        if (bad >= 0 && f.position + i == static_cast<uint64_t>(bad) * 512) b ^= 0xFF;
        poke8(m, linear(r.ds, static_cast<uint16_t>(r.dx + i)), b);
    }
    f.position += n;
    charge_transfer(m, n);
    r.ax = static_cast<uint16_t>(n);
    succeed(r);
}

void read_file(Machine& m, Registers& r, bool counted) {
    if (r.bx <= 2)
        return machine_fail(m, "int 21h 3Fh on console handle " + std::to_string(r.bx) + " at " +
                                   where(call_site(r)) + " is not emulated");
    OpenFile* f = file_of(m, r.bx);
    if (!f || f->name.empty()) return fail_with(r, INVALID_HANDLE);
    if (counted) ++m.drive_c.reads;
    if (m.drive_c.faults.read_fault_at == m.drive_c.reads) {
        const uint16_t handle = r.bx;
        return call_critical_error(m, r, static_cast<uint8_t>(AREA_DATA | allowed_answers(m)),
                                   DRIVE_C, READ_FAULT,
                                   [&m, handle](Registers& back, uint8_t answer) {
                                       after_critical_error(
                                           back, answer, [&] { read_file(m, back, false); },
                                           [&] { read_from(m, back, *file_of(m, handle)); });
                                   });
    }
    read_from(m, r, *f);
}

void write_to(Machine& m, Registers& r, OpenFile& f) {
    Drive& d = m.drive_c;
    std::vector<uint8_t>& data = d.files[f.name];
    if (r.cx == 0) {
        data.resize(f.position);
        r.ax = 0;
        return succeed(r);
    }
    const uint32_t n = drive_room_for_write(d, f.name, f.position, r.cx);
    if (data.size() < f.position + n) data.resize(f.position + n);
    for (uint32_t i = 0; i < n; ++i)
        data[f.position + i] = peek8(m, linear(r.ds, static_cast<uint16_t>(r.dx + i)));
    f.position += n;
    charge_transfer(m, n);
    r.ax = static_cast<uint16_t>(n);
    succeed(r);
}

void write_console(Machine& m, Registers& r) {
    std::string& capture = r.bx == 2 ? m.error_out : m.console_out;
    for (uint16_t i = 0; i < r.cx; ++i) {
        const uint8_t c = peek8(m, linear(r.ds, static_cast<uint16_t>(r.dx + i)));
        capture += static_cast<char>(c);
        console_out(m, c);
    }
    r.ax = r.cx;
    succeed(r);
}

void write_file(Machine& m, Registers& r, bool counted) {
    if (r.bx <= 2 && file_of(m, r.bx)) return write_console(m, r);
    OpenFile* f = file_of(m, r.bx);
    if (!f) return fail_with(r, INVALID_HANDLE);
    if (f->name.empty())
        return machine_fail(m, "int 21h 40h on handle " + std::to_string(r.bx) + " (AUX/PRN) at " +
                                   where(call_site(r)));
    Drive& d = m.drive_c;
    if (counted) {
        // A disk that fills: after this many writes no cluster is left.
        if (d.faults.disk_full_after != 0 && d.writes == d.faults.disk_full_after)
            d.free_clusters = static_cast<uint16_t>(d.free_clusters - drive_free_clusters(d));
        ++d.writes;
        if (is_test_file(f->name)) ++m.test_file_writes;
    }
    if (d.faults.write_fault_at == d.writes) {
        const uint16_t count = r.cx;
        return call_critical_error(
            m, r, static_cast<uint8_t>(CRITICAL_WRITE | AREA_DATA | allowed_answers(m)), DRIVE_C,
            WRITE_FAULT, [&m, count](Registers& back, uint8_t answer) {
                after_critical_error(
                    back, answer, [&] { write_file(m, back, false); },
                    [&] {
                        back.ax = count;
                        succeed(back);
                    });
            });
    }
    write_to(m, r, *f);
    check_script(m, false);
}

void seek_file(Machine& m, Registers& r) {
    OpenFile* f = file_of(m, r.bx);
    if (!f || f->name.empty()) return fail_with(r, INVALID_HANDLE);
    const uint8_t method = r.ax & 0xFF;
    if (method > 2) return fail_with(r, INVALID_FUNCTION);
    if (++m.drive_c.seeks == m.drive_c.faults.seek_fails_at) return fail_with(r, INVALID_HANDLE);
    m.disk_blocks += DISK_SEEK_BLOCKS;
    const uint32_t offset = uint32_t{r.cx} << 16 | r.dx;
    const uint32_t base = method == 0   ? 0
                          : method == 1 ? f->position
                                        : static_cast<uint32_t>(m.drive_c.files[f->name].size());
    f->position = base + offset;
    r.ax = static_cast<uint16_t>(f->position);
    r.dx = static_cast<uint16_t>(f->position >> 16);
    succeed(r);
}

void drive_figures(Machine& m, Registers& r) {
    const Drive& d = m.drive_c;
    r.ax = d.sectors_per_cluster;
    r.bx = drive_free_clusters(d);
    r.cx = d.bytes_per_sector;
    r.dx = d.total_clusters;
}

void free_space(Machine& m, Registers& r) {
    const uint8_t drive = r.dx & 0xFF;
    if (drive != 0 && drive != DRIVE_C + 1) {
        r.ax = 0xFFFF;
        return;
    }
    if (m.drive_c.faults.not_ready_at_free_space) {
        return call_critical_error(m, r, static_cast<uint8_t>(AREA_FAT | allowed_answers(m)),
                                   DRIVE_C, DRIVE_NOT_READY, [&m](Registers& back, uint8_t answer) {
                                       if (answer == 1) return free_space(m, back);
                                       back.ax = 0xFFFF; // no figures from a drive not ready
                                   });
    }
    drive_figures(m, r);
}

void set_flag_register(Registers& r, uint32_t flag, bool on) {
    r.flags = on ? r.flags | flag : r.flags & ~flag;
}

void unsupported(Machine& m, const Registers& r, uint8_t fn) {
    const std::string what =
        "int 21h function " + hex(fn, 2) + "h (AX " + hex(r.ax, 4) + ") at " + where(call_site(r));
    if (fn > LAST_DOS2_FUNCTION)
        machine_fail(m, what + " is not a DOS 2.0 function");
    else
        machine_fail(m, what + " is not one the program is expected to use");
}

void console_call(Machine& m, Registers& r, uint8_t fn) {
    const uint8_t dl = r.dx & 0xFF;
    uint8_t c = 0;
    switch (fn) {
    case 0x02:
        console_out(m, dl);
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | dl);
        return;
    case 0x06:
        if (dl != 0xFF) {
            console_out(m, dl);
            r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | dl);
            return;
        }
        if (!key_ready(m)) note_idle_poll(m);
        if (!key_ready(m)) {
            r.ax &= 0xFF00;
            set_flag_register(r, ZERO, true);
            return;
        }
        if (ctrl_c_first(m) && m.pending_scan < 0) {
            m.key_buffer.pop_front();
            c = CTRL_C;
        } else if (!console_key(m, r, c, "06h")) {
            return;
        }
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | c);
        set_flag_register(r, ZERO, false);
        return;
    case 0x08:
        if (!console_key(m, r, c, "08h")) return;
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | c);
        return;
    case 0x0A: line_input(m, r); return;
    case 0x0B:
        if (!key_ready(m)) note_idle_poll(m);
        if (ctrl_c_first(m)) return take_break(m, r);
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | (key_ready(m) ? 0xFF : 0x00));
        return;
    }
}

} // namespace

void dos_service(Machine& m, Registers& r) {
    const uint8_t fn = r.ax >> 8, al = r.ax & 0xFF;
    ++m.dos_calls[fn];
    if (m.guest_call == Machine::GuestCall::critical_error &&
        !((fn >= 0x01 && fn <= 0x0C) || fn == 0x30 || fn == 0x59))
        return machine_fail(m, "int 21h function " + hex(fn, 2) + "h at " + where(call_site(r)) +
                                   " inside the int 24h routine (DOS allows 01h-0Ch, 30h, 59h "
                                   "there)");
    if (m.guest_call == Machine::GuestCall::none && checks_break(m, fn) && ctrl_c_first(m))
        return take_break(m, r);
    if (fn != 0x0B && fn != 0x06) note_busy(m);
    switch (fn) {
    case 0x02:
    case 0x06:
    case 0x08:
    case 0x0A:
    case 0x0B: return console_call(m, r, fn);
    case 0x25:
        poke16(m, al * 4u, r.dx);
        poke16(m, al * 4u + 2, r.ds);
        return;
    case 0x35:
        r.bx = peek16(m, al * 4u);
        r.es = peek16(m, al * 4u + 2);
        return;
    case 0x2A:
        r.cx = 1987;
        r.dx = 10 << 8 | 20;
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | 2); // a Tuesday
        return;
    case 0x2C: return get_time(m, r);
    case 0x2E: m.verify = (al & 1) != 0; return;
    case 0x30:
        r.ax = dos2(m) ? (10 << 8 | 2) : (30 << 8 | 3);
        r.bx = r.cx = 0;
        return;
    case 0x33:
        if (al == 0) {
            r.dx = static_cast<uint16_t>((r.dx & 0xFF00) | (m.break_checking ? 1 : 0));
        } else if (al == 1) {
            m.break_checking = (r.dx & 1) != 0;
        } else {
            r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | 0xFF);
        }
        return;
    case 0x36: return free_space(m, r);
    case 0x3C: return create_file(m, r);
    case 0x3D: return open_file(m, r);
    case 0x3E: return close_file(m, r);
    case 0x3F: return read_file(m, r, true);
    case 0x40: return write_file(m, r, true);
    case 0x41: return delete_file(m, r);
    case 0x42: return seek_file(m, r);
    case 0x4C:
        m.exit_code = al;
        m.ended = true;
        return;
    default: unsupported(m, r, fn);
    }
}
