#!/usr/bin/env bash
# The 8086 toolchain on the whole program and on the toolchain test's corpus:
# every C++ source of the DOS executable, compiled for the MSP430, translates
# (the translator stops at any form it does not know) and its 8086 assembly
# assembles with GNU as under `.arch i8086`, which refuses every instruction
# the 8086 lacks; and the corpus (tests/toolchain) holds every form that the
# translator accepts, so that each has code of its own to run.
set -u
cd "${SOURCE_DIR:-$(dirname "$0")/../..}" || exit 1

for tool in clang++ as python3; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh dos)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
translator=platforms/dos/toolchain/msp430_to_8086.py
compile=(clang++ --target=msp430 -std=c++20 -Oz -S -ffreestanding -nostdinc -fno-exceptions
    -fno-rtti -fno-threadsafe-statics -fno-c++-static-destructors -fno-asynchronous-unwind-tables
    -fno-unwind-tables -ffunction-sections -fdata-sections -Wall -Wextra -Werror
    -Wno-unknown-attributes -isystem platforms/dos/include -Isrc -Iplatforms/dos -Iplatforms/dos/toolchain)

failures=0
# One MSP430 assembly file (and its IR, if any) through the translator and
# the assembler; the forms it used go to its .forms file.
translate() {
    local msp430=$1 name=$2 ir=()
    [ -f "$work/$name.ll" ] && ir=(--ir "$work/$name.ll")
    if ! python3 "$translator" "$msp430" "${ir[@]}" -o "$work/$name.8086.s" \
        --forms-used "$work/$name.forms"; then
        echo "FAIL: $name does not translate"
        failures=$((failures + 1))
    elif ! as --32 --fatal-warnings -o "$work/$name.o" "$work/$name.8086.s"; then
        echo "FAIL: $name's 8086 assembly does not assemble"
        failures=$((failures + 1))
    fi
}

sources=$(find src platforms/dos/platform platforms/dos/runtime -name '*.cpp' | sort)
count=0
for file in $sources tests/toolchain/corpus.cpp; do
    name=$(echo "$file" | tr / _)
    if "${compile[@]}" -o "$work/$name.s" "$file" &&
        "${compile[@]}" -emit-llvm -o "$work/$name.ll" "$file"; then
        translate "$work/$name.s" "$name"
        count=$((count + 1))
    else
        echo "FAIL: $file does not compile for the MSP430"
        failures=$((failures + 1))
    fi
done
translate tests/toolchain/forms.msp430.s forms
echo "translated and assembled $count C++ sources and the hand-written forms"

# All of them again in one process, in two orders: each output must be the
# one of its own process, as nothing of one file's translation may reach
# the next.
inputs=("$work"/*.cpp.s tests/toolchain/forms.msp430.s)
for order in forward reverse; do
    mkdir -p "$work/$order"
    if ! python3 tests/toolchain/translate_in_one_process.py "$order" "$work/$order" "${inputs[@]}"; then
        echo "FAIL: the translation in one process ($order) stops"
        failures=$((failures + 1))
        continue
    fi
    for input in "${inputs[@]}"; do
        name=$(basename "${input%.s}")
        own=$work/$name.8086.s
        [ "$name" = forms.msp430 ] && own=$work/forms.8086.s
        cmp -s "$own" "$work/$order/$name.8086.s" ||
            { echo "FAIL: $name translates otherwise in one process ($order)"; failures=$((failures + 1)); }
    done
done

# The corpus: the toolchain test's C++, the runtime's soft float, formatter
# and byte strings, and the hand-written forms.
corpus_forms=$(cat "$work/tests_toolchain_corpus.cpp.forms" "$work/platforms_dos_runtime_soft_float.cpp.forms" \
    "$work/platforms_dos_runtime_format.cpp.forms" "$work/platforms_dos_runtime_byte_strings.cpp.forms" \
    "$work/forms.forms" 2>/dev/null | sort -u)
missing=$(comm -23 <(python3 "$translator" --forms | sort -u) <(echo "$corpus_forms"))
if [ -n "$missing" ]; then
    echo "FAIL: forms the translator accepts that the corpus does not hold:"
    echo "$missing" | sed 's/^/  /'
    failures=$((failures + 1))
fi
program_forms=$(cat "$work"/src_*.forms "$work"/platforms_dos_*.forms | sort -u)
echo "the program uses $(echo "$program_forms" | wc -l) forms, the corpus $(echo "$corpus_forms" | wc -l)"

[ $failures -eq 0 ] || exit 1
echo "1 passed, 0 failed"
