#!/usr/bin/env bash
# The DOS executable in an emulated PC (DOSBox), with drive C on a scratch
# folder and keys typed into the emulator's window:
#
#   quit      Q at the first page: exit 1, the banner in its bands and the
#             hint (the window reading checked against the text page as well)
#   cpu       a CPU-only pass with a name, at a speed that puts the index
#             inside the chart: the prompts and the report against the unit
#             tests' golden screens, the row ranked where its index puts it,
#             in the highlight colour; N ends with 0
#   disk      a disk pass on C: the running screen, the test file there
#             during the run and gone after, the report with all three
#             figures; N ends with 0
#   break     Ctrl-C during the disk tests: exit 1, no test file
#   drives    a drive that does not exist (0 KB), any key to ask again, then
#             drive C mounted with one megabyte free: both shortage messages
#   mono      a Hercules card: mode 7 and the monochrome attributes in the
#             report and after the exit
#   floppy    the program started from the floppy image of the build
#             (IMGMOUNT as drive A): the first page, Q, exit 1
#   lowmem    a disk pass with less than 64 KB left to the program (LOADFIX
#             takes the rest): "No memory for disk buffer", exit 1, no test
#             file, and DOS runs the next program (the screen dump) unharmed
#
# The cases run side by side, each in its own emulator on its own X server,
# and each within its own time limit; a hang fails the case. DOS_CASES, a
# list of case names, runs those alone; QUORVALEN_DOS_EXE names another DOS
# executable to run (by default the one that the DOS build in DOS_BUILD_DIR
# records, build-dos/ unless the host build names another, brought up to
# date first).
set -u
export LC_ALL=C.UTF-8 # the screens are read as UTF-8 text, counted in characters
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
# Drive C lies under the build folder, on a real disk.
[ -d "$BUILD_DIR" ] && export TMPDIR="$BUILD_DIR"

# run-tests.sh builds it before the tests; this only brings the DOS build
# that the tests run up to date, with the compiler it was set up for.
dos_build=${DOS_BUILD_DIR:-$SOURCE_DIR/build-dos}
dos_clang=$(sed -n 's/^QUORVALEN_DOS_CLANG:STRING=//p' "$dos_build/CMakeCache.txt" 2>/dev/null)
if [ -z "${QUORVALEN_DOS_EXE:-}" ] &&
    ! "$SOURCE_DIR/scripts/build-dos.sh" --build-dir "$dos_build" ${dos_clang:+--clang "$dos_clang"} >/dev/null; then
    echo "FAIL: the DOS executable did not build"
    exit 1
fi
DOS_EXE=${QUORVALEN_DOS_EXE:-$("$SOURCE_DIR/scripts/built-path.sh" "$dos_build" dos_exe)}
FLOPPY_IMAGE="$(dirname "$DOS_EXE")/quorvalen-360k.img"
DOS_TOOLS="$BUILD_DIR/dos-tools"
GOLDEN_PRINT=$("$SOURCE_DIR/scripts/built-path.sh" "$BUILD_DIR" golden_print)
. "$SOURCE_DIR/tools/dosbox/dosbox_lib.sh"
. "$SOURCE_DIR/tools/dosbox/program_lib.sh"

FRAME_TOP="                                 Percent Complete"
DISK_SCALE="       0               25              50              75               100"
DISK_BAR='~^ {7}\[[█_]{65}\] *$' # the bar as it fills
# The reference machines: name and CPU index as the report shows them.
REFERENCES=("IBM PC AT Model 99  (6/1)|1.0" "IBM PC AT Model 339  (8/1)|1.4"
    "IBM PS/2 60-041 (10/0)|1.7" "IBM PS/2 80-071 (16/1)|3.2" "Compaq 386 (16/0)|3.5")
# Speeds (cycles a millisecond): fast for the cases that only walk the
# screens (a CPU index near 40); one that puts the index inside the chart's
# range (about 2; the reference PC AT's 1.0 comes at about 700); and one
# in between for the break, at which the disk tests last about 9 s, long
# enough to be interrupted.
FAST="fixed 20000"
IN_CHART="fixed 1400"
MEDIUM="fixed 3000"
CASE_LIMIT=240

failures=0
fail() { echo "FAIL: $*"; }
pass() { echo "ok: $*"; }

# check WHAT COMMAND...: pass or fail as COMMAND does (its output shown).
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# --- Setting up -------------------------------------------------------------

