#include "dos.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bios_keyboard.h"
#include "bios_video.h"
#include "drive.h"
#include "guest_calls.h"
#include "machine.h"
#include "service.h"
#include "timer.h"
#include "trace.h"

namespace {

constexpr uint8_t LAST_DOS1_FUNCTION = 0x2E;
constexpr uint8_t LAST_DOS2_FUNCTION = 0x57;
constexpr uint8_t CTRL_C = 0x03;
constexpr uint16_t INVALID_FUNCTION = 0x01, FILE_NOT_FOUND = 0x02, PATH_NOT_FOUND = 0x03;
constexpr uint16_t TOO_MANY_FILES = 0x04, ACCESS_DENIED = 0x05, INVALID_HANDLE = 0x06;
constexpr uint16_t INVALID_ACCESS = 0x0C;
constexpr uint16_t FAIL_ON_INT24 = 0x53;
constexpr size_t MAX_HANDLES = 20;
constexpr size_t FIRST_FILE_HANDLE = 5;
constexpr uint16_t STANDARD_INPUT = 0, STANDARD_OUTPUT = 1;

// int 24h: AH bit 0 a write, bits 1-2 the area, bits 3-5 what DOS 3 lets
// the routine answer (Fail, Retry, Ignore).
constexpr uint8_t CRITICAL_WRITE = 0x01;
constexpr uint8_t ALLOWS_FAIL_RETRY_IGNORE = 0x38;
constexpr uint8_t IGNORE = 0, RETRY = 1, FAIL = 3;

// IOCTL 4400h's device word: bit 7 a device, bits 0 and 1 the console's
// input and output; a file has bit 7 clear, its drive in bits 0-5 and bit 6
// set while it has not been written.
constexpr uint16_t CONSOLE_DEVICE = 0x80D3, OTHER_DEVICE = 0x80C0, FILE_NOT_WRITTEN = 0x0040;

void succeed(Registers& r) {
    r.flags &= ~CARRY;
}

void fail_with(Registers& r, uint16_t code) {
    r.ax = code;
    r.flags |= CARRY;
}

void set_low_byte(Registers& r, uint8_t al) {
    r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | al);
}

void set_flag_register(Registers& r, uint32_t flag, bool on) {
    r.flags = on ? r.flags | flag : r.flags & ~flag;
}

