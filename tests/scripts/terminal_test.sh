#!/usr/bin/env bash
# Runs the real program in a real terminal (tmux, 80x25) and checks that it
# starts, answers keys, ends with the right codes and always leaves the
# terminal in the modes it found.
set -u
. "$(dirname "$0")/tmux_lib.sh"

NAME_PROMPT="name of this system"
DRIVE_QUESTION="Type the hard disk drive letter"
CPU_ONLY_QUESTION="Perform CPU benchmark tests only?"
DISK_QUESTION="Run hard disk benchmarks using drive C? (Y, N, Q):"
TEST_FILE='$DEMO$$$.$$$'
RUN_AGAIN="Would you like to run the benchmark again? (Y,N,Q):"
HINT="Use \`\`cls'' to clear the screen."

# From the start to the drive question: the introduction's pages are
# skipped with "S", the name is typed.
reach_drive_question() {
    local i
    for i in $(seq 100); do
        if capture | grep -qF "S to skip the rest"; then
            send_keys S
            break
        fi
        capture | grep -qF "$NAME_PROMPT" && break
        sleep 0.1
    done
    wait_for "$NAME_PROMPT" || return 1
    send_keys "Testerx" BSpace Enter # the erase key takes back the x
    wait_for "$DRIVE_QUESTION"
}

check_ends_with() {
    local what=$1 want=$2 got
    got=$(wait_exit 10)
    [ "$got" = "$want" ] && pass "$what: exit code $want" || fail "$what: exit code $got, want $want"
    modes_restored && pass "$what: terminal modes restored" || fail "$what: terminal modes differ"
    [ "$(pane_format '#{cursor_flag}')" = 1 ] && pass "$what: cursor visible" ||
        fail "$what: cursor left hidden"
    [ "$(pane_format '#{alternate_on}')" = 0 ] || fail "$what: alternate screen in use"
}

# --- A disk pass on drive C (the current folder), then "N" ----------------------
start_program
if reach_drive_question; then
    modes=$(pane_modes)
    echo "$modes" | grep -qw -- -icanon && echo "$modes" | grep -qw -- -echo &&
        echo "$modes" | grep -qw -- isig && pass "raw mode keeps signals" ||
        fail "terminal not in raw mode with signals: $modes"
    send_keys c
    wait_for "$DISK_QUESTION" && send_keys y
    if wait_for "$RUN_AGAIN" 120; then
        pass "a disk pass reaches the run-again question"
        capture | grep -qF "Sequential Random" && pass "disk layout" || fail "no disk layout"
        [ -e "$WORK/$TEST_FILE" ] && fail "test file left behind" || pass "test file removed"
        colours=$(capture_colours)
        echo "$colours" | grep -qF $'\e[37m\e[44m' && pass "text area light grey on blue" ||
            fail "no light grey on blue in: $colours"
        capture | grep -qF "█" && pass "blocks shown as UTF-8" || fail "no full block shown"
        capture | grep -q " Tester " && ! capture | grep -q "Testerx" &&
            pass "name entered with an erase" || fail "name not as edited"
        send_keys x # not an answer: a bell, and the question stays
        sleep 0.3
        send_keys n
        check_ends_with "N at the run-again question" 0
        capture | grep -qF "$HINT" && pass "hint left on screen" || fail "hint not shown"
        hint_row=$(capture | grep -nF "$HINT" | cut -d: -f1)
        [ "$(pane_format '#{cursor_y}')" = "$hint_row" ] && pass "shell goes on below the hint" ||
            fail "cursor on row $(pane_format '#{cursor_y}'), hint on $((hint_row - 1))"
    else
        fail "no run-again question"
    fi
else
    fail "did not reach the drive question"
fi

# --- Ctrl-C at a question --------------------------------------------------------
start_program
if reach_drive_question; then
    # A smaller terminal shows the screen clipped, a larger one at the top left.
    tm resize-window -t t -x 40 -y 12
    sleep 0.5
    [ "$(capture | wc -L)" -le 40 ] || fail "wider than the terminal after shrinking"
    wipe_pane
    tm resize-window -t t -x 100 -y 30
    if wait_for "$DRIVE_QUESTION" 5; then
        pass "redrawn after a resize"
        [ "$(capture | sed -n 13p | cut -c1-10)" = "Type the h" ] ||
            fail "screen not at the top left after growing"
    else
        fail "not redrawn after a resize"
    fi
    send_keys C-c
    check_ends_with "Ctrl-C at the drive question" 2
