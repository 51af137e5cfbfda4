#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posix/key_decoder.h"
#include "posix/posix_platform.h"
#include "test_helpers.h"

namespace {

std::vector<int> decode(KeyDecoder& d, const std::string& bytes) {
    std::vector<int> codes;
    for (char b : bytes) {
        KeyCodes out{{}, 0};
        key_decoder_feed(d, static_cast<uint8_t>(b), out);
        for (int i = 0; i < out.count; ++i) codes.push_back(out.code[i]);
    }
    return codes;
}

std::vector<int> time_out(KeyDecoder& d) {
    KeyCodes out{{}, 0};
    key_decoder_timeout(d, out);
    return std::vector<int>(out.code, out.code + out.count);
}

struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& k) {
    return os << k.name;
}

class KeySequences : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, DecodeToPcKeyCodes) {
    KeyDecoder d;
    key_decoder_reset(d);
    EXPECT_EQ(decode(d, GetParam().bytes), GetParam().codes);
    EXPECT_FALSE(key_decoder_pending(d));
}

// However the bytes are split between reads, nothing comes out before its key
// is complete, and the whole gives the same codes.
TEST_P(KeySequences, SplitReadsGiveTheSameCodes) {
    const KeyCase& k = GetParam();
    for (size_t cut = 1; cut < k.bytes.size(); ++cut) {
        KeyDecoder d;
        key_decoder_reset(d);
        std::vector<int> first = decode(d, k.bytes.substr(0, cut));
        ASSERT_LE(first.size(), k.codes.size()) << "cut at " << cut;
        EXPECT_TRUE(std::equal(first.begin(), first.end(), k.codes.begin())) << "cut at " << cut;
        std::vector<int> rest = decode(d, k.bytes.substr(cut));
        first.insert(first.end(), rest.begin(), rest.end());
        EXPECT_EQ(first, k.codes) << "cut at " << cut;
    }
}

const std::vector<int> special(int scan) {
    return {0, scan};
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequences,
    ::testing::Values(
        KeyCase{"letter", "a", {'a'}}, KeyCase{"digits", "19", {'1', '9'}},
        KeyCase{"CR is Enter", "\r", {0x0D}}, KeyCase{"LF is Enter", "\n", {0x0D}},
        KeyCase{"DEL erases", "\x7f", {0x08}}, KeyCase{"BS erases", "\b", {0x08}},
        KeyCase{"Tab", "\t", {0x09}}, KeyCase{"Ctrl-C without a signal", "\x03", {0x03}},
        KeyCase{"F1 SS3", "\x1bOP", special(0x3B)}, KeyCase{"F2 SS3", "\x1bOQ", special(0x3C)},
        KeyCase{"F3 SS3", "\x1bOR", special(0x3D)}, KeyCase{"F4 SS3", "\x1bOS", special(0x3E)},
        KeyCase{"F1 CSI", "\x1b[11~", special(0x3B)}, KeyCase{"F4 CSI", "\x1b[14~", special(0x3E)},
        KeyCase{"F5", "\x1b[15~", special(0x3F)}, KeyCase{"F6", "\x1b[17~", special(0x40)},
        KeyCase{"F7", "\x1b[18~", special(0x41)}, KeyCase{"F8", "\x1b[19~", special(0x42)},
        KeyCase{"F9", "\x1b[20~", special(0x43)}, KeyCase{"F10", "\x1b[21~", special(0x44)},
        KeyCase{"F1 Linux console", "\x1b[[A", special(0x3B)},
        KeyCase{"F5 Linux console", "\x1b[[E", special(0x3F)},
        KeyCase{"Up", "\x1b[A", special(0x48)}, KeyCase{"Down", "\x1b[B", special(0x50)},
        KeyCase{"Right", "\x1b[C", special(0x4D)}, KeyCase{"Left", "\x1b[D", special(0x4B)},
        KeyCase{"Up SS3", "\x1bOA", special(0x48)}, KeyCase{"Ctrl-Up", "\x1b[1;5A", special(0x48)},
        KeyCase{"Home", "\x1b[H", special(0x47)}, KeyCase{"End", "\x1b[F", special(0x4F)},
        KeyCase{"Home SS3", "\x1bOH", special(0x47)}, KeyCase{"End SS3", "\x1bOF", special(0x4F)},
        KeyCase{"Home tilde", "\x1b[1~", special(0x47)},
        KeyCase{"End tilde", "\x1b[4~", special(0x4F)},
        KeyCase{"Home rxvt", "\x1b[7~", special(0x47)}, KeyCase{"PgUp", "\x1b[5~", special(0x49)},
        KeyCase{"PgDn", "\x1b[6~", special(0x51)}, KeyCase{"Ins", "\x1b[2~", special(0x52)},
        KeyCase{"Del", "\x1b[3~", special(0x53)}, KeyCase{"F11", "\x1b[23~", special(0x85)},
        KeyCase{"F12", "\x1b[24~", special(0x86)}, KeyCase{"Shift-Tab", "\x1b[Zy", {0, 0x0F, 'y'}},
        // Keys the PC does not have are still special keys, of no PC scan code.
        KeyCase{"unknown tilde key", "\x1b[99~x", {0, 0xFF, 'x'}},
        KeyCase{"keypad 5", "\x1b[E", special(0xFF)},
        KeyCase{"keypad 5 of the Linux console", "\x1b[G", special(0xFF)},
        KeyCase{"unknown SS3 key", "\x1bOMz", {0, 0xFF, 'z'}},
        KeyCase{"unknown Linux console key", "\x1b[[Z", special(0xFF)},
        KeyCase{"over-long sequence", "\x1b[1;2;3;4;5;6;7;8;9;10;11~q", {0, 0xFF, 'q'}},
        KeyCase{"Esc then a letter", "\x1bx", {0x1B, 'x'}},
        KeyCase{"Esc then a key", "\x1b\x1b[A", {0x1B, 0, 0x48}},
        KeyCase{"e acute", "\xC3\xA9", {0x82}}, KeyCase{"u umlaut", "\xC3\xBC", {0x81}},
        KeyCase{"full block", "\xE2\x96\x88", {0xDB}}, KeyCase{"pound", "\xC2\xA3", {0x9C}},
        KeyCase{"euro has no code", "\xE2\x82\xAC", {'?'}},
        KeyCase{"emoji has no code", "\xF0\x9F\x98\x80", {'?'}},
        KeyCase{"heart is not Ctrl-C", "\xE2\x99\xA5", {'?'}},
        KeyCase{"stray continuation dropped",
                "\x80"
                "a",
                {'a'}},
        KeyCase{"broken character dropped",
                "\xC3"
                "b",
                {'b'}},
        KeyCase{"NUL dropped", std::string("\0c", 2), {'c'}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return case_name(info.param.name); });

struct TimeoutCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes; // what the timeout gives
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.name;
}

