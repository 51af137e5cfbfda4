#!/usr/bin/env bash
# Checks the DOS build's object code of the CPU kernels, which clang compiles
# without some of the attributes that keep their work under GCC: fib still
# makes both of its recursive calls, the fill stores single bytes, and no
# kernel uses a block instruction (rep stos, rep movs) or calls memset or
# memcpy. The kernels are followed into every function they call. The
# kernels and fib are found by their symbols in src/cpu/cpu_test_symbols.txt.
# Usage: check-dos-kernels.sh [ELF]   (by default the DOS build's, by its record)
set -euo pipefail
# A file given is taken from the folder the script is run in.
given=${1:+$(realpath -m "$1")}
cd "$(dirname "$0")/.."
elf=${given:-$(scripts/built-path.sh build-dos dos_elf)}

listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
# 16-bit decoding, so that the operand and address size prefixes read right.
objdump -d -m i8086 --no-show-raw-insn "$elf" >"$listing"

# The kernels' symbols, each test's callee (fib) before its kernel, and the
# fib test's callee and the fill test's kernel by name.
kernels=()
while read -r test _ kernel callee; do
    [ "$callee" = - ] || kernels+=("$callee")
    kernels+=("$kernel")
    case $test in
    fib) fib=$callee ;;
    fill) fill_kernel=$kernel ;;
    esac
done < <(grep -Ev '^(#|[[:space:]]*$)' src/cpu/cpu_test_symbols.txt)
[ -n "${fib:-}" ] && [ -n "${fill_kernel:-}" ] ||
    { echo "check-dos-kernels: src/cpu/cpu_test_symbols.txt has no fib or no fill test" >&2; exit 1; }

failures=0
fail() {
    echo "check-dos-kernels: $*" >&2
    failures=$((failures + 1))
}

# The instructions of one function, by its symbol.
body() {
    awk -v start="<$1>:" '$2 == start { inside = 1; next } inside && /^$/ { exit } inside' "$listing"
}

# The function and everything it calls, transitively (each symbol once).
closure() {
    local pending=("$1") seen=" "
    while [ ${#pending[@]} -gt 0 ]; do
        local symbol=${pending[0]}
        pending=("${pending[@]:1}")
        case "$seen" in *" $symbol "*) continue ;; esac
        seen+="$symbol "
        body "$symbol"
        local callee
        for callee in $(body "$symbol" | sed -n 's/.*call[lw]\? .*<\([^>+]*\)>.*/\1/p'); do
            pending+=("$callee")
        done
    done
}

for kernel in "${kernels[@]}"; do
    code=$(closure "$kernel")
    [ -n "$code" ] || { fail "$kernel is not in $elf"; continue; }
    if grep -Eq '\b(rep[a-z]*|stos[bwl]?|movs[bwl]?|cmps[bwl]?)\b' <<<"$code"; then
        fail "$kernel uses a block instruction:"
        grep -E '\b(rep[a-z]*|stos[bwl]?|movs[bwl]?|cmps[bwl]?)\b' <<<"$code" >&2
    fi
    if grep -Eq '<(memset|memcpy)>' <<<"$code"; then fail "$kernel calls memset or memcpy"; fi
done

recursive_calls=$(body "$fib" | grep -c "call[lw]\\? .*<$fib>" || true)
[ "$recursive_calls" -eq 2 ] || fail "fib makes $recursive_calls recursive calls, not 2"

# The fill's store: one byte (of a space, or of a byte register that holds
# one), and only byte stores to memory in its loop.
fill=$(closure "$fill_kernel")
grep -Eq 'movb +\$0x20,|mov +\$0x20,%[abcd]x' <<<"$fill" &&
    grep -Eq 'movb +\$0x20,|mov +%[abcd]l,.*\(' <<<"$fill" ||
    fail "fill_kernel has no single-byte store of a space"
wide=$(grep -E 'mov[wl]? +\$0x20(20)+,' <<<"$fill" || true)
[ -z "$wide" ] || fail "fill_kernel stores spaces more than a byte at a time: $wide"

if [ "$failures" -ne 0 ]; then
    echo "check-dos-kernels: $failures problem(s) in $elf" >&2
    exit 1
fi
echo "check-dos-kernels: fib makes both calls, the fill stores bytes, no block instructions"
