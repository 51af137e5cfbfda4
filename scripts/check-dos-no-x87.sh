#!/usr/bin/env bash
# Checks that the DOS executable runs without a math coprocessor: no x87
# instruction anywhere in its code. Floating point is done in software
# (platforms/dos/runtime/soft_float.cpp); an x87 instruction that slips in (inline
# assembly, a flag lost from the build) would hang or crash a 386 or 486SX
# without a coprocessor. Every x87 mnemonic begins with f (fld, fstp, fnstcw,
# fninit, frndint, fprem, fucom, ...); wait (fwait) waits for the
# coprocessor. Prefixes (addr32, data16, segment overrides, lock, rep) are
# passed over, so that the instruction itself is checked.
# Usage: check-dos-no-x87.sh [ELF]   (by default the DOS build's, by its record)
set -euo pipefail
# A file given is taken from the folder the script is run in.
given=${1:+$(realpath -m "$1")}
cd "$(dirname "$0")/.."
elf=${given:-$(scripts/built-path.sh build-dos dos_elf)}
[ -f "$elf" ] || { echo "check-dos-no-x87: no $elf" >&2; exit 1; }

# 16-bit decoding, as the code runs; each line "address: mnemonic operands".
x87=$(objdump -d -m i8086 --no-show-raw-insn "$elf" | awk -F'\t' '
    /^[0-9a-f]+ <.*>:$/ { symbol = $0 }
    NF >= 2 {
        n = split($2, word, " ")
        i = 1
        while (i < n && word[i] ~ /^(addr16|addr32|data16|data32|[c-gs]s|lock|rep[a-z]*)$/) i++
        if (word[i] ~ /^f/ || word[i] == "wait") print symbol " " $1 " " $2
    }')

if [ -n "$x87" ]; then
    echo "check-dos-no-x87: $elf holds x87 instructions:" >&2
    echo "$x87" >&2
    exit 1
fi
echo "check-dos-no-x87: no x87 instruction in $elf"