// DOS checks for a Ctrl-C at the console calls but 06h and 07h, and at every
// other call once checking is on.
bool checks_break(const Machine& m, uint8_t fn) {
    if (fn == 0x06 || fn == 0x07) return false;
    if (fn >= 0x01 && fn <= 0x0C) return true;
    return m.break_checking;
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

// --- Drives and handles ----------------------------------------------------------

OpenFile* file_of(Machine& m, uint16_t handle) {
    if (handle >= m.handles.size() || !m.handles[handle].open) return nullptr;
    return &m.handles[handle];
}

bool redirected(Machine& m, uint16_t handle) {
    const OpenFile* f = file_of(m, handle);
    return f && !f->name.empty();
}

// The bytes of a handle's file; nullptr once the file was deleted, which
// its handle then reads as empty, and whose writes go to no file of the
// directory (so that they do not make it again).
std::vector<uint8_t>* data_of(Machine& m, const OpenFile& f) {
    std::map<std::string, std::vector<uint8_t>>& files = drive_of(m, f.drive)->files;
    const auto it = files.find(f.name);
    return it == files.end() ? nullptr : &it->second;
}

size_t size_of(Machine& m, const OpenFile& f) {
    const std::vector<uint8_t>* data = data_of(m, f);
    return data ? data->size() : 0;
}

// "X:NAME.EXT", or "NAME.EXT" on the current drive C; false for a drive
// this PC has not or a path with directories.
bool file_path(Machine& m, const Registers& r, char& letter, std::string& name) {
    std::string path = peek_asciiz(m, r.ds, r.dx);
    for (char& c : path) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    letter = 'C';
    if (path.size() >= 2 && path[1] == ':') {
        letter = path[0];
        path = path.substr(2);
    }
    if (!drive_of(m, letter) || path.empty() || path.find_first_of("\\/:") != std::string::npos)
        return false;
    name = path;
    return true;
}

bool is_test_file(const std::string& name) {
    return name == TEST_FILE;
}

// --- Standard input and output -----------------------------------------------------

bool input_at_end(Machine& m) {
    const OpenFile& f = m.handles[STANDARD_INPUT];
    return f.position >= size_of(m, f);
}

// Only when input_at_end is false.
uint8_t take_input(Machine& m) {
    OpenFile& f = m.handles[STANDARD_INPUT];
    return (*data_of(m, f))[f.position++];
}

void append_to(Machine& m, OpenFile& f, uint8_t c) {
    std::vector<uint8_t>* data = data_of(m, f);
    if (data && data->size() <= f.position) data->resize(f.position + 1);
    if (data) (*data)[f.position] = c;
    ++f.position;
    f.written = true;
}

// What DOS's console functions write goes to handle 1, a file when redirected.
void standard_output(Machine& m, uint8_t c) {
    if (redirected(m, STANDARD_OUTPUT)) return append_to(m, m.handles[STANDARD_OUTPUT], c);
    console_out(m, c);
}

// A console read of a redirected input at its end: MS-DOS waits there for
// ever.
void input_ended(Machine& m, const Registers& r, const char* what) {
    machine_fail(m, std::string("int 21h ") + what + " at " + where(call_site(r)) +
                        " reads past the end of the redirected input, where DOS waits for ever");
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
    if (redirected(m, STANDARD_INPUT)) {
        if (input_at_end(m)) {
            input_ended(m, r, what);
            return false;
        }
        c = take_input(m);
        return true;
    }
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

// Whether standard input has a character for 06h and 0Bh; a query that
// finds none counts towards the program's waiting.
bool input_ready(Machine& m) {
    if (redirected(m, STANDARD_INPUT)) {
        check_script(m, false);
        if (!input_at_end(m)) return true;
        note_idle_poll(m);
        return false;
    }
    if (m.pending_scan < 0 && m.key_buffer.empty()) note_idle_poll(m);
    return m.pending_scan >= 0 || !m.key_buffer.empty();
}

// 0Ah: a line into the buffer at DS:DX, edited with backspace.
void buffered_input(Machine& m, Registers& r) {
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
                for (const char* e = "\b \b"; *e; ++e) standard_output(m, static_cast<uint8_t>(*e));
            }
        } else if (line.size() + 1 >= room) {
            standard_output(m, 0x07);
        } else {
            line += static_cast<char>(c);
            standard_output(m, c);
        }
    }
    standard_output(m, 0x0D);
    poke8(m, linear(r.ds, static_cast<uint16_t>(r.dx + 1)), static_cast<uint8_t>(line.size()));
    for (size_t i = 0; i < line.size(); ++i)
        poke8(m, linear(r.ds, static_cast<uint16_t>(r.dx + 2 + i)), static_cast<uint8_t>(line[i]));
    poke8(m, linear(r.ds, static_cast<uint16_t>(r.dx + 2 + line.size())), 0x0D);
}

// 09h: the text at DS:DX up to a "$".
void print_string(Machine& m, Registers& r) {
    for (uint16_t i = 0; i < 0xFFFF; ++i) {
        const uint8_t c = peek8(m, linear(r.ds, static_cast<uint16_t>(r.dx + i)));
        if (c == '$') return;
        standard_output(m, c);
    }
}

// 02h: DL.
void display_output(Machine& m, Registers& r) {
    const uint8_t dl = r.dx & 0xFF;
    standard_output(m, dl);
    set_low_byte(r, dl);
}

