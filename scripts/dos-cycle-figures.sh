#!/usr/bin/env bash
# What the three CPU tests would take on the real machines: the PC of our
# own (tools/dos_pc) runs a disk pass of the DOS build on an 8088 and counts
# every instruction's clocks from Intel's tables (tools/x86/clocks8086.cpp,
# which says what they assume) for an IBM PC/XT (4.77 MHz 8088) and the five
# machines of the report's table: a PC AT Model 99 (6 MHz 80286, one wait
# state), a Model 339 (8 MHz, one), a PS/2 60-041 (10 MHz, none), a PS/2
# 80-071 (16 MHz 80386, one) and a Compaq 386 (16 MHz, none). It prints each
# test's predicted time and the CPU index beside the report's table; what
# the count leaves out (DRAM refresh, the BIOS's timer interrupt, the DOS
# calls of the polls and ticks), counted or bounded, and the figures with
# all of it at most; the disk phases' own processor time on the Model 99
# beside their reference times; and the same CPU figures for the three
# kernels written by hand in 8086 code (bench/dos_kernels_8086.s), the
# ideal, with the ratio translated / hand-written per kernel call.
#
#   scripts/dos-cycle-figures.sh [PROGRAM.EXE PROGRAM.elf]
#
# The program defaults to the DOS build's, build-dos/QUORVALE.EXE and its
# linked ELF build-dos/quorvale.elf, brought up to date first, so that the figures
# are those of the sources their first line names (QUORVALEN_DOS_EXECUTABLE
# and QUORVALEN_DOS_ELF, or the arguments, name another program, which is
# then measured as it is); a build that is no 8086 code is reported as not
# timed. The host build (build/, with the tests and benchmarks) is made as
# needed.
set -euo pipefail
# A program given is taken from the folder the script is run in.
given_exe=${1:-${QUORVALEN_DOS_EXECUTABLE:-}}
given_elf=${2:-${QUORVALEN_DOS_ELF:-}}
[ -z "$given_exe" ] || given_exe=$(realpath -m "$given_exe")
[ -z "$given_elf" ] || given_elf=$(realpath -m "$given_elf")
cd "$(dirname "$0")/.."

if [ -z "$given_exe" ]; then
    scripts/build-dos.sh >/dev/null
    label="Figures of $(tools/build-label.sh)"
else
    label="Figures of ${1:-$QUORVALEN_DOS_EXECUTABLE} as it was given"
fi
exe=${given_exe:-$(scripts/built-path.sh build-dos dos_exe)}
elf=${given_elf:-$(scripts/built-path.sh build-dos dos_elf)}
# Named in the output as from the source folder, where they are in it.
exe=${exe#"$PWD/"}
elf=${elf#"$PWD/"}
scripts/install-deps.sh clocks
# The host build with the tests' PC and the benchmarks, whatever made it.
release=()
[ -f build/CMakeCache.txt ] || release=(-DCMAKE_BUILD_TYPE=Release)
cmake -S . -B build "${release[@]}" -DQUORVALEN_TESTS=ON -DQUORVALEN_BENCH=ON >/dev/null
cmake --build build --target dos_cycle_figures >/dev/null
figures=$(scripts/built-path.sh build dos_cycle_figures)
kernels=$(scripts/built-path.sh build dos_kernels_8086)
echo "$label"
echo
"$figures" "$kernels" "$exe" "$elf"
