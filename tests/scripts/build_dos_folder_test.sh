#!/usr/bin/env bash
# scripts/build-dos.sh --build-dir DIR takes DIR from the folder it is typed
# in, and never wipes a folder that holds another build than the DOS
# edition's: it stops with a message and leaves the folder as it was.
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/other"
printf 'CMAKE_PROJECT_NAME:STATIC=quorvalen\n' >"$work/other/CMakeCache.txt"
echo kept >"$work/other/marker"

code=0
(cd "$work" && "$SOURCE_DIR/scripts/build-dos.sh" --build-dir other) >"$work/log" 2>&1 || code=$?
failures=0
if [ "$code" = 0 ]; then
    echo "FAIL: build-dos.sh built into a folder of another build"
    failures=1
fi
if [ "$(cat "$work/other/marker" 2>/dev/null)" != kept ]; then
    echo "FAIL: build-dos.sh removed the other build's folder"
    failures=1
fi
grep -qF "holds another build than the DOS edition's" "$work/log" ||
    { echo "FAIL: no word on why: $(tail -3 "$work/log")"; failures=1; }
[ $failures = 0 ] || exit 1
echo "1 passed, 0 failed"