class Timeouts : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(Timeouts, AnUnfinishedSequenceEndsCleanly) {
    KeyDecoder d;
    key_decoder_reset(d);
    EXPECT_TRUE(decode(d, GetParam().bytes).empty());
    EXPECT_TRUE(key_decoder_pending(d));
    EXPECT_EQ(time_out(d), GetParam().codes);
    EXPECT_FALSE(key_decoder_pending(d));
    EXPECT_EQ(decode(d, "k"), std::vector<int>{'k'}) << "the decoder starts afresh";
}

INSTANTIATE_TEST_SUITE_P(Cases, Timeouts,
                         ::testing::Values(TimeoutCase{"lone Esc", "\x1b", {0x1B}},
                                           TimeoutCase{"CSI begun", "\x1b[", {}},
                                           TimeoutCase{"CSI with digits", "\x1b[1", {}},
                                           TimeoutCase{"SS3 begun", "\x1bO", {}},
                                           TimeoutCase{"half a character", "\xE2\x96", {}}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                             return case_name(info.param.name);
                         });

TEST(KeyDecoder, NothingPendingAfterCompleteKeys) {
    KeyDecoder d;
    key_decoder_reset(d);
    decode(d, "ab\x1b[A");
    EXPECT_FALSE(key_decoder_pending(d));
    EXPECT_TRUE(time_out(d).empty());
}

struct ColourCase {
    const char* no_color;
    const char* term;
    bool colourless;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    auto value = [](const char* v) { return v == nullptr ? "unset" : *v == 0 ? "empty" : v; };
    *os << "NO_COLOR " << value(c.no_color) << ", TERM " << value(c.term);
}

class ColourDecision : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourDecision, FromTheEnvironment) {
    ColourCase c = GetParam();
    EXPECT_EQ(terminal_is_colourless(c.no_color, c.term), c.colourless)
        << (c.no_color ? c.no_color : "(unset)") << " " << (c.term ? c.term : "(unset)");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ColourDecision,
    ::testing::Values(ColourCase{nullptr, "xterm-256color", false},
                      ColourCase{"", "xterm-256color", false}, // empty NO_COLOR does not count
                      ColourCase{"1", "xterm-256color", true}, ColourCase{nullptr, "dumb", true},
                      ColourCase{nullptr, nullptr, true}, ColourCase{nullptr, "", true},
                      ColourCase{nullptr, "vt100", true}, ColourCase{nullptr, "xterm-mono", true},
                      ColourCase{nullptr, "screen", false}, ColourCase{nullptr, "linux", false},
                      ColourCase{nullptr, "tmux-256color", false}),
    readable_name<ColourCase>);

} // namespace
