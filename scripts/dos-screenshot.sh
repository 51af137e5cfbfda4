#!/usr/bin/env bash
# A screenshot of the report in DOSBox, for docs/dos.md:
#
#   scripts/dos-screenshot.sh [OUT.png]    # default: docs/dos-report.png
#
# One pass of the DOS executable at a fixed 1400 cycles a millisecond, where
# the CPU index comes out inside the chart's range, with drive C on a folder
# under build-dos/; the picture is the emulator's window at the run-again
# question, pixel for pixel.
set -u
export LC_ALL=C.UTF-8
# A file given is taken from the folder the script is run in.
OUT=$(realpath -m "${1:-$(dirname "$0")/../docs/dos-report.png}")
cd "$(dirname "$0")/.." || exit 1

CYCLES="fixed 1400"
NAME="DOSBox at 1400 cycles"

scripts/build-dos.sh >/dev/null || exit 1
DOS_EXE=$(scripts/built-path.sh build-dos dos_exe) || exit 1
DOS_TOOLS="$PWD/build-dos/tools"
tools/dosbox/build-tools.sh "$DOS_TOOLS" || exit 1
mkdir -p build-dos/drives "$(dirname "$OUT")"
export TMPDIR="$PWD/build-dos/drives"
. tools/dosbox/dosbox_lib.sh
. tools/dosbox/program_lib.sh
dos_install_missing || { echo "the emulator cannot be installed"; exit 1; }

program_start shot svga_s3 "$CYCLES" "" >/dev/null || { echo "the emulator did not start"; exit 1; }
to_drive_question "$NAME" >/dev/null || { echo "no drive question"; exit 1; }
emu_key Return
emu_wait 10 "$CPU_ONLY_PROMPT" >/dev/null || { echo "no confirmation"; exit 1; }
emu_key y
if ! emu_wait 200 "$RUN_AGAIN_PROMPT" >/dev/null; then
    echo "no report"
    cat "$EMU/screen.txt"
    exit 1
fi
emu_png "$OUT" || exit 1
sed -n 13,21p "$EMU/screen.txt"
echo "written: $OUT"
emu_key n
emu_end 30
