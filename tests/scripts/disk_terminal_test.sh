#!/usr/bin/env bash
# Disk passes in a real 80x25 terminal on drive C, a folder on a real disk
# (under the build folder) as the program's current folder: the disk layout of
# the report, Ctrl-C during the disk tests, something other than a plain file
# at the test file's name, and a file-size limit that stops the writes. No way
# out may leave the test file behind.
set -u
unset LC_ALL LC_CTYPE
export LANG=C.UTF-8
[ -n "${BUILD_DIR:-}" ] && [ -d "$BUILD_DIR" ] && export TMPDIR="$BUILD_DIR"
. "$(dirname "$0")/tmux_lib.sh"

TEST_FILE='$DEMO$$$.$$$'
DRIVE="$WORK/drive-c"
PROGRAM_DIR="$DRIVE"
RUN_AGAIN="Would you like to run the benchmark again? (Y,N,Q):"
HINT="                      Use \`\`cls'' to clear the screen."
NOTICE=" Termination recognized. Please wait."
FRAME_TOP="                                 Percent Complete"
FRAME_SCALE="       0               25              50              75               100"
# The reference rows of the disk layout, as the report prints them.
REFERENCE_ROWS=(
    " IBM PC AT Model 99  (6/1)   1.0   █████                         1.0     1.0"
    "IBM PC AT Model 339  (8/1)   1.4   ███████                       1.2     1.4"
    "    IBM PS/2 60-041 (10/0)   1.7   ████████▌                     2.0     1.7"
    "    IBM PS/2 80-071 (16/1)   3.2   ████████████████              3.5     2.6"
    "         Compaq 386 (16/0)   3.5   █████████████████▌            1.4     2.8"
)

spaces() { printf "%${1}s" ""; }
row() { capture | sed -n "$(($1 + 1))p"; }

# A fresh, empty drive folder for each run.
fresh_drive() {
    rm -rf "$DRIVE"
    mkdir "$DRIVE"
}

# disk_pass_started: from the start to the moment the "Y" of the disk
# confirmation is sent.
disk_pass_started() {
    answer_intro_and_name "Disk Rig" || return 1
    send_keys c
    wait_for "Run hard disk benchmarks using drive C? (Y, N, Q):" || return 1
    send_keys y
}

# wait_end SECONDS: waits until the program has ended or asks to run again.
wait_end() {
    local i
    for i in $(seq $(($1 * 20))); do
        [ -s "$WORK/exit.code" ] && return 0
        capture | grep -qF "$RUN_AGAIN" && return 0
        sleep 0.05
    done
    return 1
}

check_exit() {
    local got
    got=$(wait_exit 10)
    [ "$got" = "$2" ] && pass "$1: exit code $2" || fail "$1: exit code $got, want $2"
}

check_no_test_file() {
    [ -e "$DRIVE/$TEST_FILE" ] || [ -L "$DRIVE/$TEST_FILE" ] && fail "$1: test file left behind" ||
        pass "$1: no test file"
}

