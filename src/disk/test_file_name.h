// The name of the file that the disk tests write and read, in the current
// folder of the chosen drive: written here once, for the program's
// test_file_path and for the drivers and tools that watch for the file
// (tools/dosbox/program_lib.sh and tools/web/browser.mjs read this line).
#pragma once

#define TEST_FILE_NAME "$DEMO$$$.$$$"
