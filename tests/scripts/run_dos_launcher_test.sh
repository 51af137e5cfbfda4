#!/usr/bin/env bash
# ./run-dos.sh as a person runs it, on a private X server: it builds the DOS
# executable (already built by ./run-tests.sh), starts it in DOSBox with the
# folder it is run from as drive C, and its arguments reach DOSBox (here
# commands that write the program's exit code to C:EXIT.TXT and end the
# emulator). Q at the first page ends the program with code 1, and the
# launcher ends with DOSBox (ERRORLEVEL n holds for codes of n or more, and
# the shell opens a redirection's file before it tests the condition, hence
# the appending). Nothing is written to
# the error stream: no ALSA errors about a sound card or a MIDI sequencer
# that this machine lacks, and no other complaint.
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

for tool in dosbox Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "FAIL: $tool is missing (scripts/install-deps.sh emulator installs it)"
        exit 1
    }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvalen-run-dos.XXXXXX")
xvfb_pid="" launcher_pid=""
cleanup() {
    [ -n "$launcher_pid" ] && kill -- "-$launcher_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/c" "$WORK/home"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" \
    >"$WORK/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
[ -s "$WORK/display" ] || { cat "$WORK/xvfb.log"; fail "no X server"; exit 1; }
export DISPLAY=":$(cat "$WORK/display")"

# The launcher in a process group of its own, so that a hang can be ended
# whole; HOME is a scratch folder for DOSBox's own settings file.
(cd "$WORK/c" && HOME="$WORK/home" setsid "$SOURCE_DIR/run-dos.sh" \
    -c "IF ERRORLEVEL 1 ECHO 1 >>EXIT.TXT" -c "IF ERRORLEVEL 2 ECHO 2 >>EXIT.TXT" -c exit \
    >"$WORK/stdout" 2>"$WORK/stderr") &
launcher_pid=$!

# Keys typed before the program waits are type-ahead, which its first
# question discards, so Q is pressed until the launcher has ended.
ended=0
for ((i = 0; i < 240; i++)); do
    if ! kill -0 "$launcher_pid" 2>/dev/null; then
        ended=1
        break
    fi
    window=$(xdotool search --name '^DOSBox' 2>/dev/null | head -1)
    if [ -n "$window" ]; then
        xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key q 2>/dev/null
    fi
    sleep 0.5
done
if [ $ended = 1 ]; then
    wait "$launcher_pid"
    code=$?
    launcher_pid=""
    [ $code = 0 ] && pass "Q at the first page, then DOSBox's exit: the launcher ends with 0" ||
        fail "the launcher ended with $code"
else
    fail "the launcher did not end within 120 s"
fi

code=$(tr -d "\r\n " <"$WORK/c/EXIT.TXT" 2>/dev/null)
[ "$code" = 1 ] && pass "the program ran on drive C and ended with 1 at Q" ||
    fail "the program's exit code on C: '${code:-none}'"
grep -q 'QUORVALE.EXE' "$WORK/stdout" && pass "it built and named the executable" ||
    fail "no QUORVALE.EXE in its output: $(head -c 600 "$WORK/stdout")"
[ -e "$WORK/home/.dosbox" ] && pass "DOSBox read its settings from the user's folder" ||
    fail "no ~/.dosbox: the user's DOSBox settings were not read"
if [ ! -s "$WORK/stderr" ]; then
    pass "nothing on the error stream"
else
    fail "the error stream: $(head -c 1200 "$WORK/stderr")"
fi

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all launcher checks passed"
