#!/usr/bin/env bash
# Figures of the DOS executable in DOSBox: its size, and at fixed `cycles`
# settings the three indices and the CPU tests' time, as a Markdown table.
#
#   scripts/dos-figures.sh [CYCLES...]    # default: 700 1000 3000 20000
#
# At 700 cycles a millisecond (run-dos.sh's REFERENCE_CYCLES), where an
# emulated PC takes about as long over the CPU tests as the reference PC AT
# (the table's last row, from the program's reference times), the pass runs
# the CPU tests only (about 100 s); at the other settings it is a disk pass
# on drive C, a folder under build-dos/. The settings run side by side, each
# in its own emulator. The CPU tests' time is taken on this machine's clock,
# to a quarter of a second or so: from the running screen to the test file's
# appearance (the start of the disk tests), or to the report in a CPU-only
# pass. DOSBox's clock keeps pace with this one as long as the machine can
# run the emulator at the set speed.
set -u
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.." || exit 1

REFERENCE_CYCLES=$(sed -n 's/^REFERENCE_CYCLES=\([0-9]*\)$/\1/p' run-dos.sh)
[ -n "$REFERENCE_CYCLES" ] || { echo "dos-figures.sh: no REFERENCE_CYCLES in run-dos.sh" >&2; exit 1; }
# The CPU tests' reference times, in seconds all together.
REFERENCE_SECONDS=$(sed -n 's/^inline constexpr double [A-Z]*_REFERENCE_MS = \([0-9.]*\);$/\1/p' \
    src/cpu/cpu_benchmark.h | awk '{ ms += $1; n++ } END { if (n == 3) printf "%.1f", ms / 1000 }')
[ -n "$REFERENCE_SECONDS" ] || { echo "dos-figures.sh: no three reference times in src/cpu/cpu_benchmark.h" >&2; exit 1; }
SETTINGS=("$@")
[ ${#SETTINGS[@]} -gt 0 ] || SETTINGS=("$REFERENCE_CYCLES" 1000 3000 20000)
CPU_ONLY_BELOW=1000 # settings below this run the CPU tests only
NAME="Emulated PC"
PASS_LIMIT=400 # seconds for one pass, the slowest included

scripts/build-dos.sh >/dev/null || exit 1
DOS_EXE=$(scripts/built-path.sh build-dos dos_exe) || exit 1
DOS_TOOLS="$PWD/build-dos/tools"
tools/dosbox/build-tools.sh "$DOS_TOOLS" || exit 1
mkdir -p build-dos/drives
export TMPDIR="$PWD/build-dos/drives" # drive C on a real disk
export EMU_LIMIT=$((PASS_LIMIT + 60))
. tools/dosbox/dosbox_lib.sh
. tools/dosbox/program_lib.sh
dos_install_missing || { echo "the emulator cannot be installed"; exit 1; }

now() { date +%s.%N; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# confirm_pass DISK: the drive question answered (C or Enter) and confirmed.
confirm_pass() {
    if [ "$1" = 1 ]; then
        emu_key c
        emu_wait 10 "$(disk_prompt C)" >/dev/null || return 1
        watch_test_file
    else
        emu_key Return
        emu_wait 10 "$CPU_ONLY_PROMPT" >/dev/null || return 1
    fi
    emu_key y
}

# cpu_tests_end DISK: waits for the end of the CPU tests: the test file in a
# disk pass, the report in a CPU-only one.
cpu_tests_end() {
    if [ "$1" = 1 ]; then
        wait_until "$PASS_LIMIT" eval '[ -e "$EMU/file.seen" ] || ! emu_running'
        [ -e "$EMU/file.seen" ]
    else
        emu_wait "$PASS_LIMIT" --moving "$RUN_AGAIN_PROMPT" >/dev/null
    fi
}

# measure CYCLES: one pass; prints "CYCLES|CPU|SEQUENTIAL|RANDOM|SECONDS",
# or "CYCLES|the failure".
measure() {
    local cycles=$1 disk=0 start end first=13 at figures
    [ "$cycles" -ge $CPU_ONLY_BELOW ] && disk=1 first=14
    program_start "c$cycles" svga_s3 "fixed $cycles" "" >/dev/null || {
        echo "$cycles|the emulator did not start"
        return
    }
    to_drive_question "$NAME" >/dev/null && confirm_pass $disk ||
        { echo "$cycles|no pass"; return; }
    emu_wait 30 --moving "$RUNNING_NOTICE" >/dev/null || { echo "$cycles|no running screen"; return; }
    start=$(now)
    cpu_tests_end $disk || { echo "$cycles|the CPU tests did not end"; return; }
    end=$(now)
    if ! emu_wait "$PASS_LIMIT" "$RUN_AGAIN_PROMPT" >/dev/null; then
        emu_end 10
        echo "$cycles|no report: $(emu_dump_text | grep -m1 -o '[A-Z][^█]*Aborting\.')"
        return
    fi
    at=$(report_position "$NAME" $first)
    read -r -a figures <<<"$(report_figures $((first + at)))"
    [ $disk = 1 ] || figures[1]="-" figures[2]="-"
    echo "$cycles|${figures[0]}|${figures[1]}|${figures[2]}|$(seconds_between "$start" "$end")"
    emu_key n
    emu_end 30
}

for cycles in "${SETTINGS[@]}"; do
    (measure "$cycles" >"$DOS_WORK/$cycles.result") &
done
wait

echo "Figures of $(tools/build-label.sh), in $(dosbox --version 2>/dev/null | grep -om1 'DOSBox version [^ ,]*')"
echo
echo "QUORVALE.EXE: $(stat -c %s "$DOS_EXE") bytes"
echo
echo "| cycles | CPU index | Sequential | Random | CPU tests |"
echo "|---|---|---|---|---|"
failed=0
for cycles in "${SETTINGS[@]}"; do
    IFS='|' read -r -a r <"$DOS_WORK/$cycles.result"
    if [ ${#r[@]} = 5 ]; then
        echo "| fixed ${r[0]} | ${r[1]} | ${r[2]} | ${r[3]} | ${r[4]} s |"
    else
        echo "| fixed $cycles | ${r[1]:-no result} | | | |"
        failed=$((failed + 1))
    fi
done
echo "| (IBM PC AT Model 99) | 1.0 | 1.0 | 1.0 | $REFERENCE_SECONDS s |"
[ $failed = 0 ] || { echo "dos-figures.sh: $failed of the settings gave no figures" >&2; exit 1; }
