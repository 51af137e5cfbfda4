// The BIOS's keyboard (int 16h) over a buffer of keys that a script fills:
// a list of events, each with a trigger (the program waits for a key while
// the screen shows a text, a number of writes to the test file, a text on
// the screen, or a number of DOS calls after the event before) and the keys
// it puts in the buffer.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/video_model.h"

struct Machine;
struct Registers;

// BIOS key codes: scan code in the high byte, character in the low one.
inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_CTRL_C = 0x2E03;
uint16_t key_of(char c);
std::vector<uint16_t> keys_of(const std::string& text);

enum class Trigger {
    waiting_with_text, // the program waits for a key and the screen shows text
    shows_text,        // the screen shows text at a keyboard, disk or DOS call
    test_file_writes,  // count writes to the test file have been made
    dos_calls,         // count int 21h calls have been made since the event before:
                       // the keys come at the entry of the next one
};

struct KeyEvent {
    Trigger trigger;
    std::string text;
    uint32_t count = 0;
    std::vector<uint16_t> keys;
    std::string snapshot; // when not empty, the screen is kept under this name
};

struct KeyboardState {
    std::deque<uint16_t> key_buffer;
    std::deque<KeyEvent> script;
    std::map<std::string, VideoModel> snapshots;
    uint32_t idle_polls = 0;
    uint64_t last_poll_block = 0;
};

void bios_keyboard(Machine& m, Registers& r);
// The name of an int 16h function, by AH; nullptr for one it does not serve.
const char* bios_keyboard_function(uint8_t ah);

// The script: the events whose trigger holds now fire, in order.
void check_script(Machine& m, bool waiting);
// A key-status query that found no key: counts towards "waiting".
void note_idle_poll(Machine& m);
void note_busy(Machine& m);