// 06h: DL, or with DL = FFh the next character if there is one (ZF clear)
// without waiting for it, and without a break's handling.
void direct_console_io(Machine& m, Registers& r) {
    if ((r.dx & 0xFF) != 0xFF) return display_output(m, r);
    if (!input_ready(m)) {
        set_low_byte(r, 0);
        set_flag_register(r, ZERO, true);
        return;
    }
    uint8_t c = 0;
    if (!redirected(m, STANDARD_INPUT) && ctrl_c_first(m) && m.pending_scan < 0) {
        m.key_buffer.pop_front();
        c = CTRL_C;
    } else if (!console_key(m, r, c, "06h")) {
        return;
    }
    set_low_byte(r, c);
    set_flag_register(r, ZERO, false);
}

// 08h: the next character, waiting for it, without echo.
void console_input(Machine& m, Registers& r) {
    uint8_t c = 0;
    if (!console_key(m, r, c, "08h")) return;
    set_low_byte(r, c);
}

// 0Bh: whether a character is there.
void input_status(Machine& m, Registers& r) {
    const bool ready = input_ready(m);
    if (ctrl_c_first(m)) return take_break(m, r);
    set_low_byte(r, ready ? 0xFF : 0x00);
}

// --- Critical errors ---------------------------------------------------------------

using Step = std::function<void(Registers&)>;

// A call that reaches a drive: its work, what DOS does when the routine
// answers Ignore to an error in the data area (goes on as if the transfer
// had worked), and what the call returns after Fail. At the exit, where DOS
// closes the program's files, Ignore is taken anywhere: it is the one answer
// of DOS 2.x that lets the program end with its code.
struct DiskCall {
    char letter;
    uint8_t function;
    Step perform;
    Step ignore;
    Step fail;
    bool at_exit = false;
};

const char* area_name(DiskArea area) {
    switch (area) {
    case DiskArea::dos: return "DOS area";
    case DiskArea::fat: return "FAT";
    case DiskArea::directory: return "directory";
    case DiskArea::data: return "data area";
    }
    return "";
}

// "C: 3Dh open", again after a Retry, and the critical error it meets.
void trace_attempt(const Machine& m, const Registers& r, const DiskCall& call, bool first_attempt,
                   const CriticalFault* fault) {
    if (!tracing(m, TraceArea::drive)) return;
    std::string text = std::string(1, call.letter) + ": " + hex(call.function, 2) + "h " +
                       dos_function(call.function);
    if (!first_attempt) text += " again";
    if (fault)
        text += ", critical error " + hex(fault->error, 2) + "h in the " + area_name(fault->area);
    trace(m, TraceArea::drive, text, call_site(r));
}

void disk_call(Machine& m, Registers& r, const DiskCall& call, bool first_attempt = true) {
    CriticalFault fault;
    const bool critical =
        drive_meets_critical_error(*drive_of(m, call.letter), call.function, first_attempt, fault);
    trace_attempt(m, r, call, first_attempt, critical ? &fault : nullptr);
    if (!critical) return call.perform(r);
    if (first_attempt) m.retries = 0; // the Retries of this error

    const uint8_t ah = static_cast<uint8_t>(
        static_cast<uint8_t>(fault.area) << 1 | (fault.write ? CRITICAL_WRITE : 0) |
        (dos_offers_fail(m.config.dos) ? ALLOWS_FAIL_RETRY_IGNORE : 0));
    const Registers at = call_site(r);
    call_critical_error(
        m, r, ah, static_cast<uint8_t>(call.letter - 'A'), fault.error,
        [&m, call, area = fault.area, at](Registers& back, uint8_t answer) {
            if (answer == RETRY) return disk_call(m, back, call, false);
            if (answer == FAIL) return call.fail(back);
            if (area != DiskArea::data && !call.at_exit)
                return machine_fail(
                    m, std::string("the int 24h routine answered Ignore to a critical error in "
                                   "the ") +
                           area_name(area) + " at the call at " + where(at) +
                           ": DOS would go on from a buffer it never read, or as if a write "
                           "it never made had been made");
            call.ignore(back);
        });
}