else
    fail "did not reach the drive question (Ctrl-C case)"
fi

# --- SIGTERM while waiting ---------------------------------------------------------
start_program
if reach_drive_question; then
    kill -TERM "$(program_pid)"
    check_ends_with "SIGTERM" 143
else
    fail "did not reach the drive question (SIGTERM case)"
fi

# --- SIGTERM during the disk benchmark ------------------------------------------------
start_program
if reach_drive_question; then
    send_keys c
    wait_for "$DISK_QUESTION" && send_keys y
    seen=no
    for i in $(seq 400); do
        [ -e "$WORK/$TEST_FILE" ] && seen=yes && break
        sleep 0.025
    done
    if [ $seen = yes ]; then
        kill -TERM "$(program_pid)"
        check_ends_with "SIGTERM during the disk benchmark" 143
        [ -e "$WORK/$TEST_FILE" ] && fail "SIGTERM left the test file" ||
            pass "SIGTERM removed the test file"
    else
        fail "never saw the test file"
    fi
else
    fail "did not reach the drive question (disk SIGTERM case)"
fi

# --- Ctrl-Z, then carry on -----------------------------------------------------------
start_program
if reach_drive_question; then
    send_keys C-z
    if wait_stopped; then
        pass "Ctrl-Z stops the program"
        modes_while_stopped_restored && pass "terminal modes restored while stopped" ||
            fail "terminal modes differ while stopped"
        [ "$(pane_format '#{cursor_flag}')" = 1 ] || fail "cursor hidden while stopped"
        # Wipe the terminal, as other output would while the program is stopped:
        # only a redraw brings the screen back.
        wipe_pane
        sleep 0.2
        capture | grep -qF "$DRIVE_QUESTION" && fail "the terminal was not wiped"
        resume_program
        sleep 1
        pane_modes | grep -qw -- -icanon && pass "raw mode back after resume" ||
            fail "raw mode not back after resume"
        capture | grep -qF "$DRIVE_QUESTION" && pass "screen back after resume" ||
            fail "screen not redrawn after resume"
        send_keys q
        check_ends_with "Q after a resume" 1
    else
        fail "Ctrl-Z did not stop the program"
    fi
else
    fail "did not reach the drive question (Ctrl-Z case)"
fi

# --- Monochrome -------------------------------------------------------------------
start_program NO_COLOR=1
if reach_drive_question; then
    colours=$(capture_colours)
    echo "$colours" | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|10[0-7])m' &&
        fail "colours with NO_COLOR" || pass "no colours with NO_COLOR"
    echo "$colours" | grep -qF $'\e[7m' && pass "banner in reverse video" ||
        fail "no reverse video with NO_COLOR"
    send_keys q
    check_ends_with "Q at the drive question" 1
else
    fail "did not reach the drive question (monochrome case)"
fi

# --- A terminal without UTF-8 -------------------------------------------------------
start_program LC_ALL=C LANG=C
if reach_drive_question; then
    send_keys Enter
    wait_for "$CPU_ONLY_QUESTION" && send_keys y
    if wait_for "$RUN_AGAIN" 120; then
        capture | LC_ALL=C grep -q $'[\x80-\xff]' && fail "bytes above 7Fh without UTF-8" ||
            pass "only ASCII without UTF-8"
        capture | grep -q '1\.0   #####' && pass "bar chart drawn with #" ||
            fail "no ASCII bar chart: $(capture)"
    else
        fail "no run-again question (ASCII case)"
    fi
    send_keys q
    check_ends_with "Q at the run-again question" 0
else
    fail "did not reach the drive question (ASCII case)"
fi

# --- No terminal at all -------------------------------------------------------------
(cd "$WORK" && timeout 20 "$QUORVALEN_BIN" </dev/null >"$WORK/log" 2>"$WORK/errors")
code=$?
[ $code = 1 ] || [ $code = 2 ] && pass "end of input ends the program ($code)" ||
    fail "end of input: exit code $code"
grep -qF "$HINT" "$WORK/log" && pass "final screen logged as text" || fail "no final screen in log"
grep -q $'\e' "$WORK/log" && fail "escape sequences in the log" || pass "log without escapes"
[ "$(od -An -c "$WORK/errors" | tr -s ' \n' ' ')" = \
    "$(printf '\r\n Termination recognized. Please wait.\r\n' | od -An -c | tr -s ' \n' ' ')" ] &&
    pass "notice on the redirected error stream, CR LF once" ||
    fail "error stream: $(od -c "$WORK/errors")"

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all terminal checks passed"
