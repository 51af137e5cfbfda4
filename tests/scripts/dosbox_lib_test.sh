#!/usr/bin/env bash
# tools/dosbox/dosbox_lib.sh's emu_running, which every wait for the
# emulator's end asks: true while the emulator's recorded process runs, and
# false once it has ended or when none was recorded (an emulator stopped, or
# never started), so that no wait outlives its emulator.
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
# No emulator is started here, so no DOS tools are needed.
DOS_TOOLS=/nonexistent
. "$SOURCE_DIR/tools/dosbox/dosbox_lib.sh"
EMU=$DOS_WORK/pc
mkdir -p "$EMU"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

emu_running && fail "no emulator recorded, but emu_running says it runs"
sleep 60 &
echo $! >"$EMU/dosbox.pid"
emu_running || fail "the recorded emulator runs, but emu_running says not"
kill $! && wait $! 2>/dev/null
emu_running && fail "the recorded emulator has ended, but emu_running says it runs"
emu_stop
emu_running && fail "after emu_stop, emu_running says the emulator runs"

[ $failures = 0 ] || exit 1
echo "1 passed, 0 failed"