Step failing_with(uint16_t code) {
    return [code](Registers& r) { fail_with(r, code); };
}

// Create, open, close and delete answered Ignore to an error in the data
// area (DOS 2.10 has no Fail to give them): DOS goes on as if the sector
// had been transferred and the call ends as it would have, with its handle,
// its carry clear or the error of its own that it finds. So Ignore does the
// call's work, its fault passed over; what DOS would make of a sector it
// never read is not modelled.
DiskCall done_if_ignored(char letter, uint8_t function, const Step& work) {
    return DiskCall{letter, function, work, work, failing_with(FAIL_ON_INT24)};
}

// --- Files -------------------------------------------------------------------------

void charge_transfer(Machine& m, uint32_t bytes) {
    m.disk_blocks += DISK_CALL_BLOCKS + (bytes + 511) / 512 * DISK_SECTOR_BLOCKS;
}

void open_handle(Machine& m, Registers& r, char letter, const std::string& name, uint8_t access) {
    size_t h = FIRST_FILE_HANDLE;
    while (h < m.handles.size() && m.handles[h].open) ++h;
    if (h >= MAX_HANDLES) return fail_with(r, TOO_MANY_FILES);
    if (h == m.handles.size()) m.handles.push_back(OpenFile{false, "", 0, letter});
    m.handles[h] = OpenFile{true, name, 0, letter};
    m.handles[h].access = access;
    if (is_test_file(name)) m.test_file_seen = true;
    r.ax = static_cast<uint16_t>(h);
    succeed(r);
}

void create_file(Machine& m, Registers& r) {
    char letter = 0;
    std::string name;
    if (!file_path(m, r, letter, name)) return fail_with(r, PATH_NOT_FOUND);
    const Step create = [&m, letter, name](Registers& back) {
        Drive& d = *drive_of(m, letter);
        if (d.faults.create_error != 0) return fail_with(back, d.faults.create_error);
        d.files[name].clear();
        open_handle(m, back, letter, name, READ_WRITE);
    };
    disk_call(m, r, done_if_ignored(letter, 0x3C, create));
}

// 3Dh's AL: the access in bits 0-2 (bit 3 reserved); DOS 3 takes a sharing
// mode (0 to 4) in bits 4-6 and in bit 7 whether a child inherits the
// handle, where DOS 2 wants them clear.
bool valid_open_mode(const Machine& m, uint8_t al) {
    if ((al & 0x0F) > READ_WRITE) return false;
    if (m.config.dos != DosVersion::v3_30) return (al & 0xF0) == 0;
    return ((al >> 4) & 0x07) <= 4;
}

void open_file(Machine& m, Registers& r) {
    char letter = 0;
    std::string name;
    const uint8_t al = r.ax & 0xFF;
    if (!valid_open_mode(m, al)) return fail_with(r, INVALID_ACCESS);
    if (!file_path(m, r, letter, name)) return fail_with(r, PATH_NOT_FOUND);
    const uint8_t access = al & 0x07;
    const Step open = [&m, letter, name, access](Registers& back) {
        if (drive_of(m, letter)->files.count(name) == 0) return fail_with(back, FILE_NOT_FOUND);
        open_handle(m, back, letter, name, access);
    };
    disk_call(m, r, done_if_ignored(letter, 0x3D, open));
}

void close_file(Machine& m, Registers& r) {
    OpenFile* f = file_of(m, r.bx);
    if (!f) return fail_with(r, INVALID_HANDLE);
    const uint16_t handle = r.bx;
    const Step close = [&m, handle](Registers& back) {
        m.handles[handle].open = false;
        succeed(back);
    };
    if (f->name.empty() || handle < FIRST_FILE_HANDLE) return close(r);
    disk_call(m, r, done_if_ignored(f->drive, 0x3E, close));
}