# --- A whole disk pass ------------------------------------------------------------
fresh_drive
start_program LANG=C.UTF-8
if disk_pass_started; then
    # One snapshot of the running screen, taken while the frame is up.
    for i in $(seq 500); do
        frame=$(capture)
        grep -qF "Percent Complete" <<<"$frame" && break
        grep -qF "$RUN_AGAIN" <<<"$frame" && break
        sleep 0.02
    done
    [ "$(sed -n 13p <<<"$frame")" = "$(spaces 22)Benchmark now running. Please wait..." ] &&
        pass "running notice" || fail "running notice: '$(sed -n 13p <<<"$frame")'"
    frame_rows=$(sed -n 15,17p <<<"$frame")
    [ "$(sed -n 1p <<<"$frame_rows")" = "$FRAME_TOP" ] &&
        [ "$(sed -n 2p <<<"$frame_rows")" = "$FRAME_SCALE" ] &&
        [[ "$(sed -n 3p <<<"$frame_rows")" =~ ^\ {7}\[[█_]{64}[_!]\]$ ]] &&
        pass "disk frame of 65 cells" || fail "disk frame: $frame_rows"
    if wait_end 60 && capture | grep -qF "$RUN_AGAIN"; then
        [ "$(row 12)" = "$(spaces 61)----Hard Disk----" ] && pass "first header line" ||
            fail "first header line: '$(row 12)'"
        [ "$(row 13)" = "$(spaces 20)System   CPU  0....1....2....3....4....5 Sequential Random" ] &&
            pass "second header line" || fail "second header line: '$(row 13)'"
        # Rows 14 to 19: the reference machines in their order, and the
        # machine under test among them.
        others=$(capture | sed -n 15,20p | grep -vF "Disk Rig")
        [ "$others" = "$(printf '%s\n' "${REFERENCE_ROWS[@]}")" ] && pass "reference rows" ||
            fail "reference rows: $others"
        mine=$(capture | sed -n 15,20p | grep -F "Disk Rig")
        # Name, the CPU index, the bar, the sequential and the random index;
        # an index is "Inf" after a test of 0 ms.
        number='(-?[0-9]+\.[0-9]|Inf)'
        if [[ "$mine" =~ ^\ {18}Disk\ Rig\ +$number\ \ ►[█▌◄═]+\ +$number\ +$number$ ]]; then
            pass "machine row with three figures: $mine"
            [ "${mine:61:7}" = "$(printf '%7s' "${BASH_REMATCH[2]}")" ] &&
                [ "${mine:68}" = "$(printf '%8s' "${BASH_REMATCH[3]}")" ] &&
                pass "disk figures in their columns" || fail "disk figures out of place: '$mine'"
        else
            fail "machine row: '$mine'"
        fi
        check_no_test_file "after the disk pass"
        # "y" runs again: the drive question on a blank text area, then a
        # CPU-only pass whose report keeps the name and drops the disk columns.
        send_keys y
        if wait_for "Type the hard disk drive letter"; then
            [ -z "$(capture | sed -n 16,25p | tr -d ' \n')" ] && [ -z "$(row 11)" ] &&
                pass "drive question again on a blank text area" ||
                fail "text area after y: $(capture | sed -n 12,25p)"
            send_keys Enter
            wait_for "Perform CPU benchmark tests only? (Y, N, Q):" && send_keys y
            if wait_for "$RUN_AGAIN" 30; then
                [ "$(row 12)" = "$(spaces 20)System   CPU  0....1....2....3....4....5" ] &&
                    ! capture | grep -qF "Hard Disk" && capture | grep -qE "^ {18}Disk Rig +(Inf|[0-9.]+)  ►" &&
                    pass "CPU-only report after the disk pass, same name" ||
                    fail "second report: $(capture | sed -n 12,21p)"
            else
                fail "no run-again question after the CPU-only pass"
            fi
        else
            fail "y did not lead to the drive question"
        fi
        send_keys n
        check_exit "N after two passes" 0
        [ -z "$(ls -A "$DRIVE")" ] && pass "drive folder left empty" ||
            fail "drive folder holds: $(ls -A "$DRIVE")"
    else
        fail "the disk pass did not reach the run-again question"
    fi
else
    fail "did not reach the disk confirmation"
fi

# --- Ctrl-C while the disk tests run ---------------------------------------------------
# The disk tests take well under a second on a fast disk, so the Ctrl-C may
# come too late; then the pass is run again.
interrupted=no
for attempt in 1 2 3 4 5; do
    fresh_drive
    start_program LANG=C.UTF-8
    disk_pass_started || break
    seen=no
    for i in $(seq 1000); do
        [ -e "$DRIVE/$TEST_FILE" ] && seen=yes && break
        [ -s "$WORK/exit.code" ] && break
        sleep 0.005
    done
    send_keys C-c
    if [ $seen = no ]; then
        echo "the test file was not seen (attempt $attempt); again"
        continue
    fi
    wait_end 20
    if capture | grep -qF "$RUN_AGAIN"; then
        echo "the disk tests ended before the Ctrl-C (attempt $attempt); again"
        send_keys q
        wait_exit 10 >/dev/null
        continue
    fi
    interrupted=yes
    break
