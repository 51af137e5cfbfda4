#include "posix/key_decoder.h"

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace {

// PC scan codes of the special keys.
constexpr uint8_t SCAN_SHIFT_TAB = 0x0F;
constexpr uint8_t SCAN_F1 = 0x3B;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PGUP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PGDN = 0x51;
constexpr uint8_t SCAN_INS = 0x52;
constexpr uint8_t SCAN_DEL = 0x53;
constexpr uint8_t SCAN_F11 = 0x85;
constexpr uint8_t SCAN_F12 = 0x86;
// A key the PC keyboard does not have (keypad 5 and other sequences the
// terminal sends): still a special key, so that it turns a page and rings
// the bell at a question like any other key the question does not take.
constexpr uint8_t SCAN_OTHER = 0xFF;

// "ESC [ n ~" keys by their number n.
struct TildeKey {
    int number;
    uint8_t scan;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, SCAN_HOME},    {2, SCAN_INS},     {3, SCAN_DEL},     {4, SCAN_END},     {5, SCAN_PGUP},
    {6, SCAN_PGDN},    {7, SCAN_HOME},    {8, SCAN_END},     {11, SCAN_F1},     {12, SCAN_F1 + 1},
    {13, SCAN_F1 + 2}, {14, SCAN_F1 + 3}, {15, SCAN_F1 + 4}, {17, SCAN_F1 + 5}, {18, SCAN_F1 + 6},
    {19, SCAN_F1 + 7}, {20, SCAN_F1 + 8}, {21, SCAN_F1 + 9}, {23, SCAN_F11},    {24, SCAN_F12},
};

// Keys that end in one letter, both after "ESC [" and after "ESC O".
uint8_t letter_key(uint8_t final) {
    switch (final) {
    case 'A': return SCAN_UP;
    case 'B': return SCAN_DOWN;
    case 'C': return SCAN_RIGHT;
    case 'D': return SCAN_LEFT;
    case 'H': return SCAN_HOME;
    case 'F': return SCAN_END;
    case 'P': return SCAN_F1;
    case 'Q': return SCAN_F1 + 1;
    case 'R': return SCAN_F1 + 2;
    case 'S': return SCAN_F1 + 3;
    case 'Z': return SCAN_SHIFT_TAB;
    default: return SCAN_OTHER;
    }
}

void emit(KeyCodes& out, uint8_t code) {
    if (out.count < KEY_CODES_PER_BYTE) out.code[out.count++] = code;
}

void emit_special(KeyCodes& out, uint8_t scan) {
    emit(out, KEY_SPECIAL);
    emit(out, scan);
}

void clear(KeyDecoder& d) {
    d.length = 0;
    d.utf8_needed = 0;
}