void delete_file(Machine& m, Registers& r) {
    char letter = 0;
    std::string name;
    if (!file_path(m, r, letter, name)) return fail_with(r, PATH_NOT_FOUND);
    const Step remove = [&m, letter, name](Registers& back) {
        if (drive_of(m, letter)->files.erase(name) == 0) return fail_with(back, FILE_NOT_FOUND);
        succeed(back);
    };
    disk_call(m, r, done_if_ignored(letter, 0x41, remove));
}

// The bytes of count that the file holds from the handle's position.
uint32_t bytes_to_read(Machine& m, const OpenFile& f, uint16_t count) {
    const size_t size = size_of(m, f);
    return f.position >= size ? 0
                              : std::min<uint32_t>(count, static_cast<uint32_t>(size - f.position));
}

// A read answered Ignore: DOS goes on as if the sectors had come into the
// buffer, which it never filled. The count and the position are as a read's.
void read_ignored(Machine& m, Registers& r, uint16_t handle) {
    OpenFile& f = m.handles[handle];
    const uint32_t n = bytes_to_read(m, f, r.cx);
    f.position += n;
    charge_transfer(m, n);
    r.ax = static_cast<uint16_t>(n);
    succeed(r);
}

void read_from(Machine& m, Registers& r, uint16_t handle) {
    OpenFile& f = m.handles[handle];
    Drive& d = *drive_of(m, f.drive);
    uint32_t n = bytes_to_read(m, f, r.cx);
    if (handle >= FIRST_FILE_HANDLE && d.faults.short_read_at == d.reads) n /= 2;
    const std::vector<uint8_t>* data = data_of(m, f);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t b = (*data)[f.position + i];
        const int64_t bad = d.faults.bad_byte_sector;
        if (bad >= 0 && f.position + i == static_cast<uint64_t>(bad) * 512) b ^= 0xFF;
        poke8(m, linear(r.ds, static_cast<uint16_t>(r.dx + i)), b);
    }
    f.position += n;
    charge_transfer(m, n);
    r.ax = static_cast<uint16_t>(n);
    succeed(r);
}

// Handles 3 and 4 unless redirected: the PC has no serial port or printer.
void device_not_modelled(Machine& m, const Registers& r) {
    machine_fail(m, "int 21h " + hex(r.ax >> 8, 2) + "h on handle " + std::to_string(r.bx) +
                        " (AUX/PRN) at " + where(call_site(r)));
}

void read_file(Machine& m, Registers& r) {
    OpenFile* f = file_of(m, r.bx);
    if (f && f->name.empty() && r.bx <= 2)
        return machine_fail(m, "int 21h 3Fh on console handle " + std::to_string(r.bx) + " at " +
                                   where(call_site(r)) + " is not emulated");
    if (f && f->name.empty()) return device_not_modelled(m, r);
    if (!f) return fail_with(r, INVALID_HANDLE);
    if (f->access == WRITE_ONLY) return fail_with(r, ACCESS_DENIED);
    const uint16_t handle = r.bx;
    if (handle < FIRST_FILE_HANDLE) return read_from(m, r, handle); // redirected input
    const Step read = [&m, handle](Registers& back) {
        ++drive_of(m, m.handles[handle].drive)->reads;
        read_from(m, back, handle);
    };
    const Step ignored = [&m, handle](Registers& back) {
        ++drive_of(m, m.handles[handle].drive)->reads;
        read_ignored(m, back, handle);
    };
    disk_call(m, r, DiskCall{f->drive, 0x3F, read, ignored, failing_with(FAIL_ON_INT24)});
}

