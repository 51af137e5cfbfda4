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
# that this machine lacks, and no other complaint. Without a display it
# ends at once with 1 and the message that the README's troubleshooting
# names, and starts nothing.
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

. "$(dirname "$0")/dos_launcher_lib.sh"
need_emulator_tools

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvalen-run-dos.XXXXXX")
xvfb_pid="" launcher_pid=""
cleanup() {
    [ -n "$launcher_pid" ] && kill -- "-$launcher_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/c" "$WORK/home"

start_private_x "$WORK" || { fail "no X server"; exit 1; }

# The launcher in a process group of its own, so that a hang can be ended
# whole; HOME is a scratch folder for DOSBox's own settings file.
(cd "$WORK/c" && HOME="$WORK/home" setsid "$SOURCE_DIR/run-dos.sh" \
    -c "IF ERRORLEVEL 1 ECHO 1 >>EXIT.TXT" -c "IF ERRORLEVEL 2 ECHO 2 >>EXIT.TXT" -c exit \
    >"$WORK/stdout" 2>"$WORK/stderr") &
launcher_pid=$!

quit_launcher 120 "Q at the first page, then DOSBox's exit: the launcher ends with 0"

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

# Without a display: the README names the message's first words.
named=$(grep -oE -m1 'run-dos\.sh: DOSBox needs a display' "$SOURCE_DIR/README.md")
[ -n "$named" ] || fail "the README's troubleshooting no longer names run-dos.sh's message"
code=0
(cd "$WORK/c" && env -u DISPLAY "$SOURCE_DIR/run-dos.sh") >"$WORK/no-display.out" 2>&1 || code=$?
[ "$code" = 1 ] && grep -qF "$named to open its window" "$WORK/no-display.out" &&
    ! grep -q 'QUORVALE.EXE' "$WORK/no-display.out" &&
    pass "without a display: '$named', exit code 1, nothing built or started" ||
    fail "without a display: exit code $code, $(head -c 600 "$WORK/no-display.out")"

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all launcher checks passed"
