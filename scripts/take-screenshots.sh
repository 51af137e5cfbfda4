#!/usr/bin/env bash
# Takes the pictures of the README: runs the program in xterm (80x25 cells, the
# 9x18 fixed font, the 16 PC colours) on a headless X server of its own, drives
# it through tmux inside the xterm, and saves PNG screenshots of the xterm
# window in docs/screenshots/, or in the folder given:
#   scripts/take-screenshots.sh [FOLDER]
#   banner.png         the banner with the first introduction page
#   drive-question.png the drive question
#   running.png        the percent-complete bar during the disk tests
#   disk-report.png    the report of a pass with the disk tests
#   cpu-report.png     the report of a CPU-only pass, with the clock sped up by
#                      libfaketime so that the bar lies within the chart
# The disk tests run on drive C, a folder under the build folder (so on the
# disk that holds it, not a tmpfs). Run it again whenever the screens change
# (fresh_clone_screenshots_test runs it into a scratch folder, as the
# developer's guide gives it). Installs what it needs.
set -euo pipefail
OUT=$(realpath -m "${1:-$(dirname "$0")/../docs/screenshots}")
cd "$(dirname "$0")/.."
ROOT=$PWD

scripts/install-deps.sh build screenshots
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target quorvalen >/dev/null
BIN=$(scripts/built-path.sh build quorvalen)

WORK=$(mktemp -d "$ROOT/build/screenshots.XXXXXX")
DRIVE="$WORK/drive-c"
mkdir -p "$DRIVE" "$OUT"
SOCKET="quorvalen-shots-$$"
FONT='-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso10646-1'
BOLD_FONT='-misc-fixed-bold-r-normal--18-120-100-100-c-90-iso10646-1'
NAME="Workstation"
# shellcheck source=tools/prompts.sh
. tools/prompts.sh
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE NO_COLOR

