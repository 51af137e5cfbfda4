// Ctrl-C handling: a break never stops the program directly. It only marks
// a termination as pending; every long-running loop polls check_termination
// and winds down.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> termination_pending;
extern uint8_t termination_notice_shown;

void install_break_handler();
int on_break(int signal_number);
int check_termination();
// No termination pending and no notice shown: the state a fresh run starts
// from, for a process that runs the program more than once (the tests).
void reset_break_handling();