void write_to(Machine& m, Registers& r, OpenFile& f) {
    Drive& d = *drive_of(m, f.drive);
    std::vector<uint8_t>* data = data_of(m, f);
    f.written = true;
    if (r.cx == 0) {
        if (data) data->resize(f.position);
        r.ax = 0;
        return succeed(r);
    }
    const uint32_t n = drive_room_for_write(d, f.name, f.position, r.cx);
    if (data && data->size() < f.position + n) data->resize(f.position + n);
    for (uint32_t i = 0; data && i < n; ++i)
        (*data)[f.position + i] = peek8(m, linear(r.ds, static_cast<uint16_t>(r.dx + i)));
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

void write_file(Machine& m, Registers& r) {
    OpenFile* f = file_of(m, r.bx);
    if (!f) return fail_with(r, INVALID_HANDLE);
    if (f->name.empty() && r.bx <= 2) return write_console(m, r);
    if (f->name.empty()) return device_not_modelled(m, r);
    if (f->access == READ_ONLY) return fail_with(r, ACCESS_DENIED);
    const uint16_t handle = r.bx;
    if (handle < FIRST_FILE_HANDLE) return write_to(m, r, *f); // redirected output
    const Step write = [&m, handle](Registers& back) {
        OpenFile& file = m.handles[handle];
        Drive& d = *drive_of(m, file.drive);
        // A disk that fills: after this many writes no cluster is left.
        if (d.faults.disk_full_after != 0 && d.writes == d.faults.disk_full_after)
            d.free_clusters = static_cast<uint16_t>(d.free_clusters - drive_free_clusters(d));
        ++d.writes;
        if (is_test_file(file.name)) ++m.test_file_writes;
        write_to(m, back, file);
        check_script(m, false);
    };
    const uint16_t count = r.cx;
    const Step as_if_written = [count](Registers& back) {
        back.ax = count;
        succeed(back);
    };
    disk_call(m, r, DiskCall{f->drive, 0x40, write, as_if_written, failing_with(FAIL_ON_INT24)});
}

void seek_file(Machine& m, Registers& r) {
    OpenFile* f = file_of(m, r.bx);
    if (!f || f->name.empty()) return fail_with(r, INVALID_HANDLE);
    const uint8_t method = r.ax & 0xFF;
    if (method > 2) return fail_with(r, INVALID_FUNCTION);
    Drive& d = *drive_of(m, f->drive);
    if (++d.seeks == d.faults.seek_fails_at) return fail_with(r, INVALID_HANDLE);
    m.disk_blocks += DISK_SEEK_BLOCKS;
    const uint32_t offset = uint32_t{r.cx} << 16 | r.dx;
    const uint32_t base = method == 0   ? 0
                          : method == 1 ? f->position
                                        : static_cast<uint32_t>(size_of(m, *f));
    f->position = base + offset;
    r.ax = static_cast<uint16_t>(f->position);
    r.dx = static_cast<uint16_t>(f->position >> 16);
    succeed(r);
}

void device_information(Machine& m, Registers& r) {
    if ((r.ax & 0xFF) != 0)
        return machine_fail(m, "int 21h IOCTL " + hex(r.ax, 4) + "h at " + where(call_site(r)) +
                                   " is not one the program is expected to use");
    const OpenFile* f = file_of(m, r.bx);
    if (!f) return fail_with(r, INVALID_HANDLE);
    if (f->name.empty())
        r.dx = r.bx <= 2 ? CONSOLE_DEVICE : OTHER_DEVICE;
    else
        r.dx = static_cast<uint16_t>((f->drive - 'A') | (f->written ? 0 : FILE_NOT_WRITTEN));
    succeed(r);
}

// --- Drives' figures ---------------------------------------------------------------

void free_space(Machine& m, Registers& r) {
    const uint8_t number = r.dx & 0xFF;
    const char letter = static_cast<char>(number == 0 ? 'C' : 'A' + number - 1);
    Drive* d = number <= 3 ? drive_of(m, letter) : nullptr;
    if (!d) {
        r.ax = 0xFFFF;
        return;
    }
    const Step no_figures = [](Registers& back) { back.ax = 0xFFFF; };
    disk_call(m, r,
              DiskCall{letter, 0x36,
                       [d](Registers& back) {
                           back.ax = d->sectors_per_cluster;
                           back.bx = drive_free_clusters(*d);
                           back.cx = d->bytes_per_sector;
                           back.dx = d->total_clusters;
                       },
                       no_figures, no_figures});
}

// --- The calls -----------------------------------------------------------------------

void unsupported(Machine& m, const Registers& r, uint8_t fn) {
    const std::string what =
        "int 21h function " + hex(fn, 2) + "h (AX " + hex(r.ax, 4) + ") at " + where(call_site(r));
    if (fn > LAST_DOS2_FUNCTION)
        machine_fail(m, what + " is not a DOS 2.0 function");
    else
        machine_fail(m, what + " is not one the program is expected to use");
}

// DOS 1.x returns from a function it does not know with AL = 0, which is
// how function 30h tells it from DOS 2.0 and later; the program would run on
// as if any other had worked.
void dos1_call(Machine& m, Registers& r, uint8_t fn) {
    if (fn == 0x30) return set_low_byte(r, 0);
    machine_fail(m, "int 21h function " + hex(fn, 2) + "h at " + where(call_site(r)) +
                        " does not exist in DOS 1.10, which returns with AL = 0 as if it had "
                        "done it");
}

void end_program(Machine& m, int code) {
    m.exit_code = code;
    m.ended = true;
}

// 4Ch closes the files that the program left open, one by one, each a call
// that may meet a critical error of its drive, and then ends the program.
void exit_call(Machine& m, Registers& r) {
    size_t h = FIRST_FILE_HANDLE;
    while (h < m.handles.size() && !(m.handles[h].open && !m.handles[h].name.empty())) ++h;
    if (h == m.handles.size()) return end_program(m, r.ax & 0xFF);
    const Step close_and_go_on = [&m, h](Registers& back) {
        m.handles[h].open = false;
        exit_call(m, back);
    };
    disk_call(m, r,
              DiskCall{m.handles[h].drive, 0x3E, close_and_go_on, close_and_go_on, close_and_go_on,
                       true});
}

// --- Vectors, date and time, settings --------------------------------------------

// 25h: vector AL to DS:DX.
void set_interrupt_vector(Machine& m, Registers& r) {
    set_vector(m, static_cast<uint8_t>(r.ax & 0xFF), r.ds, r.dx);
}

// 35h: vector AL in ES:BX.
void get_interrupt_vector(Machine& m, Registers& r) {
    const uint8_t al = r.ax & 0xFF;
    r.bx = peek16(m, al * 4u);
    r.es = peek16(m, al * 4u + 2);
}

void get_date(Machine&, Registers& r) {
    r.cx = 1987;
    r.dx = 10 << 8 | 20;
    set_low_byte(r, 2); // a Tuesday
}

void get_time(Machine& m, Registers& r) {
    const uint64_t hundredths = uint64_t{clock_ticks(m)} * 65536 * 100 / TIMER_INPUT_HZ;
    r.cx = static_cast<uint16_t>(hundredths / 360000 % 24 << 8 | hundredths / 6000 % 60);
    r.dx = static_cast<uint16_t>(hundredths / 100 % 60 << 8 | hundredths % 100);
}

void set_verify(Machine& m, Registers& r) {
    m.verify = (r.ax & 1) != 0;
}

void get_version(Machine& m, Registers& r) {
    r.ax = m.config.dos == DosVersion::v2_10 ? (10 << 8 | 2) : (30 << 8 | 3);
    r.bx = r.cx = 0;
}

// 33h: AL 0 gets BREAK in DL, 1 sets it from DL.
void break_check(Machine& m, Registers& r) {
    const uint8_t al = r.ax & 0xFF;
    if (al == 0) {
        r.dx = static_cast<uint16_t>((r.dx & 0xFF00) | (m.break_checking ? 1 : 0));
    } else if (al == 1) {
        m.break_checking = (r.dx & 1) != 0;
    } else {
        set_low_byte(r, 0xFF);
    }
}

// The functions of int 21h that this DOS serves (DOS 1.10 those up to 2Eh).
constexpr ServiceFunction DOS_FUNCTIONS[] = {
    {0x02, "display output", display_output},
    {0x06, "direct console I/O", direct_console_io},
    {0x08, "console input without echo", console_input},
    {0x09, "print string", print_string},
    {0x0A, "buffered input", buffered_input},
    {0x0B, "input status", input_status},
    {0x25, "set interrupt vector", set_interrupt_vector},
    {0x2A, "get date", get_date},
    {0x2C, "get time", get_time},
    {0x2E, "set verify", set_verify},
    {0x30, "get version", get_version},
    {0x33, "Ctrl-Break check", break_check},
    {0x35, "get interrupt vector", get_interrupt_vector},
    {0x36, "get free space", free_space},
    {0x3C, "create", create_file},
    {0x3D, "open", open_file},
    {0x3E, "close", close_file},
    {0x3F, "read", read_file},
    {0x40, "write", write_file},
    {0x41, "delete", delete_file},
    {0x42, "seek", seek_file},
    {0x44, "IOCTL", device_information},
    {0x4C, "exit", exit_call},
};

} // namespace

