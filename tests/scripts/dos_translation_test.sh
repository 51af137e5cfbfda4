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
flags=(--target=msp430 -std=c++20 -Oz -ffreestanding -nostdinc -fno-exceptions
    -fno-rtti -fno-threadsafe-statics -fno-c++-static-destructors -fno-asynchronous-unwind-tables
    -fno-unwind-tables -ffunction-sections -fdata-sections -Wall -Wextra -Werror
    -Wno-unknown-attributes -isystem platforms/dos/include -Isrc -Iplatforms/dos -Iplatforms/dos/toolchain)
compile=(clang++ -S "${flags[@]}")

failures=0
# One MSP430 assembly file (and its IR, if any) through the translator and
# the assembler, with the translator's further options; the forms it used
# go to its .forms file.
translate() {
    local msp430=$1 name=$2 ir=()
    shift 2
    [ -f "$work/$name.ll" ] && ir=(--ir "$work/$name.ll")
    if ! python3 "$translator" "$msp430" "${ir[@]}" "$@" -o "$work/$name.8086.s" \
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
# The corpus of code with its variables in memory, compiled as the DOS build
# compiles the CPU kernels (the launcher leaves the MSP430 assembly and the
# IR beside the object).
if platforms/dos/toolchain/compile8086.py clang++ "${flags[@]}" --variables-in-memory \
    -o "$work/in_memory.o" -c tests/toolchain/corpus_in_memory.cpp; then
    cp "$work/in_memory.o.ll" "$work/in_memory.ll"
    translate "$work/in_memory.o.msp430.s" in_memory --as-written
else
    echo "FAIL: tests/toolchain/corpus_in_memory.cpp does not compile with its variables in memory"
    failures=$((failures + 1))
fi
echo "translated and assembled $count C++ sources, the hand-written forms and the corpus in memory"

# The corpus: the toolchain test's C++, the runtime's soft float, formatter
# and byte strings, the hand-written forms and the corpus in memory.
corpus_forms=$(cat "$work/tests_toolchain_corpus.cpp.forms" "$work/platforms_dos_runtime_soft_float.cpp.forms" \
    "$work/platforms_dos_runtime_format.cpp.forms" "$work/platforms_dos_runtime_byte_strings.cpp.forms" \
    "$work/forms.forms" "$work/in_memory.forms" 2>/dev/null | sort -u)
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