// The first number of a parameter string such as "15" or "1;5"; -1 if none.
int first_parameter(const uint8_t* p, int n) {
    int value = -1;
    for (int i = 0; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
        value = (value < 0 ? 0 : value * 10) + (p[i] - '0');
    return value;
}

uint8_t tilde_key(int number) {
    for (const TildeKey& k : TILDE_KEYS)
        if (k.number == number) return k.scan;
    return SCAN_OTHER;
}

// A control sequence "ESC [ parameters final" is complete: decode it.
// Modifier parameters (Shift, Ctrl) are ignored; the key is the same.
void finish_csi(KeyDecoder& d, uint8_t final, KeyCodes& out) {
    const uint8_t* params = d.pending + 2;
    int n = d.length - 2;
    if (n == 1 && params[0] == '[') {
        const bool f1_to_f5 = final >= 'A' && final <= 'E';
        emit_special(out, f1_to_f5 ? static_cast<uint8_t>(SCAN_F1 + (final - 'A')) : SCAN_OTHER);
    } else if (final == '~')
        emit_special(out, tilde_key(first_parameter(params, n)));
    else
        emit_special(out, letter_key(final));
    clear(d);
}

void feed_plain(KeyDecoder& d, uint8_t byte, KeyCodes& out);

// Inside "ESC [": parameter and intermediate bytes collect until the final
// byte (40h-7Eh). A byte that cannot belong ends the sequence unread.
void feed_csi(KeyDecoder& d, uint8_t byte, KeyCodes& out) {
    bool linux_prefix = d.length == 3 && d.pending[2] == '[';
    if (d.length == 2 && byte == '[') {
        d.pending[d.length++] = byte;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        finish_csi(d, byte, out);
    } else if (byte >= 0x20 && byte <= 0x3F && !linux_prefix) {
        if (d.length < KEY_SEQUENCE_ROOM) {
            d.pending[d.length++] = byte;
        } else {
            clear(d);
            d.swallowing = true;
        }
    } else {
        clear(d);
        feed_plain(d, byte, out);
    }
}

void feed_escape(KeyDecoder& d, uint8_t byte, KeyCodes& out) {
    if (d.length == 1) {
        if (byte == '[' || byte == 'O') {
            d.pending[d.length++] = byte;
            return;
        }
        // Esc followed by anything else: the Esc key, then that byte.
        clear(d);
        emit(out, KEY_ESC);
        feed_plain(d, byte, out);
        return;
    }
    if (d.pending[1] == 'O') {
        clear(d);
        if (byte >= 0x40 && byte <= 0x7E)
            emit_special(out, letter_key(byte));
        else
            feed_plain(d, byte, out);
        return;
    }
    feed_csi(d, byte, out);
}

void finish_utf8(KeyDecoder& d, KeyCodes& out) {
    uint8_t lead = d.pending[0];
    uint32_t cp = lead >= 0xF0 ? lead & 0x07 : lead >= 0xE0 ? lead & 0x0F : lead & 0x1F;
    for (int i = 1; i < d.length; ++i) cp = (cp << 6) | (d.pending[i] & 0x3F);
    clear(d);
    int code = cp437_from_code_point(cp);
    emit(out, code >= 0 ? static_cast<uint8_t>(code) : '?');
}

void feed_utf8_continuation(KeyDecoder& d, uint8_t byte, KeyCodes& out) {
    if ((byte & 0xC0) != 0x80) { // a broken character is dropped
        clear(d);
        feed_plain(d, byte, out);
        return;
    }
    d.pending[d.length++] = byte;
    if (--d.utf8_needed == 0) finish_utf8(d, out);
}

void feed_plain(KeyDecoder& d, uint8_t byte, KeyCodes& out) {
    if (byte == KEY_ESC) {
        d.pending[0] = byte;
        d.length = 1;
    } else if (byte == '\r' || byte == '\n') {
        emit(out, KEY_ENTER);
    } else if (byte == 0x7F || byte == KEY_BACKSPACE) {
        emit(out, KEY_BACKSPACE);
    } else if (byte < 0x80) {
        if (byte != 0) emit(out, byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        d.pending[0] = byte;
        d.length = 1;
        d.utf8_needed = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    }
    // Any other byte above 7Fh cannot start a UTF-8 character: dropped.
}

} // namespace

void key_decoder_reset(KeyDecoder& d) {
    clear(d);
    d.swallowing = false;
}

void key_decoder_feed(KeyDecoder& d, uint8_t byte, KeyCodes& out) {
    if (d.swallowing) {
        if (byte >= 0x40 && byte <= 0x7E) {
            d.swallowing = false;
            emit_special(out, SCAN_OTHER);
        }
        return;
    }
    if (d.length == 0)
        feed_plain(d, byte, out);
    else if (d.utf8_needed > 0)
        feed_utf8_continuation(d, byte, out);
    else
        feed_escape(d, byte, out);
}

bool key_decoder_pending(const KeyDecoder& d) {
    return d.length > 0 || d.swallowing;
}

void key_decoder_timeout(KeyDecoder& d, KeyCodes& out) {
    if (d.length == 1 && d.pending[0] == KEY_ESC) emit(out, KEY_ESC);
    key_decoder_reset(d);
}
