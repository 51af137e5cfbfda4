#!/usr/bin/env bash
# The DOS edition's launcher as the README and docs/dos.md give it, on a
# fresh clone and a private X server: the README's
# "QUORVALEN_DOS_CYCLES=N ./run-dos.sh", run in the clone, builds the DOS
# executable and starts it in DOSBox; Q at the first page ends it with 1;
# then, at DOSBox's prompt (commands given to the launcher), DOSBox's own
# CONFIG -get says that the emulated CPU runs at fixed N cycles, and
# docs/dos.md's IMGMOUNT command mounts the build's floppy image as drive
# A, which holds the program and its README.TXT. The launcher ends with
# DOSBox, with 0; docs/dos.md's mcopy command, typed in the clone, copies
# the program off the image as the build made it; the developer's guide's
# scripts/dos-screenshot.sh FILE.png, typed in another folder, makes the
# picture of the report there; and the clone is left as clean as it came.
set -u
. "$(dirname "$0")/fresh_clone_lib.sh"
. "$(dirname "$0")/dos_launcher_lib.sh"
need_emulator_tools
LAUNCH_LIMIT=480 # seconds for the first build and the start, on a busy machine

# The commands as the pages give them.
launch=$(grep -oE -m1 'QUORVALEN_DOS_CYCLES=[0-9]+ \./run-dos\.sh' "$CLONE/README.md")
cycles=${launch#QUORVALEN_DOS_CYCLES=}
cycles=${cycles%% *}
mount_floppy=$(grep -oE -m1 'IMGMOUNT A [^`"]+ -t floppy' "$CLONE/docs/dos.md")
[ -n "$launch" ] || fail "the README gives no QUORVALEN_DOS_CYCLES=N ./run-dos.sh"
[ -n "$mount_floppy" ] || fail "docs/dos.md gives no IMGMOUNT command for the floppy image"
[ $failures = 0 ] || finish

xvfb_pid="" launcher_pid=""
clean_up() {
    [ -n "$launcher_pid" ] && kill -- "-$launcher_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
start_private_x "$WORK" || { fail "no X server"; finish; }

# The launcher in a process group of its own, so that a hang can be ended
# whole. The exit code goes to C:EXIT.TXT (ERRORLEVEL n holds for codes of
# n or more, hence the appending).
echo "in the clone: $launch, then at DOSBox's prompt: CONFIG -get cpu cycles; $mount_floppy"
(cd "$CLONE" && setsid env "QUORVALEN_DOS_CYCLES=$cycles" ./run-dos.sh \
    -c "IF ERRORLEVEL 1 ECHO 1 >>EXIT.TXT" -c "IF ERRORLEVEL 2 ECHO 2 >>EXIT.TXT" \
    -c "CONFIG -get cpu cycles >CYCLES.TXT" -c "$mount_floppy" -c "DIR A: >FLOPPY.TXT" -c exit \
    >"$WORK/stdout" 2>"$WORK/stderr") &
launcher_pid=$!

quit_launcher $LAUNCH_LIMIT "the launcher ends with DOSBox, with 0" ||
    head -c 2000 "$WORK/stdout" "$WORK/stderr"

# dos_file NAME: a file that DOSBox wrote on drive C, the clone, without
# its DOS line ends; removed from the clone.
dos_file() {
    tr -d '\r' <"$CLONE/$1" 2>/dev/null
    rm -f "$CLONE/$1"
}
code=$(dos_file EXIT.TXT | tr -d '\n ')
[ "$code" = 1 ] && pass "the program ran on drive C, the clone, and ended with 1 at Q" ||
    fail "the program's exit code on C: '${code:-none}'"
speed=$(dos_file CYCLES.TXT | tr -d '\n')
[ "$speed" = "fixed $cycles" ] && pass "DOSBox's own CONFIG says: cpu cycles $speed" ||
    fail "DOSBox's CONFIG -get cpu cycles: '$speed', want 'fixed $cycles'"
floppy=$(dos_file FLOPPY.TXT)
grep -qE '^QUORVALE +EXE ' <<<"$floppy" && grep -qE '^README +TXT ' <<<"$floppy" &&
    pass "$mount_floppy: drive A holds QUORVALE.EXE and README.TXT" ||
    fail "$mount_floppy: DIR A: gives '$floppy'"

copy_off=$(grep -oE -m1 'mcopy -i build-dos/quorvalen-360k\.img ::QUORVALE\.EXE \.' "$CLONE/docs/dos.md")
if [ -z "$copy_off" ]; then
    fail "docs/dos.md gives no mcopy command for the floppy image"
else
    if (cd "$CLONE" && bash -c "$copy_off") 2>"$WORK/mcopy.err" &&
        cmp -s "$CLONE/QUORVALE.EXE" "$("$CLONE/scripts/built-path.sh" "$CLONE/build-dos" dos_exe)"; then
        pass "$copy_off: copies the program off the image as the build made it"
    else
        fail "$copy_off: $(cat "$WORK/mcopy.err")"
    fi
    rm -f "$CLONE/QUORVALE.EXE"
fi

picture="scripts/dos-screenshot.sh FILE.png"
grep -qF "$picture" "$CLONE/docs/developing.md" || fail "docs/developing.md no longer gives '$picture'"
if (cd "$WORK" && "$CLONE/${picture% *}" report.png) >"$WORK/picture.out" 2>&1 &&
    [ "$(png_size "$WORK/report.png")" = "$(png_size "$CLONE/docs/dos-report.png")" ]; then
    pass "$picture, typed in another folder, makes the report's picture there"
else
    fail "$picture: $(png_size "$WORK/report.png") at $WORK/report.png; $(tail -c 600 "$WORK/picture.out")"
fi

clone_is_clean
finish