xvfb_pid="" xterm_pid="" strace_pid=""
cleanup() {
    [ -n "$strace_pid" ] && kill -INT "$strace_pid" 2>/dev/null || true
    tmux -L "$SOCKET" kill-server >/dev/null 2>&1 || true
    [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

die() {
    echo "take-screenshots: $*" >&2
    echo "--- the screen:" >&2
    tm capture-pane -p -t shot >&2 || true
    exit 1
}

# --- The X server and the terminal ------------------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
[ -s "$WORK/display" ] || { cat "$WORK/xvfb.log" >&2; die "Xvfb did not start"; }
export DISPLAY=":$(head -1 "$WORK/display")"

tm() { tmux -L "$SOCKET" -f "$WORK/tmux.conf" "$@"; }
cat >"$WORK/tmux.conf" <<'CONF'
set -g status off
set -g default-terminal screen-256color
set -g escape-time 0
set -g remain-on-exit on
CONF

# run_program [NAME=VALUE...]: (re)starts the program in the session, in the
# drive folder, with the given environment. Its parent is a perl that waits
# for it to end, so that the program itself can be found as the pane's
# process's child.
run_program() {
    local command settings=""
    [ $# -gt 0 ] && settings=$(printf '%q ' "$@")
    command="cd $(printf '%q' "$DRIVE") && exec perl -e 'exit(system(@ARGV) >> 8)' env $settings$(printf '%q' "$BIN")"
    if tm has-session -t shot 2>/dev/null; then
        tm respawn-pane -k -t shot "$command"
    else
        tm new-session -d -s shot -x 80 -y 25 "$command"
    fi
}

# wait_for TEXT [SECONDS]: until the screen shows TEXT.
wait_for() {
    local i
    for i in $(seq $((${2:-15} * 10))); do
        tm capture-pane -p -t shot | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    die "no '$1' on the screen"
}
keys() { tm send-keys -t shot "$@"; }

# The xterm shows the session, with the PC's 16 colours in the order of the
# terminal's colour numbers (black, red, green, yellow, blue, magenta, cyan,
# white, then the bright ones): the PC's brown is colour 3.
palette=(000000 AA0000 00AA00 AA5500 0000AA AA00AA 00AAAA AAAAAA
    555555 FF5555 55FF55 FFFF55 5555FF FF55FF 55FFFF FFFFFF)
resources=()
for i in "${!palette[@]}"; do resources+=(-xrm "XTerm*color$i: #${palette[$i]}"); done

run_program
xterm -geometry 80x25+0+0 -fn "$FONT" -fb "$BOLD_FONT" -u8 -b 0 -bw 0 +sb -bg black -fg '#AAAAAA' \
    -title quorvalen-screenshot "${resources[@]}" -xrm 'XTerm*cursorBlink: false' \
    -xrm 'XTerm*boldColors: false' -e tmux -L "$SOCKET" -f "$WORK/tmux.conf" attach -t shot \
    2>"$WORK/xterm.log" &
xterm_pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --limit 1 --name quorvalen-screenshot 2>/dev/null || true)
    [ -n "$window" ] && break
    kill -0 "$xterm_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { cat "$WORK/xterm.log" >&2; die "the xterm did not start"; }
for _ in $(seq 50); do
    [ "$(tm list-clients -t shot 2>/dev/null | wc -l)" -gt 0 ] && break
    sleep 0.1
done
[ "$(tm display-message -p -t shot '#{window_width}x#{window_height}')" = 80x25 ] ||
    die "the xterm is not 80x25: $(tm display-message -p -t shot '#{window_width}x#{window_height}')"

# shot NAME: a PNG of the xterm window, once the xterm has drawn what the
# session shows.
shot() {
    sleep 1
    kill -0 "$xterm_pid" 2>/dev/null || die "the xterm has gone"
    timeout 30 import -window "$window" -strip "$WORK/$1.png"
    convert "$WORK/$1.png" -strip -define png:compression-level=9 "$OUT/$1.png"
    echo "$OUT/$1.png: $(identify -format '%wx%h' "$OUT/$1.png"), $(stat -c %s "$OUT/$1.png") bytes"
}

# to_drive_question: from the first page, S, the name and Enter, to the
# drive question.
to_drive_question() {
    wait_for "$PAGE_PROMPT"
    keys S
    wait_for "$NAME_PROMPT"
    keys -l "$NAME"
    keys Enter
    wait_for "$DRIVE_PROMPT"
}

# --- A pass with the disk tests -------------------------------------------------------
wait_for "$PAGE_PROMPT"
shot banner
to_drive_question
shot drive-question
keys c
wait_for "$(disk_prompt C)"
# The bar at the start of the second disk phase: the CPU tests fill 24 of its
# cells and each disk phase 8, and the sector-write phase draws its first
# block as it begins. A fast disk runs through the phases in well under a
# second, so for this pass every write to the test file is held up by
# WRITE_DELAY (strace injects the delay; nothing else is slowed): each batch
# of 100 single-sector writes of that phase then takes 100 delays, and the
# bar stays at 33 blocks for four batches at least (some 8 s), ample time for
# the picture however fast the disk or loaded the machine. Then strace lets
# go of the program and the pass ends at full speed.
bar_blocks() {
    awk '/Percent Complete/ { bar = NR + 2 } NR == bar { print gsub("█", ""); exit }' <<<"$1"
}
RUNNING_BLOCKS=33
WRITE_DELAY=20ms
program=$(pgrep -P "$(tm display-message -p -t shot '#{pane_pid}')")
strace -qq -o /dev/null -p "$program" -P "$(realpath -m "$DRIVE")/\$DEMO\$\$\$.\$\$\$" -e trace=write \
    -e inject=write:delay_enter=$WRITE_DELAY 2>"$WORK/strace.log" &
strace_pid=$!
# Attached once the program names strace as its tracer.
for _ in $(seq 100); do
    [ "$(awk '/^TracerPid:/ { print $2 }' "/proc/$program/status")" = "$strace_pid" ] && break
    kill -0 "$strace_pid" 2>/dev/null || break
    sleep 0.1
done
[ "$(awk '/^TracerPid:/ { print $2 }' "/proc/$program/status")" = "$strace_pid" ] || {
    cat "$WORK/strace.log" >&2
    die "strace cannot attach to the program (is ptrace allowed here?), so the bar cannot be held for its picture"
}
keys y
blocks=0
for _ in $(seq 1200); do
    blocks=$(bar_blocks "$(tm capture-pane -p -t shot)")
    [ "${blocks:-0}" -ge $RUNNING_BLOCKS ] && break
    sleep 0.1
done
[ "${blocks:-0}" = $RUNNING_BLOCKS ] ||
    die "the bar did not stop at $RUNNING_BLOCKS blocks with the disk writes slowed (it shows ${blocks:-none})"
shot running
blocks=$(bar_blocks "$(tm capture-pane -p -t shot)")
[ "$blocks" = $RUNNING_BLOCKS ] ||
    die "the bar moved on to $blocks blocks while its picture was taken; run this again on a less busy machine"
kill -INT "$strace_pid"
wait "$strace_pid" || true
strace_pid=""
wait_for "$RUN_AGAIN_PROMPT" 300

# The delays counted in that pass's times, so the report comes from another.
keys y
wait_for "$DRIVE_PROMPT"
keys c
wait_for "$(disk_prompt C)"
keys y
sleep 1
wait_for "$RUN_AGAIN_PROMPT" 300
shot disk-report
keys n

# --- A CPU-only pass with the clock sped up ------------------------------------------
# A machine of today runs the CPU tests within one tick of the 10 ms clock; a
# faster fake clock brings the index into the chart. The rate is adjusted
# until the index lies well inside it.
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -1)
rate=7000
for attempt in 1 2 3 4 5; do
    run_program "LD_PRELOAD=$faketime_lib" "FAKETIME=@2000-01-01 00:00:00 x$rate" \
        FAKETIME_DONT_FAKE_MONOTONIC=1
    to_drive_question
    keys Enter
    wait_for "$CPU_ONLY_PROMPT"
    keys y
    wait_for "$RUN_AGAIN_PROMPT" 60
    index=$(tm capture-pane -p -t shot | awk -v n="$NAME" 'substr($0, 1, 26) ~ n"$" { print $2 }')
    echo "CPU index $index at a clock rate of $rate"
    if [ "$index" != Inf ] && awk -v i="$index" 'BEGIN { exit !(i >= 1.5 && i <= 4.5) }'; then
        shot cpu-report
        keys n
        exit 0
    fi
    if [ "$index" = Inf ] || ! awk -v i="$index" 'BEGIN { exit !(i > 0) }'; then
        rate=$((rate * 4))
    else
        rate=$(awk -v r="$rate" -v i="$index" 'BEGIN { printf "%d", r * i / 3 + 1 }')
    fi
done
die "no CPU index within the chart after $attempt clock rates"
