// The clock model on documented cases: the 8088's figures (the 8086's plus
// 4 clocks for each word moved, or the bus's 4 clocks per byte when that is
// longer), the 8086's EA table, and the 80286's and 80386's figures with
// wait states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clocks8086.h"

namespace {

struct ClockCase {
    const char* name;
    std::vector<uint8_t> bytes;
    PcModel model;
    Execution run;
    uint32_t clocks;
};

constexpr Execution TAKEN{true, 0, false, 0};
constexpr Execution ODD{false, 0, false, 1};

Execution times(uint16_t n) {
    return Execution{false, n, false, 0};
}
Execution at_address_mod_4(uint8_t remainder) {
    return Execution{false, 0, false, remainder};
}

const ClockCase CASES[] = {
    // 8088: the 8086's figure and 4 per word transfer.
    {"push ax: 11 + one word", {0x50}, PcModel::pc_xt, {}, 15},
    {"ret: 16 + one word", {0xC3}, PcModel::pc_xt, {}, 20},
    {"int 21h: 51 + five words", {0xCD, 0x21}, PcModel::pc_xt, {}, 71},
    {"iret: 32 + three words", {0xCF}, PcModel::pc_xt, {}, 44},
    {"call near: 19 + one word", {0xE8, 0x00, 0x00}, PcModel::pc_xt, {}, 23},
    {"add ax,[bx+si+10h]: 9 + EA 11 + one word", {0x03, 0x40, 0x10}, PcModel::pc_xt, {}, 24},
    {"add [bx],al: 16 + EA 5", {0x00, 0x07}, PcModel::pc_xt, {}, 21},
    {"add [bx],ax: 16 + EA 5 + two words", {0x01, 0x07}, PcModel::pc_xt, {}, 29},
    {"mov es:[bx],ax: 9 + EA 5 + 2 + one word", {0x26, 0x89, 0x07}, PcModel::pc_xt, {}, 20},
    {"les bx,[si]: 16 + EA 5 + two words", {0xC4, 0x1C}, PcModel::pc_xt, {}, 29},
    {"xlat: 11", {0xD7}, PcModel::pc_xt, {}, 11},
    {"mul bx: 118-133", {0xF7, 0xE3}, PcModel::pc_xt, {}, 125},
    {"shl ax,cl by 4: 8 + 4 per bit", {0xD3, 0xE0}, PcModel::pc_xt, times(4), 24},
    {"jne taken: 16", {0x75, 0xFE}, PcModel::pc_xt, TAKEN, 16},
    {"loop taken: 17", {0xE2, 0xFE}, PcModel::pc_xt, TAKEN, 17},
    {"rep stosb 100 times: 9 + 10 each", {0xF3, 0xAA}, PcModel::pc_xt, times(100), 1009},
    {"rep movsw 10 times: 9 + (17 + two words) each", {0xF3, 0xA5}, PcModel::pc_xt, times(10), 259},
    // 8088: the bus's 4 clocks per byte are the longer.
    {"mov ax,bx: 2 clocks, 2 bytes to fetch", {0x89, 0xD8}, PcModel::pc_xt, {}, 8},
    {"inc ax: 2 clocks, 1 byte to fetch", {0x40}, PcModel::pc_xt, {}, 4},
    {"jne not taken: 4 clocks, 2 bytes", {0x75, 0xFE}, PcModel::pc_xt, {}, 8},
    {"mov al,[1234h]: 10 clocks, 3 bytes and 1 read", {0xA0, 0x34, 0x12}, PcModel::pc_xt, {}, 16},
    // 80286 with one wait state: 3-clock bus cycles.
    {"add ax,bx: 2, one fetch", {0x01, 0xD8}, PcModel::at_model_99, {}, 3},
    {"mov ax,[bx]: 5 + a wait state, one read and one fetch",
     {0x8B, 0x07},
     PcModel::at_model_99,
     {},
     6},
    {"push ax: 3 + a wait state, one write and one fetch", {0x50}, PcModel::at_model_99, {}, 6},
    {"push ax at an odd address: no fetch of its own", {0x50}, PcModel::at_model_99, ODD, 4},
    {"jne taken: 7 (+m apart)", {0x75, 0xFE}, PcModel::at_model_339, TAKEN, 7},
    {"rep stosw 100 times: 4 + 3 each, a wait state each",
     {0xF3, 0xAB},
     PcModel::at_model_99,
     times(100),
     404},
    {"mov ax,[bp+si+4]: 5 + 1 for three parts, two fetches",
     {0x8B, 0x42, 0x04},
     PcModel::at_model_99,
     {},
     9},
    // 80286 with no wait state.
    {"mov ax,[bx]: 5", {0x8B, 0x07}, PcModel::ps2_model_60, {}, 5},
    {"mul bx: 21", {0xF7, 0xE3}, PcModel::ps2_model_60, {}, 21},
    {"shl ax,cl by 4: 5 + 1 per bit", {0xD3, 0xE0}, PcModel::ps2_model_60, times(4), 9},
    // 80386 with one wait state: 3-clock bus cycles, a doubleword of code
    // in each.
    {"add ax,bx: 2, one fetch", {0x01, 0xD8}, PcModel::ps2_model_80, {}, 3},
    {"mov ax,[bx]: 4 + a wait state, one read and one fetch",
     {0x8B, 0x07},
     PcModel::ps2_model_80,
     {},
     6},
    {"add [bp-2],ax: 7 + two wait states, a read, a write and one fetch",
     {0x01, 0x46, 0xFE},
     PcModel::ps2_model_80,
     {},
     9},
    {"mov ax,[bp-2] at 3 mod 4: only its second doubleword begins in it",
     {0x8B, 0x46, 0xFE},
     PcModel::ps2_model_80,
     at_address_mod_4(3),
     6},
    {"add [bp-2],1234h: two doublewords of code, a read and a write",
     {0x81, 0x46, 0xFE, 0x34, 0x12},
     PcModel::ps2_model_80,
     {},
     12},
    {"mov ax,[bp-2] that no doubleword begins in: no fetch of its own",
     {0x8B, 0x46, 0xFE},
     PcModel::ps2_model_80,
     at_address_mod_4(1),
     5},
    {"push ax: its write and one fetch, 3 clocks each, beyond 2 + a wait state",
     {0x50},
     PcModel::ps2_model_80,
     {},
     6},
    {"pop ax: its read and one fetch, 3 clocks each, beyond 4 + a wait state",
     {0x58},
     PcModel::ps2_model_80,
     {},
     6},
    // 80386 with no wait state.
    {"mov ax,[bx]: 4", {0x8B, 0x07}, PcModel::compaq_386, {}, 4},
    {"mov ax,[bp+si+4]: 4, base, index and displacement alike",
     {0x8B, 0x42, 0x04},
     PcModel::compaq_386,
     {},
     4},
    {"sti: 3", {0xFB}, PcModel::compaq_386, {}, 3},
    {"cld: 2", {0xFC}, PcModel::compaq_386, {}, 2},
    {"lahf: 2", {0x9F}, PcModel::compaq_386, {}, 2},
    {"sahf: 3", {0x9E}, PcModel::compaq_386, {}, 3},
    {"call near: 7 (+m apart)", {0xE8, 0x00, 0x00}, PcModel::compaq_386, {}, 7},
    {"ret: 10 (+m apart)", {0xC3}, PcModel::compaq_386, {}, 10},
    {"jne not taken: 3", {0x75, 0xFE}, PcModel::compaq_386, {}, 3},
    {"mul bx: 9-22", {0xF7, 0xE3}, PcModel::compaq_386, {}, 15},
    {"shl ax,cl by 4: 3 whatever the count", {0xD3, 0xE0}, PcModel::compaq_386, times(4), 3},
    {"rep stosb 100 times: 5 + 5 each", {0xF3, 0xAA}, PcModel::compaq_386, times(100), 505},
    {"int 21h: 37", {0xCD, 0x21}, PcModel::compaq_386, {}, 37},
    {"pusha is no 8086 code", {0x60}, PcModel::pc_xt, {}, 0},
};

TEST(Clocks, DocumentedCases) {
    for (const ClockCase& c : CASES) {
        const Instruction ins =
            decode_instruction(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(instruction_clocks(ins, c.model, c.run), c.clocks)
            << c.name << " on " << model_info(c.model).name;
    }
}

TEST(Clocks, EffectiveAddressesByTheEightySixTable) {
    struct EaCase {
        std::vector<uint8_t> bytes; // mov ax, <operand>
        uint32_t clocks;
    };
    const EaCase cases[] = {
        {{0x8B, 0x00}, 7},
        {{0x8B, 0x01}, 8},
        {{0x8B, 0x02}, 8},
        {{0x8B, 0x03}, 7},
        {{0x8B, 0x04}, 5},
        {{0x8B, 0x05}, 5},
        {{0x8B, 0x06, 0x34, 0x12}, 6},
        {{0x8B, 0x07}, 5},
        {{0x8B, 0x40, 0x01}, 11},
        {{0x8B, 0x41, 0x01}, 12},
        {{0x8B, 0x82, 0x34, 0x12}, 12},
        {{0x8B, 0x43, 0x01}, 11},
        {{0x8B, 0x44, 0x01}, 9},
        {{0x8B, 0x46, 0x01}, 9},
        {{0x26, 0x8B, 0x07}, 7},
        {{0x8B, 0xC3}, 0},
    };
    for (const EaCase& c : cases) {
        const Instruction ins =
            decode_instruction(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(effective_address_clocks(ins), c.clocks) << "ModR/M " << int{c.bytes.back()};
    }
}

TEST(Clocks, TheEightyTwoEightySixAndThreeEightySixRefetchAfterATransferButTheEightyEightDoesNot) {
    struct RefetchCase {
        const char* name;
        std::vector<uint8_t> next;
        PcModel model;
        uint32_t clocks;
    };
    const RefetchCase cases[] = {
        {"no refetch", {0x8B, 0x46, 0xFE}, PcModel::pc_xt, 0},
        {"m = 3 bytes", {0x8B, 0x46, 0xFE}, PcModel::ps2_model_60, 3},
        {"m = 3 bytes and a wait state per word", {0x8B, 0x46, 0xFE}, PcModel::at_model_99, 5},
        // 80386: opcode, ModR/M and the displacement as one; the immediate as one.
        {"m = 3 components", {0x8B, 0x46, 0xFE}, PcModel::compaq_386, 3},
        {"m = 4 components", {0x81, 0x46, 0xFE, 0x34, 0x12}, PcModel::compaq_386, 4},
        {"m = 2 components (a 16-bit displacement is one)",
         {0xA1, 0x34, 0x12},
         PcModel::compaq_386,
         2},
        {"m = 3 components (the ES prefix is one) and a wait state per doubleword",
         {0x26, 0x8B, 0x07},
         PcModel::ps2_model_80,
         4},
        {"m = 4 components and two wait states",
         {0x81, 0x46, 0xFE, 0x34, 0x12},
         PcModel::ps2_model_80,
         6},
    };
    for (const RefetchCase& c : cases)
        EXPECT_EQ(transfer_clocks(c.model, decode_instruction(c.next.data(), static_cast<uint32_t>(
                                                                                 c.next.size()))),
                  c.clocks)
            << c.name << " on " << model_info(c.model).name;
    const uint8_t jne[] = {0x75, 0xFE}, call[] = {0xE8, 0, 0}, add[] = {0x01, 0xD8};
    EXPECT_TRUE(transfers_control(decode_instruction(jne, 2), TAKEN));
    EXPECT_FALSE(transfers_control(decode_instruction(jne, 2), {}));
    EXPECT_TRUE(transfers_control(decode_instruction(call, 3), {}));
    EXPECT_FALSE(transfers_control(decode_instruction(add, 2), {}));
}

} // namespace
