// One reset of everything a program run keeps in static storage, so that
// every test starts from the state a fresh run starts from, whatever the
// test before it left behind.
#pragma once

void reset_program_state();
