// The texts at which the program waits for the operator, and the notice of
// a pass that runs, as the screen shows them: written here once, printed by
// the program and waited for by the scripts and drivers that answer it
// (tools/prompts.sh and tools/web/browser.mjs read them from this file).
// Macros, so that the formats that print them join them into one literal
// with the spacing around them; each named ..._PROMPT or ..._NOTICE, with a
// plain text without escapes, on a line of its own: the form that the
// readers take (tests/scripts/prompt_texts_test.sh holds the file to it).
#pragma once

// The last line of every introduction page.
#define PAGE_PROMPT " ----- Q to quit program, S to skip the rest, any other key to continue -----"
// The name's question, below "Please enter the name of this system".
#define NAME_PROMPT "(26 characters maximum):"
// The last line of the drive question.
#define DRIVE_PROMPT "or type Q to quit this program:"
// After a drive with too little room for the test file.
#define SHORTAGE_PROMPT "Press Q to quit or any other key to select another drive:"
// The confirmations of a pass with the CPU tests only and of one with the
// disk tests on the drive that %c stands for.
#define CPU_ONLY_PROMPT "Perform CPU benchmark tests only? (Y, N, Q):"
#define DISK_PROMPT "Run hard disk benchmarks using drive %c? (Y, N, Q):"
// Above the percent-complete bar while the tests run.
#define RUNNING_NOTICE "Benchmark now running. Please wait..."
// Below the report.
#define RUN_AGAIN_PROMPT "Would you like to run the benchmark again? (Y,N,Q):"
