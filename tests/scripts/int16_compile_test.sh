#!/usr/bin/env bash
# The C++ of the DOS executable (the portable sources, the DOS platform and
# the DOS runtime) compiled for a target
# with the data model of the DOS small model: 16-bit int and pointers,
# 32-bit long. Clang's MSP430 target has that model. Every conversion that
# loses bits or turns a sign, every comparison of signed with unsigned, is
# an error here, as is a constant expression (a static_assert) whose
# arithmetic overflows 16 bits: what a 32-bit int hides on the host and on
# the 386 build shows.
set -u
cd "${SOURCE_DIR:-$(dirname "$0")/../..}" || exit 1

command -v clang++ >/dev/null || { echo "FAIL: clang++ is missing (scripts/install-deps.sh dos)"; exit 1; }
# The DOS build's own options and warnings, on its target.
mapfile -t build_options < <(cmake -P platforms/dos/print_compile_options.cmake)
[ ${#build_options[@]} -gt 0 ] || { echo "FAIL: platforms/dos/print_compile_options.cmake prints no option"; exit 1; }
target=(--target=msp430 -std=c++20 "${build_options[@]}" -isystem platforms/dos/include -Isrc -Iplatforms)
# The conversions on top.
warnings=(-Wconversion -Wsign-conversion -Wsign-compare)

model='static_assert(sizeof(int) == 2 && sizeof(long) == 4 && sizeof(void*) == 2 &&
                     sizeof(__SIZE_TYPE__) == 2 && sizeof(double) == 8);'
if ! echo "$model" | clang++ "${target[@]}" -fsyntax-only -x c++ - 2>/dev/null; then
    echo "FAIL: clang++ --target=msp430 does not give 16-bit int and pointers"
    exit 1
fi

sources=$(find src platforms/dos -name '*.cpp' | sort)
[ -n "$sources" ] || { echo "FAIL: no sources found"; exit 1; }
failures=0
for file in $sources; do
    if ! clang++ "${target[@]}" "${warnings[@]}" -fsyntax-only "$file"; then
        echo "FAIL: $file"
        failures=$((failures + 1))
    fi
done
if [ $failures -gt 0 ]; then
    echo "$failures of $(echo "$sources" | wc -w) files do not compile cleanly with 16-bit int"
    exit 1
fi
echo "16-bit int: all $(echo "$sources" | wc -w) files compile without a warning"
