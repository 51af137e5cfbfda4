# Helpers for tests that run the program in a real terminal: a detached tmux
# session of 80x25 on a socket of its own, so that parallel runs never meet.
# Source this file; it cleans up its server and work folder on exit.

: "${QUORVALEN_BIN:?QUORVALEN_BIN must name the program}"

if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed; skipping"
    exit 77
fi

TMUX_SOCKET="quorvalen-test-$$-${RANDOM}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvalen-tmux.XXXXXX")
export TERM="${TERM:-xterm}"
[ "$TERM" = dumb ] && export TERM=xterm

tm() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# start_program [NAME=VALUE...]: runs the program in a fresh 80x25 session
# with the given environment, under a shell with job control as a user's
# would be. The wrapper records the terminal modes before and after, the
# program's pid and its exit code. When the program stops (Ctrl-Z) the
# wrapper records the modes, waits for resume_program, and brings it back
# to the foreground.
start_program() {
    rm -f "$WORK"/stty.* "$WORK"/exit.code "$WORK"/pid "$WORK"/stopped "$WORK"/resume
    tm kill-server >/dev/null 2>&1
    cat >"$WORK/run.sh" <<WRAPPER
set -m
stty -g >"$WORK/stty.before"
sh -c 'echo \$\$ >"$WORK/pid"; exec env $* "$QUORVALEN_BIN"'
code=\$?
while [ \$code = 148 ]; do
    stty -g >"$WORK/stty.stopped"
    : >"$WORK/stopped"
    while [ ! -e "$WORK/resume" ]; do sleep 0.1; done
    rm -f "$WORK/resume" "$WORK/stopped"
    fg >/dev/null
    code=\$?
done
echo \$code >"$WORK/exit.code.part"
stty -g >"$WORK/stty.after"
mv "$WORK/exit.code.part" "$WORK/exit.code"
exec sleep 600
WRAPPER
    tm new-session -d -x 80 -y 25 -c "$WORK" -s t "bash --norc --noprofile '$WORK/run.sh'"
    local i
    for i in $(seq 100); do
        [ -s "$WORK/pid" ] && return 0
        sleep 0.1
    done
    fail "the program did not start"
    return 1
}

# wait_stopped [SECONDS]: waits until the program is stopped by job control.
wait_stopped() {
    local limit=${1:-10} i
    for i in $(seq $((limit * 10))); do
        [ -e "$WORK/stopped" ] && return 0
        sleep 0.1
    done
    return 1
}
resume_program() { : >"$WORK/resume"; }
modes_while_stopped_restored() { cmp -s "$WORK/stty.before" "$WORK/stty.stopped"; }

program_pid() { cat "$WORK/pid"; }

capture() { tm capture-pane -p -t t; }
capture_colours() { tm capture-pane -p -e -t t; }
send_keys() { tm send-keys -t t "$@"; }
pane_format() { tm display-message -p -t t "$1"; }

# wait_for TEXT [SECONDS]: waits until the pane shows TEXT.
wait_for() {
    local text=$1 limit=${2:-10} i
    for i in $(seq $((limit * 10))); do
        capture | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    echo "--- pane while waiting for: $text"
    capture
    echo "---"
    return 1
}

# wait_exit [SECONDS]: waits for the program to end; prints its exit code.
wait_exit() {
    local limit=${1:-10} i
    for i in $(seq $((limit * 10))); do
        if [ -s "$WORK/exit.code" ]; then
            cat "$WORK/exit.code"
            return 0
        fi
        sleep 0.1
    done
    echo "none"
    return 1
}

# The terminal modes after the program are those it found.
modes_restored() {
    [ -s "$WORK/stty.before" ] && cmp -s "$WORK/stty.before" "$WORK/stty.after"
}

# Modes of the pane's terminal seen from outside, while the program runs.
pane_modes() { stty -F "$(pane_format '#{pane_tty}')" -a 2>/dev/null; }

# wipe_pane: erases every line of the pane from outside, as stray output
# would; only a redraw by the program brings its screen back. (Line erases,
# not a screen erase, which tmux would keep in its history.)
wipe_pane() {
    local tty i
    tty=$(pane_format '#{pane_tty}')
    for i in $(seq 60); do printf '\033[%d;1H\033[2K' "$i"; done >"$tty"
}