prepare() {
    dos_install_missing || { echo "FAIL: the emulator or the DOS build tools cannot be installed"; exit 1; }
    "$SOURCE_DIR/tools/dosbox/build-tools.sh" "$DOS_TOOLS" || exit 1
    [ -x "$GOLDEN_PRINT" ] || { echo "FAIL: no golden_print in $BUILD_DIR"; exit 1; }
}

# start NAME MACHINE CYCLES MOUNT_OPTIONS: program_start, failing the case
# when the emulated PC does not come up.
start() {
    program_start "$@" && return 0
    fail "$1: the emulated PC did not start"
    return 1
}

# --- Steps that several cases share ----------------------------------------

# cursor_at WHAT ROW COL: the blinking cursor shows in that cell.
cursor_at() {
    local seen
    seen=$(emu_cursor)
    [ "$seen" = "$2 $3" ] && pass "$1: cursor at $2,$3" || fail "$1: cursor at '$seen', want $2,$3"
}

# ends_with WHAT CODE [GOLDEN_OPTION]: the program ends by itself with CODE,
# and the text page after it holds the banner and the hint.
ends_with() {
    local what=$1 code=$2
    shift 2
    if ! emu_end 60; then
        fail "$what: the emulator did not end"
        return
    fi
    [ "$(emu_exit_code)" = "$code" ] && pass "$what: exit code $code" ||
        fail "$what: exit code $(emu_exit_code), want $code"
    check "$what: banner, bands and hint in the text page" emu_compare_dump "$@" exit
    local info
    info=$(emu_dump_info)
    [ "${info#* }" = "13 0" ] && pass "$what: cursor below the hint" ||
        fail "$what: mode, cursor row and column after the exit: $info"
}

no_test_file() {
    [ -e "$EMU/c/$TEST_FILE" ] && fail "$1: the test file is left" || pass "$1: no test file"
}

# --- Reading the report -------------------------------------------------------