void dos_init(Machine& m) {
    const char env[] = "COMSPEC=C:\\COMMAND.COM\0\0\1\0C:\\QUORVALE.EXE";
    std::memcpy(&m.memory[linear(DOS_SEGMENT, ENVIRONMENT)], env, sizeof env);
    m.handles.assign(FIRST_FILE_HANDLE, OpenFile{});
    if (m.config.input_redirected) {
        m.drive_c.files[INPUT_FILE].assign(m.config.input_text.begin(), m.config.input_text.end());
        m.handles[STANDARD_INPUT] = OpenFile{true, INPUT_FILE, 0, 'C'};
    }
    if (m.config.output_redirected) {
        m.drive_c.files[OUTPUT_FILE].clear();
        m.handles[STANDARD_OUTPUT] = OpenFile{true, OUTPUT_FILE, 0, 'C'};
    }
}

void dos_terminate(Machine& m, Registers& r) {
    if (r.cs != PSP_SEGMENT)
        return machine_fail(m, "int 20h at " + where(call_site(r)) +
                                   " with CS other than the PSP's segment " + hex(PSP_SEGMENT, 4) +
                                   ", by which DOS finds the program");
    end_program(m, 0);
}

const char* dos_terminate_function(uint8_t) {
    return "terminate";
}

