#!/usr/bin/env bash
# The DOS executable's whole code segment holds 8086 code only: the scan of
# scripts/check-dos-8086.sh, on the build that scripts/build-dos.sh made.
set -u
cd "${SOURCE_DIR:-$(dirname "$0")/../..}" || exit 1
elf=$(scripts/built-path.sh "${DOS_BUILD_DIR:-build-dos}" dos_elf) || { echo "FAIL: no DOS build (scripts/build-dos.sh builds it)"; exit 1; }
scanner=$(scripts/built-path.sh "${BUILD_DIR:-build}" scan_8086) || { echo "FAIL: no scan_8086"; exit 1; }
SCAN_8086="$scanner" scripts/check-dos-8086.sh "$elf" || exit 1
echo "1 passed, 0 failed"
