#!/usr/bin/env bash
# One signal at a time at each stage of a run of the real program in a real
# 80x25 terminal (tmux), drive C a folder on a real disk. Whatever comes, the
# program ends as the row says (with an exit code, or dead by that very
# signal), leaves no test file and gives the terminal back in the modes it
# found, with the cursor shown. A stop and a resume, or a burst of size
# changes, leave it running: it draws its screen again and is then finished
# with a key.
#
# The rows run in parallel, each in a tmux server and a work folder of its
# own: the script runs itself once per row.
set -u
unset LC_ALL LC_CTYPE
export LANG=C.UTF-8
[ -n "${BUILD_DIR:-}" ] && [ -d "$BUILD_DIR" ] && export TMPDIR="$BUILD_DIR"
ulimit -c 0 # the signals that dump core must not leave a core file in the drive folder
. "$(dirname "$0")/tmux_lib.sh"

# Stages: intro (a page waits), name (the name prompt waits, part of a name
# typed), drive (the drive question), confirm (the disk confirmation), cpu
# (the CPU tests of a disk pass, before the test file exists), disk (the disk
# tests, the test file present), again (the run-again question after a
# CPU-only pass).
# Signals: INT, INT2 (two at once), TSTP (stop, then resume: SIGCONT), WINCH
# (a burst of twenty), any other by its name.
# Then: what is typed after the signal: - (nothing), Enter, finish (the key
# that ends the question at hand; after the tests, n at the run-again
# question).
# Status: the exit code, or "killed" for death by the signal itself.
MATRIX="
intro   INT     -       2
intro   INT2    -       2
intro   TERM    -       killed
intro   HUP     -       killed
intro   QUIT    -       killed
intro   USR1    -       killed
intro   TSTP    finish  1
intro   WINCH   finish  1
name    INT     Enter   1
name    INT2    Enter   1
name    TERM    -       killed
name    HUP     -       killed
name    QUIT    -       killed
name    USR1    -       killed
name    TSTP    finish  1
name    WINCH   finish  1
drive   INT     -       2
drive   INT2    -       2
drive   TERM    -       killed
drive   HUP     -       killed
drive   QUIT    -       killed
drive   USR1    -       killed
drive   TSTP    finish  1
drive   WINCH   finish  1
confirm INT     -       2
confirm INT2    -       2
confirm TERM    -       killed
confirm HUP     -       killed
confirm QUIT    -       killed
confirm USR1    -       killed
confirm TSTP    finish  1
confirm WINCH   finish  1
cpu     INT     -       1
cpu     INT2    -       1
cpu     TERM    -       killed
cpu     HUP     -       killed
cpu     QUIT    -       killed
cpu     USR1    -       killed
cpu     TSTP    finish  0
cpu     WINCH   finish  0
disk    INT     -       1
disk    INT2    -       1
disk    TERM    -       killed
disk    HUP     -       killed
disk    QUIT    -       killed
disk    USR1    -       killed
disk    TSTP    finish  0
disk    WINCH   finish  0
disk    USR2    -       killed
disk    ALRM    -       killed
disk    VTALRM  -       killed
disk    PROF    -       killed
disk    XCPU    -       killed
disk    PWR     -       killed
disk    SYS     -       killed
disk    TRAP    -       killed
disk    SEGV    -       killed
disk    BUS     -       killed
disk    FPE     -       killed
disk    ILL     -       killed
disk    ABRT    -       killed
disk    PIPE    finish  0
disk    XFSZ    finish  0
again   INT     -       2
again   INT2    -       2
again   TERM    -       killed
again   HUP     -       killed
again   QUIT    -       killed
again   USR1    -       killed
again   TSTP    finish  0
again   WINCH   finish  0
"
# Rows at once: most of a row is waiting, but the disk rows write to the disk.
PARALLEL=$(nproc)
[ "$PARALLEL" -gt 8 ] && PARALLEL=8
[ "$PARALLEL" -lt 2 ] && PARALLEL=2

TEST_FILE='$DEMO$$$.$$$'
PAGE_PROMPT="S to skip the rest"
NAME_PROMPT="(26 characters maximum):"
DRIVE_QUESTION="Type the hard disk drive letter"
DISK_QUESTION="Run hard disk benchmarks using drive C? (Y, N, Q):"
CPU_QUESTION="Perform CPU benchmark tests only? (Y, N, Q):"
RUN_AGAIN="Would you like to run the benchmark again? (Y,N,Q):"
BANNER_RULE=$(printf '─%.0s' $(seq 63)) # row 5 of the banner, shown only by a full redraw
FAKETIME_LIB=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
# A clock at a hundredth of the real rate: every test waits for a step of the
# clock before it starts, so each lasts about a second and the stages of the
# tests can be hit from outside.
SLOW_CLOCK=("LD_PRELOAD=$FAKETIME_LIB" "FAKETIME=@2000-01-01 00:00:00 x0.01"
    FAKETIME_DONT_FAKE_MONOTONIC=1)

DRIVE="$WORK/drive-c"
PROGRAM_DIR="$DRIVE"

# ---- Reaching a stage ---------------------------------------------------------------

