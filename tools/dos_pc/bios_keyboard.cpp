#include "bios_keyboard.h"

#include <cstring>
#include <string>

#include "bios_video.h"
#include "machine.h"
#include "service.h"

namespace {

// Polls of the key status that find nothing, one soon after the other: the
// program waits for a key.
constexpr uint32_t POLLS_FOR_WAITING = 6;
constexpr uint64_t POLL_GAP_BLOCKS = 400;
constexpr uint32_t POLLS_FOR_STUCK = 200000;

void set_zero_flag(Registers& r, bool on) {
    r.flags = on ? r.flags | ZERO : r.flags & ~ZERO;
}

std::string next_event(const Machine& m) {
    if (m.script.empty()) return "the key script is used up";
    const KeyEvent& e = m.script.front();
    switch (e.trigger) {
    case Trigger::waiting_with_text:
        return "the next keys wait for the screen to show \"" + e.text + "\"";
    case Trigger::shows_text: return "the next keys wait for the text \"" + e.text + "\"";
    case Trigger::test_file_writes:
        return "the next keys wait for write " + std::to_string(e.count) + " to the test file";
    case Trigger::dos_calls:
        return "the next keys wait for " + std::to_string(e.count) + " more DOS calls";
    }
    return "";
}

void read_key(Machine& m, Registers& r) {
    note_busy(m);
    if (m.key_buffer.empty()) check_script(m, true);
    if (m.key_buffer.empty()) {
        return machine_fail(m, "int 16h 00h at " + where(call_site(r)) + " waits for a key, and " +
                                   next_event(m) + "; the screen:\n" + screen_text(m));
    }
    r.ax = m.key_buffer.front();
    m.key_buffer.pop_front();
}

void key_status(Machine& m, Registers& r) {
    if (m.key_buffer.empty()) note_idle_poll(m);
    set_zero_flag(r, m.key_buffer.empty());
    if (!m.key_buffer.empty()) r.ax = m.key_buffer.front();
}

void shift_flags(Machine&, Registers& r) {
    r.ax &= 0xFF00;
}

// The functions of int 16h that this BIOS serves.
constexpr ServiceFunction KEYBOARD_FUNCTIONS[] = {
    {0x00, "read key", read_key},
    {0x01, "key status", key_status},
    {0x02, "shift flags", shift_flags},
};

} // namespace

void bios_keyboard(Machine& m, Registers& r) {
    const ServiceFunction* f = find_function(KEYBOARD_FUNCTIONS, static_cast<uint8_t>(r.ax >> 8));
    if (!f) return unsupported_function(m, "int 16h", r);
    f->serve(m, r);
}

const char* bios_keyboard_function(uint8_t ah) {
    return function_name(KEYBOARD_FUNCTIONS, ah);
}

void note_busy(Machine& m) {
    m.idle_polls = 0;
}

void note_idle_poll(Machine& m) {
    m.idle_polls = m.blocks - m.last_poll_block < POLL_GAP_BLOCKS ? m.idle_polls + 1 : 1;
    m.last_poll_block = m.blocks;
    check_script(m, m.idle_polls >= POLLS_FOR_WAITING);
    if (m.idle_polls > POLLS_FOR_STUCK && !m.ended)
        machine_fail(m, "the program waits for a key (" + std::to_string(POLLS_FOR_STUCK) +
                            " key-status polls with no key), and " + next_event(m) +
                            "; the screen:\n" + screen_text(m));
}

void check_script(Machine& m, bool waiting) {
    if (m.script.empty()) return;
    const KeyEvent& e = m.script.front();
    bool fire = false;
    switch (e.trigger) {
    case Trigger::waiting_with_text: fire = waiting && screen_shows(m, e.text); break;
    case Trigger::shows_text: fire = screen_shows(m, e.text); break;
    case Trigger::test_file_writes: fire = m.test_file_writes >= e.count; break;
    case Trigger::dos_calls: fire = m.dos_call_count - m.dos_calls_at_last_event > e.count; break;
    }
    if (!fire) return;
    m.dos_calls_at_last_event = m.dos_call_count;
    if (!e.snapshot.empty()) m.snapshots[e.snapshot] = screen_of(m);
    m.key_buffer.insert(m.key_buffer.end(), e.keys.begin(), e.keys.end());
    m.script.pop_front();
    m.idle_polls = 0;
}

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
