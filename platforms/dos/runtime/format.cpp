#include "dos/runtime/format.h"

#include <cstdint>

#include "dos/runtime/binary64.h"

namespace dosrt {
namespace {

// The output so far: what fits goes to out, the length counts all of it.
struct Sink {
    char* out;
    size_t room;
    size_t length;
};

struct FieldFormat {
    bool left;
    int width;
    int precision; // -1 when none is given
    bool is_long;
};

void put(Sink& sink, char c) {
    if (sink.length + 1 < sink.room) sink.out[sink.length] = c;
    ++sink.length;
}

void put_spaces(Sink& sink, int count) {
    for (int i = 0; i < count; ++i) put(sink, ' ');
}

void put_field(Sink& sink, const FieldFormat& field, const char* text, int length) {
    const int padding = field.width > length ? field.width - length : 0;
    if (!field.left) put_spaces(sink, padding);
    for (int i = 0; i < length; ++i) put(sink, text[i]);
    if (field.left) put_spaces(sink, padding);
}

// Room for the decimal digits of a long, and its sign.
constexpr int INTEGER_ROOM = 24;

void put_integer(Sink& sink, const FieldFormat& field, long value) {
    char text[INTEGER_ROOM];
    int start = INTEGER_ROOM;
    unsigned long magnitude = static_cast<unsigned long>(value);
    if (value < 0) magnitude = 0UL - magnitude;
    do {
        text[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) text[--start] = '-';
    put_field(sink, field, text + start, INTEGER_ROOM - start);
}

void put_string(Sink& sink, const FieldFormat& field, const char* text) {
    int length = 0;
    while ((field.precision < 0 || length < field.precision) && text[length] != '\0') ++length;
    put_field(sink, field, text, length);
}

// --- %f --------------------------------------------------------------------
// A double is m * 2^e with a 53-bit m. Its integer part and its fraction
// are taken apart exactly in binary and turned into decimal digits with
// unsigned integers of many words, so that every digit and the rounding
// come from the exact value. Words are 32 bits; divisions stay at 32 bits
// (a divisor below 2^16 taken 16 bits at a time), so the DOS build needs no
// 64-bit division helper.

// 1,152 bits: the largest integer part has 1,024, the longest fraction
// 1,074 and ten times it 1,078.
constexpr int WORDS = 36;

struct Wide {
    uint32_t word[WORDS];
    int used; // words in use; the ones above are zero
};

void trim(Wide& w) {
    while (w.used > 0 && w.word[w.used - 1] == 0) --w.used;
}

void set_wide(Wide& w, uint64_t value) {
    w.word[0] = static_cast<uint32_t>(value);
    w.word[1] = static_cast<uint32_t>(value >> 32);
    w.used = 2;
    trim(w);
}

uint32_t word_at(const Wide& w, int i) {
    return i >= 0 && i < w.used ? w.word[i] : 0;
}

// From the top down, so that each word is read before it is overwritten.
void shift_left(Wide& w, int bits) {
    const int words = bits / 32, rest = bits % 32;
    const int used = w.used + words + 1;
    for (int i = used - 1; i >= 0; --i) {
        const uint32_t high = word_at(w, i - words);
        const uint32_t low = word_at(w, i - words - 1);
        w.word[i] = rest == 0 ? high : (high << rest) | (low >> (32 - rest));
    }
    w.used = used;
    trim(w);
}

// Divides by a divisor below 2^16 and returns the remainder.
uint32_t divide(Wide& w, uint32_t divisor) {
    uint32_t remainder = 0;
    for (int i = w.used - 1; i >= 0; --i) {
        const uint32_t high = (remainder << 16) | (w.word[i] >> 16);
        const uint32_t high_quotient = high / divisor;
        remainder = high % divisor;
        const uint32_t low = (remainder << 16) | (w.word[i] & 0xFFFF);
        const uint32_t low_quotient = low / divisor;
        remainder = low % divisor;
        w.word[i] = (high_quotient << 16) | low_quotient;
    }
    trim(w);
    return remainder;
}

void multiply(Wide& w, uint32_t factor) {
    uint32_t carry = 0;
    for (int i = 0; i < w.used; ++i) {
        const uint64_t product = uint64_t{w.word[i]} * factor + carry;
        w.word[i] = static_cast<uint32_t>(product);
        carry = static_cast<uint32_t>(product >> 32);
    }
    if (carry != 0) w.word[w.used++] = carry;
}

// Moves the bits of w from bit k up into high, shifted down by k.
void split_at_bit(Wide& w, int k, Wide& high) {
    const int words = k / 32, rest = k % 32;
    high.used = 0;
    for (int i = 0; i + words < w.used; ++i) {
        const uint32_t low = w.word[i + words];
        const uint32_t next = word_at(w, i + words + 1);
        high.word[i] = rest == 0 ? low : (low >> rest) | (next << (32 - rest));
        high.used = i + 1;
    }
    trim(high);
    if (words < w.used) {
        w.word[words] &= rest == 0 ? 0 : (uint32_t{1} << rest) - 1;
        w.used = words + 1;
        trim(w);
    }
}

// Compares a fraction below 2^k (k >= 1) with one half, 2^(k-1).
int compare_with_half(const Wide& w, int k) {
    const int index = (k - 1) / 32;
    const uint32_t bit = uint32_t{1} << ((k - 1) % 32);
    const uint32_t top = word_at(w, index);
    if ((top & bit) == 0) return -1;
    if ((top & (bit - 1)) != 0) return 1;
    for (int i = 0; i < index; ++i)
        if (w.word[i] != 0) return 1;
    return 0;
}

// The largest integer part has 309 digits; they come in groups of four.
constexpr int INTEGER_DIGITS_ROOM = 312;
// A sign, a carry digit, the integer digits, the point and the fraction.
constexpr int FIXED_ROOM = 2 + INTEGER_DIGITS_ROOM + 1 + FORMAT_MAX_PRECISION;

// Writes the integer part's digits, most significant first, after at.
// Returns their count; zero writes "0".
int integer_digits(Wide& integer, char* at) {
    char reversed[INTEGER_DIGITS_ROOM];
    int count = 0;
    do {
        uint32_t group = divide(integer, 10000);
        for (int i = 0; i < 4; ++i) {
            reversed[count++] = static_cast<char>('0' + group % 10);
            group /= 10;
        }
    } while (integer.used != 0);
    while (count > 1 && reversed[count - 1] == '0') --count;
    for (int i = 0; i < count; ++i) at[i] = reversed[count - 1 - i];
    return count;
}

// Adds one unit in the last digit of digits[1..last]; digits[0] is a '0'
// that takes a carry out of the top.
void round_up(char* digits, int last) {
    int i = last;
    while (digits[i] == '9') digits[i--] = '0';
    ++digits[i];
}

void put_fixed(Sink& sink, const FieldFormat& field, double value) {
    const uint64_t bits = __builtin_bit_cast(uint64_t, value);
    const bool negative = (bits & SIGN) != 0;
    const int biased = static_cast<int>(bits >> FRACTION_BITS) & EXPONENT_MASK;
    const uint64_t fraction_bits = bits & FRACTION;
    if (biased == EXPONENT_MASK) {
        const char* text =
            fraction_bits != 0 ? (negative ? "-nan" : "nan") : (negative ? "-inf" : "inf");
        put_field(sink, field, text, negative ? 4 : 3);
        return;
    }
    // value = m * 2^exponent; a subnormal's biased exponent counts as 1.
    const uint64_t m = biased == 0 ? fraction_bits : fraction_bits | HIDDEN_BIT;
    const int exponent = biased == 0 ? 1 - BIAS - FRACTION_BITS : biased - BIAS - FRACTION_BITS;
    const int precision = field.precision < 0                      ? 6
                          : field.precision > FORMAT_MAX_PRECISION ? FORMAT_MAX_PRECISION
                                                                   : field.precision;

    // value = integer + fraction / 2^k
    Wide integer, fraction;
    int k = 0;
    if (exponent >= 0) {
        set_wide(integer, m);
        shift_left(integer, exponent);
        set_wide(fraction, 0);
    } else {
        k = -exponent;
        set_wide(fraction, m);
        split_at_bit(fraction, k, integer);
    }

    char digits[FIXED_ROOM];
    digits[0] = '0';
    const int whole = integer_digits(integer, digits + 1);
    int last = whole;
    for (int i = 0; i < precision; ++i) {
        if (k == 0) {
            digits[++last] = '0';
            continue;
        }
        multiply(fraction, 10);
        Wide digit;
        split_at_bit(fraction, k, digit);
        digits[++last] = static_cast<char>('0' + word_at(digit, 0));
    }
    if (k != 0) {
        const int half = compare_with_half(fraction, k);
        if (half > 0 || (half == 0 && (digits[last] - '0') % 2 != 0)) round_up(digits, last);
    }

    char text[FIXED_ROOM];
    int length = 0;
    if (negative) text[length++] = '-';
    const int first = digits[0] == '0' ? 1 : 0;
    for (int i = first; i <= whole; ++i) text[length++] = digits[i];
    if (precision > 0) text[length++] = '.';
    for (int i = whole + 1; i <= last; ++i) text[length++] = digits[i];
    put_field(sink, field, text, length);
}

// --- the conversion specifications ------------------------------------------

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int read_number(const char*& s) {
    int n = 0;
    while (is_digit(*s)) n = n * 10 + (*s++ - '0');
    return n;
}

// Reads flags, width, precision and the l modifier after the '%'.
FieldFormat read_field_format(const char*& s, va_list& args) {
    FieldFormat field = {false, 0, -1, false};
    while (*s == '-') {
        field.left = true;
        ++s;
    }
    if (*s == '*') {
        ++s;
        field.width = va_arg(args, int);
        if (field.width < 0) {
            field.left = true;
            field.width = -field.width;
        }
    } else {
        field.width = read_number(s);
    }
    if (*s == '.') {
        ++s;
        if (*s == '*') {
            ++s;
            field.precision = va_arg(args, int);
            if (field.precision < 0) field.precision = -1;
        } else {
            field.precision = read_number(s);
        }
    }
    if (*s == 'l') {
        field.is_long = true;
        ++s;
    }
    return field;
}

// Returns false for a conversion this formatter does not know.
bool convert(Sink& sink, const FieldFormat& field, char conversion, va_list& args) {
    switch (conversion) {
    case 'd':
    case 'i':
        put_integer(sink, field, field.is_long ? va_arg(args, long) : va_arg(args, int));
        break;
    case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        put_field(sink, field, &c, 1);
        break;
    }
    case 's': put_string(sink, field, va_arg(args, const char*)); break;
    case 'f': put_fixed(sink, field, va_arg(args, double)); break;
    case '%': put(sink, '%'); break;
    default: return false;
    }
    return true;
}

} // namespace

int format(char* out, size_t room, const char* text, va_list args) {
    Sink sink = {out, room, 0};
    va_list rest;
    va_copy(rest, args);
    const char* s = text;
    while (*s != '\0') {
        if (*s != '%') {
            put(sink, *s++);
            continue;
        }
        const char* start = s++;
        const FieldFormat field = read_field_format(s, rest);
        if (*s != '\0' && convert(sink, field, *s, rest)) {
            ++s;
            continue;
        }
        while (start < s) put(sink, *start++);
    }
    va_end(rest);
    if (room > 0) out[sink.length < room ? sink.length : room - 1] = '\0';
    return static_cast<int>(sink.length);
}

} // namespace dosrt
