#!/usr/bin/env bash
# Checks that the DOS build's code segment holds only instructions that an
# 8086 or 8088 runs as documented: scan_8086 (tools/x86) decodes the whole
# .text of the linked ELF and names every instruction of a later processor,
# of a coprocessor, an undefined one or one the 8086 runs differently, with
# its offset, bytes and nearest symbol. As a second opinion, iced-x86 (from
# npm, tools/x86/iced) decodes the same stretches of code and names the
# processor each instruction needs; it is left out, with a note, where npm
# cannot install it.
# Usage: check-dos-8086.sh [ELF]   (by default the DOS build's)
# SCAN_8086 names the scanner; by default that of the host build, build/
# (configured first when it is not), brought up to date there.
set -euo pipefail
# A file given is taken from the folder the script is run in.
given=${1:+$(realpath -m "$1")}
cd "$(dirname "$0")/.."
elf=${given:-$(scripts/built-path.sh build-dos dos_elf)}
[ -f "$elf" ] || { echo "check-dos-8086: no $elf" >&2; exit 1; }
scanner=${SCAN_8086:-}
if [ -z "$scanner" ]; then
    [ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
    cmake --build build --target scan_8086 >/dev/null ||
        { echo "check-dos-8086: cannot build scan_8086 in the host build, build/" >&2; exit 1; }
    scanner=$(scripts/built-path.sh build scan_8086)
fi

status=0
"$scanner" "$elf" || status=$?
[ "$status" -le 1 ] || exit "$status"

if command -v node >/dev/null && tools/x86/iced/install-modules.sh >/dev/null 2>&1; then
    text=$(mktemp)
    trap 'rm -f "$text"' EXIT
    objcopy -O binary --only-section=.text "$elf" "$text"
    # One argument per stretch; after the scan's own list of offenders only
    # the count.
    # shellcheck disable=SC2046
    if [ "$status" -eq 0 ]; then
        node tools/x86/iced/cpu_levels.mjs "$text" $("$scanner" --stretches "$elf") || status=1
    else
        node tools/x86/iced/cpu_levels.mjs "$text" $("$scanner" --stretches "$elf") | tail -n 1 || true
    fi
else
    echo "check-dos-8086: iced-x86 could not be installed from npm: no second opinion"
fi
exit "$status"
