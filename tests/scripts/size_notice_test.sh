#!/usr/bin/env bash
# A terminal smaller than 80x25: before anything else the program says what
# size it needs and what size it has, and waits for a key. Any key goes on,
# with the size the terminal then has; Q and Ctrl-C end it there with the
# terminal's modes given back. On 80x25 no notice comes.
set -u
export LANG=C.UTF-8
. "$(dirname "$0")/tmux_lib.sh"

NOTICE_80x24="Quorvalen needs a terminal of 80 columns and 25 rows; this one has 80 x 24."
TITLE="Quorvalen Demonstration Benchmark System"
PROMPT="S to skip the rest"

# notice_first SIZE LINE: the pane's first row is the notice's first line and
# the first thing written to the terminal is that notice.
notice_first() {
    local first
    first=$(capture | head -1)
    [ "$first" = "$2" ] && pass "$1: the first row is the notice" ||
        fail "$1: the first row reads '$first', want '$2'"
    raw_output | head -c ${#2} | grep -qxF -- "$2" &&
        pass "$1: the notice is the first output" ||
        fail "$1: the output begins with $(raw_output | head -c 40 | od -c | head -2)"
}

# An 80x24 terminal: the notice, then any key goes on with the screen clipped.
PANE_SIZE=80x24 start_program
if wait_for "$NOTICE_80x24"; then
    notice_first 80x24 "$NOTICE_80x24"
    capture | grep -qF "$TITLE" && fail "80x24: the program drew before the key"
    send_keys x
    wait_for "$TITLE" && pass "80x24: a key goes on to the introduction" ||
        fail "80x24: no introduction after the key"
    capture | grep -qF "needs a terminal" && fail "80x24: the notice is still shown"
    send_keys q
    [ "$(wait_exit)" = 1 ] && pass "80x24: Q at the first page still quits" || fail "80x24: no exit 1"
else
    fail "80x24: no size notice"
fi

# Enlarged while the notice waits: the program starts at the new size, with
# the bottom row that the small one cut off.
PANE_SIZE=80x24 start_program
if wait_for "$NOTICE_80x24"; then
    tm resize-window -t t -x 80 -y 25
    sleep 0.3
    send_keys Enter
    wait_for "$PROMPT" && pass "enlarged during the notice: the bottom row is shown" ||
        fail "enlarged during the notice: no paging prompt on the bottom row"
    send_keys q
    wait_exit >/dev/null
else
    fail "enlarged: no size notice"
fi

# Q and Ctrl-C at the notice end the program before it draws anything:
# Q with status 1, Ctrl-C by the interrupt (130), modes given back.
for answer in q C-c; do
    want=1
    [ "$answer" = C-c ] && want=130
    PANE_SIZE=80x24 start_program
    if ! wait_for "$NOTICE_80x24"; then
        fail "$answer: no size notice"
        continue
    fi
    send_keys "$answer"
    code=$(wait_exit)
    [ "$code" = "$want" ] && pass "$answer at the notice: exit $want" ||
        fail "$answer at the notice: exit $code, want $want"
    modes_restored && pass "$answer at the notice: terminal modes restored" ||
        fail "$answer at the notice: terminal modes not restored"
    raw_output | grep -qF "$TITLE" && fail "$answer at the notice: the program drew its screen"
done

# Too narrow by one column: the notice names that size.
PANE_SIZE=79x25 start_program
wait_for "this one has 79 x 25." && pass "79x25: the notice names the size" ||
    fail "79x25: no notice naming 79 x 25"
send_keys q
wait_exit >/dev/null

# 80x25: straight to the program.
start_program
if wait_for "$PROMPT"; then
    raw_output | grep -qF "needs a terminal" && fail "80x25: a size notice" ||
        pass "80x25: no notice, the program starts at once"
else
    fail "80x25: the program did not start"
fi
send_keys q
wait_exit >/dev/null

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all size notice checks passed"