void dos_service(Machine& m, Registers& r) {
    const uint8_t fn = r.ax >> 8;
    ++m.dos_calls[fn];
    ++m.dos_call_count;
    if (!m.script.empty() && (m.script.front().trigger == Trigger::dos_calls ||
                              m.script.front().trigger == Trigger::shows_text))
        check_script(m, false);
    if (m.guest_call == GuestCall::critical_error &&
        !((fn >= 0x01 && fn <= 0x0C) || fn == 0x30 || fn == 0x59))
        return machine_fail(m, "int 21h function " + hex(fn, 2) + "h at " + where(call_site(r)) +
                                   " inside the int 24h routine (DOS allows 01h-0Ch, 30h, 59h "
                                   "there)");
    if (m.config.dos == DosVersion::v1_10 && fn > LAST_DOS1_FUNCTION) return dos1_call(m, r, fn);
    if (m.guest_call == GuestCall::none && checks_break(m, fn) && ctrl_c_first(m))
        return take_break(m, r);
    if (fn != 0x0B && fn != 0x06) note_busy(m);
    const ServiceFunction* f = find_function(DOS_FUNCTIONS, fn);
    if (!f) return unsupported(m, r, fn);
    f->serve(m, r);
}

const char* dos_function(uint8_t ah) {
    return function_name(DOS_FUNCTIONS, ah);
}