# bar FULL HALF: the machine's bar with the stand-ins of the golden screens.
bar() {
    local cells=">" i
    for ((i = 0; i < $1 && ${#cells} < 27; i++)); do cells+="#"; done
    [ "$2" = 1 ] && [ ${#cells} -lt 27 ] && cells+="|"
    [ ${#cells} -lt 27 ] && cells+="<"
    while [ ${#cells} -lt 27 ]; do cells+="="; done
    printf '%s' "$cells"
}

# The bar that a shown index draws: its tenths, half of them full blocks, a
# half block for an odd count; "Inf" fills the bar.
bar_for() {
    local shown=$1 tenths
    if [ "$shown" = Inf ]; then
        bar 26 0
        return
    fi
    tenths=$((10#${shown/./}))
    bar $((tenths / 2)) $((tenths % 2))
}

# machine_row NAME CPU [SEQUENTIAL RANDOM]: the row the report must print for
# the figures it shows.
machine_row() {
    printf '%26.26s%6s  %s' "$1" "$2" "$(bar_for "$2")"
    [ $# -lt 4 ] || printf '%7s%8s' "$3" "$4"
}

as_number() { [ "$1" = Inf ] && echo 1e308 || echo "$1"; }

# ranked WHAT POSITION CPU: the reference machines above the machine under
# test show an index no higher than its own, those below none lower.
ranked() {
    local what=$1 at=$2 cpu j fields ok=1
    cpu=$(as_number "$3")
    for j in 0 1 2 3 4; do
        IFS='|' read -r -a fields <<<"${REFERENCES[$j]}"
        if [ $j -lt "$at" ]; then
            awk -v a="${fields[1]}" -v b="$cpu" 'BEGIN { exit !(a <= b) }' || ok=0
        else
            awk -v a="${fields[1]}" -v b="$cpu" 'BEGIN { exit !(a >= b) }' || ok=0
        fi
    done
    [ $ok = 1 ] && pass "$what: ranked in position $at for an index of $3" ||
        fail "$what: position $at for an index of $3"
}

# report_checks WHAT NAME LAYOUT [GOLDEN_OPTION]: the report at the run-again
# question (LAYOUT cpu or disk) against the golden screen for the figures it
# shows; the figures are left in FIGURES (cpu, sequential, random).
report_checks() {
    local what=$1 name=$2 layout=$3 first=13 question=20 at cpu
    shift 3
    [ "$layout" = disk ] && first=14 question=21
    at=$(report_position "$name" $first)
    if [ -z "$at" ]; then
        fail "$what: no row for '$name' in the report"
        cat "$EMU/screen.txt"
        return
    fi
    read -r -a FIGURES <<<"$(report_figures $((first + at)))"
    cpu=${FIGURES[0]}
    echo "$what: report row: $(emu_row $((first + at)))"
    ranked "$what" "$at" "$cpu"
    local row
    if [ "$layout" = disk ]; then
        row=$(machine_row "$name" "$cpu" "${FIGURES[1]}" "${FIGURES[2]}")
    else
        row=$(machine_row "$name" "$cpu")
    fi
    check "$what: the report against its golden screen" \
        emu_compare "$@" "$layout-report" "$at" "$row"
    cursor_at "$what: run-again question" $question 51
}

finite_positive() { [ "$1" != Inf ] && awk -v v="$1" 'BEGIN { exit !(v > 0) }'; }
positive() { [ "$1" = Inf ] || awk -v v="$1" 'BEGIN { exit !(v > 0) }'; }

# --- The cases ----------------------------------------------------------------

case_quit() {
    EMU_HOLD=1 start quit svga_s3 "$FAST" "" || return
    emu_wait 30 "$PAGE_PROMPT" || { fail "quit: no first page"; return; }
    emu_key q
    check "quit: the window reads as the text page holds it" emu_window_matches_dump
    ends_with quit 1
}

case_cpu() {
    local name="Emulated AT 1400"
    start cpu svga_s3 "$IN_CHART" "" || return
    to_drive_question "$name" || { fail "cpu: no drive question"; return; }
    check "cpu: drive question" emu_compare drive-question
    cursor_at "cpu: drive question" 14 46
    emu_key Return
    emu_wait 30 "$CPU_ONLY_PROMPT" || { fail "cpu: no confirmation"; return; }
    check "cpu: confirmation" emu_compare cpu-confirmation
    cursor_at "cpu: confirmation" 16 45
    emu_key y
    emu_wait 200 "$RUN_AGAIN_PROMPT" || { fail "cpu: no report"; return; }
    report_checks cpu "$name" cpu
    finite_positive "${FIGURES[0]}" && pass "cpu: a finite index, ${FIGURES[0]}" ||
        fail "cpu: index ${FIGURES[0]}"
    emu_key n
    ends_with cpu 0
}

# disk_pass_started WHAT NAME: from the start to the Y of the disk
# confirmation, with a watch on drive C for the test file.
disk_pass_started() {
    to_drive_question "$2" || { fail "$1: no drive question"; return 1; }
    emu_key c
    emu_wait 30 "$(disk_prompt C)" || { fail "$1: no confirmation"; return 1; }
    check "$1: confirmation" emu_compare disk-confirmation C
    cursor_at "$1: confirmation" 16 51
    watch_test_file
    emu_key y
}

# test_file_seen WHAT: waits until the watch has seen the test file.
test_file_seen() {
    wait_until 120 eval '[ -e "$EMU/file.seen" ] || ! emu_running'
    if [ ! -e "$EMU/file.seen" ]; then
        fail "$1: the test file never appeared; the program ended with $(emu_exit_code):"
        emu_dump_text
        return 1
    fi
    pass "$1: the test file is there during the run"
}

case_disk() {
    start disk svga_s3 "$FAST" "" || return
    disk_pass_started disk "Disk Box" || return
    emu_wait 60 --moving "$FRAME_TOP" "$DISK_SCALE" "$DISK_BAR" &&
        pass "disk: the running screen's frame" || fail "disk: no running screen"
    test_file_seen disk || return
    emu_wait 120 "$RUN_AGAIN_PROMPT" || { fail "disk: no report"; return; }
    no_test_file "disk: after the run"
    report_checks disk "Disk Box" disk
    for f in "${FIGURES[@]}"; do
        positive "$f" && pass "disk: figure $f" || fail "disk: figure $f"
    done
    emu_key n
    ends_with disk 0
}

case_break() {
    start break svga_s3 "$MEDIUM" "" || return
    disk_pass_started break "Break Box" || return
    test_file_seen break || return
    emu_key ctrl+c
    ends_with break 1
    no_test_file break
}

case_drives() {
    start drives svga_s3 "$FAST" "-freesize 1" || return
    to_drive_question "" || { fail "drives: no drive question"; return; }
    emu_key d
    emu_wait 30 "drive D has only" || { fail "drives: no shortage message for D"; return; }
    check "drives: D does not exist: 0 KB" emu_compare shortage D 0
    cursor_at "drives: shortage message" 17 58
    emu_key x
    if emu_wait 30 "$DRIVE_PROMPT" "!has only"; then
        check "drives: asked again" emu_compare drive-question
    else
        fail "drives: not asked again"
    fi
    emu_key c
    # mount -freesize 1 gives drive C 1016 KB free in this emulator.
    emu_wait 30 "drive C has only" || { fail "drives: no shortage message for C"; return; }
    check "drives: C with one megabyte: 1016 KB" emu_compare shortage C 1016
    emu_key q
    ends_with drives 1
}

case_mono() {
    local name="Hercules Box"
    EMU_HOLD=1 start mono hercules "$FAST" "" || return
    to_drive_question "$name" || { fail "mono: no drive question"; return; }
    check "mono: drive question" emu_compare --mono drive-question
    emu_key Return
    emu_wait 30 "$CPU_ONLY_PROMPT" || { fail "mono: no confirmation"; return; }
    emu_key y
    emu_wait 60 "$RUN_AGAIN_PROMPT" || { fail "mono: no report"; return; }
    report_checks mono "$name" cpu --mono
    emu_key n
    check "mono: the window reads as the text page holds it" emu_window_matches_dump
    ends_with mono 0 --mono
    local info
    info=$(emu_dump_info)
    [ "${info%% *}" = 7 ] && pass "mono: mode 7" || fail "mono: mode ${info%% *}"
}

case_floppy() {
    emu_new floppy
    if ! emu_start svga_s3 "$FAST" "" "IMGMOUNT A \"$FLOPPY_IMAGE\" -t floppy" 'A:\QUORVALEN' ||
        ! emu_calibrate; then
        fail "floppy: the emulated PC did not start"
        return
    fi
    emu_wait 30 "$PAGE_PROMPT" || { fail "floppy: no first page"; return; }
    emu_key q
    ends_with floppy 1
}

case_lowmem() {
    emu_new lowmem
    cp "$DOS_EXE" "$EMU/c/QUORVALE.EXE"
    if ! emu_start svga_s3 "$FAST" "" "LOADFIX -570" QUORVALEN || ! emu_calibrate; then
        fail "lowmem: the emulated PC did not start"
        return
    fi
    disk_pass_started lowmem "Small Box" || return
    if ! emu_end 60; then
        fail "lowmem: the emulator did not end"
        return
    fi
    [ "$(emu_exit_code)" = 1 ] && pass "lowmem: exit code 1" ||
        fail "lowmem: exit code $(emu_exit_code), want 1"
    emu_dump_text | grep -q "No memory for disk buffer. Aborting." &&
        pass "lowmem: the out-of-memory message, and the screen dump ran after it" ||
        { fail "lowmem: no out-of-memory message in the screen dump:"; emu_dump_text; }
    no_test_file lowmem
}

# --- Running them side by side ------------------------------------------------

read -r -a CASES <<<"${DOS_CASES:-quit cpu disk break drives mono floppy lowmem}"

run_cases() {
    local name pids=() start_time=$SECONDS left
    for name in "${CASES[@]}"; do
        (
            "case_$name"
            echo "$((SECONDS - start_time)) s"
            EMU="$DOS_WORK/$name" emu_stop
        ) >"$DOS_WORK/$name.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!CASES[@]}"; do
        left=$((CASE_LIMIT - (SECONDS - start_time)))
        if ! wait_until $((left > 0 ? left : 1)) eval "! kill -0 ${pids[$i]} 2>/dev/null"; then
            kill "${pids[$i]}" 2>/dev/null
            echo "FAIL: ${CASES[$i]}: did not end within $CASE_LIMIT s" >>"$DOS_WORK/${CASES[$i]}.log"
        fi
        wait "${pids[$i]}" 2>/dev/null
        echo "=== ${CASES[$i]}"
        cat "$DOS_WORK/${CASES[$i]}.log"
        grep -q "^FAIL" "$DOS_WORK/${CASES[$i]}.log" && failures=$((failures + 1))
    done
    echo "$((SECONDS - start_time)) s for all cases"
}

prepare
run_cases
[ $failures = 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all emulator checks passed"
