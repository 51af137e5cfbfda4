#!/usr/bin/env bash
# The DOS executable's whole code segment holds 8086 code only: the scan of
# scripts/check-dos-8086.sh, on the build that scripts/build-dos.sh made.
set -u
cd "${SOURCE_DIR:-$(dirname "$0")/../..}" || exit 1
elf=build-dos/quorvale.elf
[ -f "$elf" ] || { echo "FAIL: no $elf (scripts/build-dos.sh builds it)"; exit 1; }
SCAN_8086="${BUILD_DIR:-build}/tools/scan_8086" scripts/check-dos-8086.sh "$elf" || exit 1
echo "1 passed, 0 failed"