reach_intro() { wait_for "$PAGE_PROMPT"; }
reach_name() {
    reach_intro || return 1
    send_keys S
    wait_for "$NAME_PROMPT" || return 1
    send_keys -l "Sig Rig"
}
reach_drive() {
    reach_name || return 1
    send_keys Enter
    wait_for "$DRIVE_QUESTION"
}
reach_confirm() {
    reach_drive || return 1
    send_keys c
    wait_for "$DISK_QUESTION"
}
reach_cpu() {
    reach_confirm || return 1
    send_keys y
    wait_for "Percent Complete" 20 || return 1
    if [ -e "$DRIVE/$TEST_FILE" ]; then
        echo "the disk tests had begun"
        return 1
    fi
}
reach_disk() {
    reach_cpu || return 1
    local i
    for i in $(seq 1500); do
        [ -e "$DRIVE/$TEST_FILE" ] && return 0
        [ -s "$WORK/exit.code" ] && break
        sleep 0.02
    done
    echo "the test file never appeared"
    return 1
}
reach_again() {
    reach_drive || return 1
    send_keys Enter
    wait_for "$CPU_QUESTION" || return 1
    send_keys y
    wait_for "$RUN_AGAIN" 20
}

# The text that the stage shows while it waits; none for the tests, whose
# screen moves on.
stage_text() {
    case $1 in
    intro) echo "$PAGE_PROMPT" ;;
    name) echo "$NAME_PROMPT" ;;
    drive) echo "$DRIVE_QUESTION" ;;
    confirm) echo "$DISK_QUESTION" ;;
    again) echo "$RUN_AGAIN" ;;
    *) echo "" ;;
    esac
}

# The key that ends the question at hand: Q, or after the tests N; the name
# takes Enter, then the drive question Q.
finish() {
    case $1 in
    intro | drive | confirm) send_keys q ;;
    name) send_keys Enter && wait_for "$DRIVE_QUESTION" && send_keys q ;;
    cpu | disk) wait_for "$RUN_AGAIN" 60 && send_keys n ;;
    again) send_keys n ;;
    esac
}

# ---- One row ------------------------------------------------------------------------

# screen_back LABEL STAGE: after the pane was wiped, the program has drawn its
# whole screen again: the banner, and the stage's own text.
screen_back() {
    local text
    text=$(stage_text "$2")
    if wait_for "$BANNER_RULE" 10 >/dev/null && { [ -z "$text" ] || wait_for "$text" 5 >/dev/null; }; then
        pass "$1: screen drawn again"
    else
        fail "$1: screen not drawn again: $(capture)"
    fi
}

# send_signal LABEL STAGE SIGNAL
send_signal() {
    local pid
    pid=$(program_pid)
    case $3 in
    INT2) kill -INT "$pid" && kill -INT "$pid" ;;
    WINCH)
        wipe_pane
        local i
        for i in $(seq 20); do kill -WINCH "$pid"; done
        screen_back "$1" "$2"
        ;;
    TSTP)
        kill -TSTP "$pid"
        if wait_stopped; then
            modes_while_stopped_restored && pass "$1: terminal modes restored while stopped" ||
                fail "$1: terminal modes differ while stopped"
            wipe_pane
            resume_program
            screen_back "$1" "$2"
        else
            fail "$1: the program did not stop"
        fi
        ;;
    *) kill -"$3" "$pid" ;;
    esac
}

# The exit status that a row expects: the code, or 128 and the signal's number
# as the shell reports a death by a signal.
wanted_status() {
    if [ "$2" = killed ]; then
        echo $((128 + $(kill -l "$1")))
    else
        echo "$2"
    fi
}

run_row() {
    local stage=$1 signal=$2 then=$3 status=$4 label="$1 $2" settings=(LANG=C.UTF-8)
    case $stage in
    cpu | disk)
        if [ -z "$FAKETIME_LIB" ]; then
            echo "skip: $label: libfaketime is not installed (Debian package faketime)"
            return 0
        fi
        settings+=("${SLOW_CLOCK[@]}")
        ;;
    esac
    mkdir -p "$DRIVE"
    start_program "${settings[@]}" || return 0
    if ! "reach_$stage"; then
        fail "$label: did not reach the stage"
        return 0
    fi
    send_signal "$label" "$stage" "$signal"
    case $then in
    Enter) send_keys Enter ;;
    finish) finish "$stage" ;;
    esac
    local got want
    got=$(wait_exit 30)
    want=$(wanted_status "${signal/#INT2/INT}" "$status")
    [ "$got" = "$want" ] && pass "$label: exit status $want" || fail "$label: exit status $got, want $want"
    [ -e "$DRIVE/$TEST_FILE" ] && fail "$label: test file left behind" || pass "$label: no test file"
    modes_restored && pass "$label: terminal modes restored" || fail "$label: terminal modes differ"
    [ "$(pane_format '#{cursor_flag}')" = 1 ] && pass "$label: cursor shown" ||
        fail "$label: cursor left hidden"
}

if [ "${1:-}" = --row ]; then
    read -r stage signal then status <<<"$2"
    run_row "$stage" "$signal" "$then" "$status"
    exit $((failures > 0))
fi

# ---- All rows -----------------------------------------------------------------------

rows=()
while read -r line; do [ -n "$line" ] && rows+=("$line"); done <<<"$MATRIX"
started=$SECONDS
running=0
for i in "${!rows[@]}"; do
    {
        bash "$0" --row "${rows[$i]}"
        echo $? >"$WORK/rc.$i"
    } >"$WORK/row.$i" 2>&1 &
    running=$((running + 1))
    if [ $running -ge $PARALLEL ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed_rows=()
for i in "${!rows[@]}"; do
    cat "$WORK/row.$i"
    [ "$(cat "$WORK/rc.$i" 2>/dev/null)" = 0 ] || failed_rows+=("${rows[$i]}")
done
echo "${#rows[@]} rows in $((SECONDS - started)) s"
if [ ${#failed_rows[@]} -gt 0 ]; then
    printf 'failed row: %s\n' "${failed_rows[@]}"
    exit 1
fi
echo "all signal matrix rows passed"
