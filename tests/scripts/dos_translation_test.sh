#!/usr/bin/env bash
# The 8086 toolchain on the whole program and on the toolchain test's corpus,
# with each compiler that the DOS build takes (clang 14 and clang 19): every
# C++ source of the DOS executable, compiled for the MSP430, translates (the
# translator stops at any form it does not know) and its 8086 assembly
# assembles with GNU as under `.arch i8086`, which refuses every instruction
# the 8086 lacks; so do the CPU kernels and the corpus of code with its
# variables in memory, compiled and translated as the build compiles the
# kernels; translated again all in one process, in two orders, each file
# gives what its own process gave; and the corpus (tests/toolchain), as the
# two compilers write it, holds every form that the translator accepts, so
# that each has code of its own to run.
set -u
cd "${SOURCE_DIR:-$(dirname "$0")/../..}" || exit 1

compilers=(clang++ clang++-19)
for tool in "${compilers[@]}" as python3 cmake; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh dos)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
translator=platforms/dos/toolchain/msp430_to_8086.py
# The DOS build's own compile options, on its target, with its include folders.
mapfile -t build_options < <(cmake -P platforms/dos/print_compile_options.cmake)
[ ${#build_options[@]} -gt 0 ] || { echo "FAIL: platforms/dos/print_compile_options.cmake prints no option"; exit 1; }
flags=(--target=msp430 -std=c++20 "${build_options[@]}" -isystem platforms/dos/include -Isrc -Iplatforms)

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# One MSP430 assembly file (and its IR, if any) through the translator and
# the assembler into the folder out, with the translator's further options;
# the forms it used go to its .forms file.
translate() {
    local msp430=$1 out=$2 name=$3 ir=()
    shift 3
    [ -f "$out/$name.ll" ] && ir=(--ir "$out/$name.ll")
    if ! python3 "$translator" "$msp430" "${ir[@]}" "$@" -o "$out/$name.8086.s" \
        --forms-used "$out/$name.forms"; then
        fail "$name does not translate ($(basename "$out"))"
    elif ! as --32 --fatal-warnings -o "$out/$name.o" "$out/$name.8086.s"; then
        fail "$name's 8086 assembly does not assemble ($(basename "$out"))"
    fi
}

# The inputs of one folder again, in one process, in both orders: each
# output must be the one of its own process, as nothing of one file's
# translation may reach the next. The code with its variables in memory is
# translated as written, as the build translates it.
translate_in_one_process() {
    local out=$1 order input name
    local inputs=("$out"/*.cpp.s tests/toolchain/forms.msp430.s) as_written=("$out"/*.in_memory.s)
    for order in forward reverse; do
        mkdir -p "$out/$order"
        if ! python3 tests/toolchain/translate_in_one_process.py "$order" "$out/$order" \
            "${inputs[@]}" --as-written "${as_written[@]}"; then
            fail "the translation in one process ($order, $(basename "$out")) stops"
            continue
        fi
        for input in "${inputs[@]}" "${as_written[@]}"; do
            name=$(basename "${input%.s}")
            cmp -s "$out/${name%.msp430}.8086.s" "$out/$order/$name.8086.s" ||
                fail "$name translates otherwise in one process ($order, $(basename "$out"))"
        done
    done
}

sources=$(find src platforms/dos -name '*.cpp' | sort)
# The sources that the DOS build compiles with every variable in memory, and
# the corpus of such code.
mapfile -t in_memory < <(cmake -DLIST=in-memory-sources -P platforms/dos/print_compile_options.cmake)
[ ${#in_memory[@]} -gt 0 ] || { echo "FAIL: the DOS build compiles no source with its variables in memory"; exit 1; }
in_memory+=(tests/toolchain/corpus_in_memory.cpp)
corpus_forms=
for clang in "${compilers[@]}"; do
    out=$work/$clang
    mkdir -p "$out"
    count=0
    for file in $sources tests/toolchain/corpus.cpp; do
        name=$(echo "$file" | tr / _)
        if "$clang" -S "${flags[@]}" -o "$out/$name.s" "$file" &&
            "$clang" -S "${flags[@]}" -emit-llvm -o "$out/$name.ll" "$file"; then
            translate "$out/$name.s" "$out" "$name"
            count=$((count + 1))
        else
            fail "$file does not compile for the MSP430 with $clang"
        fi
    done
    translate tests/toolchain/forms.msp430.s "$out" forms
    # Compiled as the DOS build compiles the CPU kernels: the launcher
    # leaves the MSP430 assembly, the IR, its 8086 assembly and the
    # translator's options (--as-written) beside the object, and those
    # options give its 8086 assembly again, as scripts/compare-translations.sh
    # relies on.
    for file in "${in_memory[@]}"; do
        name=$(echo "$file" | tr / _).in_memory
        if ! platforms/dos/toolchain/compile8086.py "$clang" "${flags[@]}" --variables-in-memory \
            -o "$out/$name.o" -c "$file"; then
            fail "$file does not compile with its variables in memory with $clang"
            continue
        fi
        cp "$out/$name.o.msp430.s" "$out/$name.s"
        cp "$out/$name.o.ll" "$out/$name.ll"
        options=()
        [ -f "$out/$name.o.translator-options" ] && mapfile -t options <"$out/$name.o.translator-options"
        [ "${options[*]}" = --as-written ] ||
            fail "the launcher records the options '${options[*]}' for $file, not --as-written"
        translate "$out/$name.s" "$out" "$name" "${options[@]}"
        cmp -s "$out/$name.o.8086.s" "$out/$name.8086.s" ||
            fail "$file translated with the recorded options is not what the launcher wrote ($clang)"
    done
    translate_in_one_process "$out"
    program_forms=$(cat "$out"/src_*.forms "$out"/platforms_dos_*.forms | sort -u)
    echo "$("$clang" --version | head -n 1): translated and assembled $count C++ sources, the hand-written forms and ${#in_memory[@]} sources with their variables in memory, in one process too; the program uses $(echo "$program_forms" | wc -l) forms"
    # The corpus: the toolchain test's C++, the runtime's soft float,
    # formatter and byte strings, the hand-written forms and the corpus in
    # memory.
    corpus_forms+=$(cat "$out/tests_toolchain_corpus.cpp.forms" "$out/platforms_dos_runtime_soft_float.cpp.forms" \
        "$out/platforms_dos_runtime_format.cpp.forms" "$out/platforms_dos_runtime_byte_strings.cpp.forms" \
        "$out/forms.forms" "$out/tests_toolchain_corpus_in_memory.cpp.in_memory.forms" 2>/dev/null)$'\n'
done

corpus_forms=$(echo "$corpus_forms" | sed '/^$/d' | sort -u)
missing=$(comm -23 <(python3 "$translator" --forms | sort -u) <(echo "$corpus_forms"))
if [ -n "$missing" ]; then
    fail "forms the translator accepts that the corpus does not hold:"
    echo "$missing" | sed 's/^/  /'
fi
echo "the corpus holds $(echo "$corpus_forms" | wc -l) forms"

[ $failures -eq 0 ] || exit 1
echo "1 passed, 0 failed"
