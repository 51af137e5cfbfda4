#!/usr/bin/env bash
# The terminal edition's picture script on a fresh clone:
# scripts/take-screenshots.sh, told a scratch folder, builds the program
# and makes there each picture of the terminal edition that docs/screenshots/
# holds, of the 80x25 window (720x450 pixels in the 9x18 font). The clone is left as clean as it came. The script holds the
# running bar by slowing the program's disk writes with strace; where this
# machine lets no process trace another (ptrace), the test is skipped.
set -u
. "$(dirname "$0")/fresh_clone_lib.sh"

WINDOW=720x450

# Whether strace may attach to a process that is not its child, as the
# script's does to the program.
sleep 30 &
sleeper=$!
timeout 1 strace -qq -o /dev/null -p "$sleeper" 2>/dev/null
traced=$?
kill "$sleeper" 2>/dev/null
if [ "$traced" != 124 ]; then
    echo "strace may not attach to another process here (ptrace), which the script needs; skipping"
    exit 77
fi

shots="$WORK/pictures"
if (cd "$CLONE" && scripts/take-screenshots.sh "$shots") >"$WORK/shots.out" 2>&1; then
    pass "scripts/take-screenshots.sh $shots ends with 0"
else
    fail "scripts/take-screenshots.sh: $(tail -c 2000 "$WORK/shots.out")"
fi
kept=$(cd "$CLONE/docs/screenshots" && ls -- *.png | grep -v '^web-')
[ -n "$kept" ] || fail "docs/screenshots/ holds no picture of the terminal edition"
for picture in $kept; do
    file="$shots/$picture"
    size=$(png_size "$file")
    [ "$size" = $WINDOW ] && pass "$picture: a $size picture of the window, made anew" ||
        fail "$picture: '$size' at $file, want a $WINDOW PNG"
done

clone_is_clean
finish