done
if [ $interrupted = yes ]; then
    check_exit "Ctrl-C during the disk tests" 1
    check_no_test_file "Ctrl-C during the disk tests"
    # The terminal gets only the cells that change: words of a line come with
    # cursor moves between them.
    raw_output | sed -E $'s/\e\\[[0-9;]*H/ /g; s/\e\\[[0-9;?]*[A-Za-z]//g; s/  +/ /g' |
        grep -aqF "${NOTICE# }" && pass "termination notice shown" || fail "no termination notice"
    raw_output | grep -aqF -- "----Hard Disk----" && fail "a report after the Ctrl-C" ||
        pass "no report after the Ctrl-C"
    [ "$(row 12)" = "$HINT" ] && pass "hint after the Ctrl-C" || fail "row 12: '$(row 12)'"
else
    fail "no Ctrl-C reached the disk tests in five passes"
fi

# --- Something other than a plain file at the test file's name -------------------------
# Each is refused with the creation report and left as it was; nothing is
# created through it.
check_refused() {
    local what=$1 before=$2
    check_exit "$what" 1
    [[ "$(row 19)" =~ ^Kestobern\ \(d_create\):\ .+$ ]] && pass "$what: system error line" ||
        fail "$what: row 19 reads '$(row 19)'"
    [ "$(row 20)" = "Unable to create file \"C:$TEST_FILE\". Aborting." ] &&
        pass "$what: creation report" || fail "$what: row 20 reads '$(row 20)'"
    [ "$(stat -c '%F %s' "$DRIVE/$TEST_FILE" 2>&1)" = "$before" ] && pass "$what: left as it was" ||
        fail "$what: now $(stat -c '%F %s' "$DRIVE/$TEST_FILE" 2>&1), was $before"
}

for kind in link dangling fifo; do
    fresh_drive
    rm -f "$WORK/target"
    case $kind in
    link)
        printf 'keep this\n' >"$WORK/target"
        ln -s "$WORK/target" "$DRIVE/$TEST_FILE"
        ;;
    dangling) ln -s "$WORK/target" "$DRIVE/$TEST_FILE" ;;
    fifo) mkfifo "$DRIVE/$TEST_FILE" ;;
    esac
    before=$(stat -c '%F %s' "$DRIVE/$TEST_FILE")
    start_program LANG=C.UTF-8
    if disk_pass_started && wait_end 20; then
        check_refused "$kind at the name" "$before"
        case $kind in
        link) [ "$(cat "$WORK/target")" = "keep this" ] && pass "link target unchanged" ||
            fail "link target now: $(od -c "$WORK/target" | head -3)" ;;
        dangling) [ -e "$WORK/target" ] && fail "a file created through the link" ||
            pass "nothing created through the dangling link" ;;
        esac
    else
        fail "$kind at the name: the program did not end"
    fi
done

# --- A file-size limit stops the writes ----------------------------------------------
# The first disk test writes 63 sectors (32256 bytes) at a time from sector 0.
# With 1000 KB allowed the write at sector 1953 stores only part; with 63 KB
# (two whole transfers) the write at sector 126 stores nothing. Both count as a
# full disk.
for case in "1000 1953" "63 126"; do
    read -r limit sector <<<"$case"
    fresh_drive
    PROGRAM_FILE_LIMIT=$limit start_program LANG=C.UTF-8
    what="file-size limit of $limit KB"
    if disk_pass_started && wait_end 20; then
        check_exit "$what" 2
        [ "$(row 19)" = "Kestobern (dw): No space left on device" ] &&
            [ "$(row 21)" = " Error writing sector $sector (32256/-1). Aborting." ] &&
            pass "$what: write report" || fail "$what: rows 19 to 21: $(capture | sed -n 20,22p)"
        check_no_test_file "$what"
    else
        fail "$what: the program did not end"
    fi
done

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all disk terminal checks passed"
