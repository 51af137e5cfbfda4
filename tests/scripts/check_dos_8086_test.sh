#!/usr/bin/env bash
# The post-link check of 8086 code (scripts/check-dos-8086.sh, with
# scan_8086) on two small ELF fixtures: it passes on 8086 code with a text in
# the code segment, and fails on one holding the 80186's, the 80286's, the
# 80386's and a coprocessor's instructions, PUSH SP, a word at FFFFh and an
# instruction cut short by the next symbol, naming each with its offset,
# bytes and symbol.
set -euo pipefail

scanner=$("$SOURCE_DIR/scripts/built-path.sh" "${BUILD_DIR:?BUILD_DIR must name the build folder}" scan_8086) ||
    { echo "FAIL: no scanner in $BUILD_DIR"; exit 1; }
command -v as >/dev/null || { echo "FAIL: as is missing (scripts/install-deps.sh)"; exit 1; }
fixtures="$SOURCE_DIR/tests/x86/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for f in only_8086 later; do as --32 -o "$work/$f.o" "$fixtures/$f.s"; done
check() { SCAN_8086="$scanner" "$SOURCE_DIR/scripts/check-dos-8086.sh" "$1"; }

status=0
check "$work/only_8086.o" >"$work/pass.out" 2>&1 || status=$?
cat "$work/pass.out"
[ "$status" -eq 0 ] || fail "8086 code: exit code $status, expected 0"
grep -qE "13 instructions in 53 bytes of code \(27 bytes of data skipped\), all 8086 code" \
    "$work/pass.out" || fail "8086 code: not all 13 instructions read, or the text not skipped"

status=0
check "$work/later.o" >"$work/fail.out" 2>&1 || status=$?
cat "$work/fail.out"
[ "$status" -eq 1 ] || fail "later code: exit code $status, expected 1"
while IFS= read -r line; do
    grep -qE "^$line\$" "$work/fail.out" || fail "later code: no line matching '$line'"
done <<'LINES'
0000: 60 +pusha +needs an 80186, in forms_186
0001: C1 E0 03 +shl +needs an 80186, in forms_186\+0x1
0004: 6A 05 +push +needs an 80186, in forms_186\+0x4
0006: 0F 01 E0 +smsw +needs an 80286, in forms_286
0009: 0F 02 C3 +lar +needs an 80286, in forms_286\+0x3
000C: 0F B6 C0 +movzx +needs an 80386, in forms_386
000F: 66 01 C3 +add +needs an 80386, in forms_386\+0x3
0012: 64 8B 07 +mov +needs an 80386, in forms_386\+0x6
0015: DB E3 +esc +a coprocessor's instruction, in coprocessor
0017: 54 +push +runs differently on the 8086, in differs
0018: A1 FF FF +mov +runs differently on the 8086, in differs\+0x1
001B: B8 +\(bad\) +cut short by the next symbol or the end of the code, in lost_step
LINES
offenders=$(grep -cE '^[0-9A-F]{4}: ' "$work/fail.out" | head -1)
[ "$offenders" -eq 12 ] || fail "later code: $offenders offenders listed, expected 12"

[ "$failures" -eq 0 ] && echo "check-dos-8086: both fixtures judged right"
exit $((failures != 0))
