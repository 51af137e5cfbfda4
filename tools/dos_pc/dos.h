// DOS (int 20h and 21h) as 1.10, 2.10 or 3.30 gives it: the functions the
// program uses, with DOS's registers, carry flag and error codes, on the
// drives of drive.h.
//
// - Ctrl-C: DOS looks for one in the keyboard buffer at the console
//   functions 01h-0Ch but 06h and 07h, and with BREAK ON at every other
//   function too; it echoes "^C" and calls the program's int 23h
//   (guest_calls.h).
// - A call that reaches a drive may meet a critical error there, which DOS
//   gives to the program's int 24h routine, and goes on as the routine
//   answers.
// - Standard input and output may be files (COMMAND.COM's "<" and ">"):
//   the console functions, 3Fh and 40h then read and write them, and IOCTL
//   4400h tells them from the console.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk/test_file_name.h"

struct Machine;
struct Registers;

enum class DosVersion { v1_10, v2_10, v3_30 };

inline constexpr const char* TEST_FILE = TEST_FILE_NAME;
// The files of the redirections, on drive C.
inline constexpr const char* INPUT_FILE = "KEYS.TXT";
inline constexpr const char* OUTPUT_FILE = "OUT.TXT";

// A handle's access, as 3Dh's AL bits 0-2 give it; a create's is READ_WRITE.
inline constexpr uint8_t READ_ONLY = 0, WRITE_ONLY = 1, READ_WRITE = 2;

struct OpenFile {
    bool open = true;
    std::string name; // empty: the console (or AUX and PRN, handles 3 and 4)
    uint32_t position = 0;
    char drive = 'C';
    bool written = false;
    uint8_t access = READ_WRITE;
};

struct DosState {
    int pending_scan = -1; // the second code of a special key that DOS gave as 0
    bool verify = false;
    bool break_checking = false;
    std::vector<OpenFile> handles;      // index = handle
    std::string console_out, error_out; // what handles 1 and 2 wrote
    bool test_file_seen = false;
    uint32_t test_file_writes = 0;
    std::map<uint8_t, uint32_t> dos_calls;
    uint64_t dos_call_count = 0;
    uint64_t dos_calls_at_last_event = 0;
};

// DOS's environment in its segment and the handles 0 to 4, 0 and 1 on the
// files of the configuration's redirections.
void dos_init(Machine& m);

void dos_service(Machine& m, Registers& r);
// The name of an int 21h function, by AH; nullptr for one it does not serve.
const char* dos_function(uint8_t ah);
// int 20h: the end of a program, DOS 1.x's way; its name, whatever AH.
void dos_terminate(Machine& m, Registers& r);
const char* dos_terminate_function(uint8_t ah);

// Whether the version's critical-error routine may answer Fail (DOS 3.0
// and later).
inline bool dos_offers_fail(DosVersion dos) {
    return dos == DosVersion::v3_30;
}
