#!/usr/bin/env bash
# Builds the DOS executable, build-dos/QUORVALE.EXE: clang compiles for the
# MSP430 target, platforms/dos/toolchain/ translates to 8086 assembly, GNU as and lld
# make the .EXE (all installed here when missing). Checks the kernels'
# object code and that no x87 instruction is left (the whole scan for
# 8086 code, scripts/check-dos-8086.sh, needs the host build and runs among
# the tests), puts it on a 360 KB floppy image with a text on running it,
# build-dos/quorvalen-360k.img (with mtools), and prints the sizes.
#
#   scripts/build-dos.sh [--clang CLANG++ --build-dir DIR]
#
# The compiler is Debian's clang++ (clang 14 on Debian 12) unless --clang
# names another that the build takes (clang++-19), with a build folder of
# its own (for example build-dos-clang19).
set -euo pipefail
cd "$(dirname "$0")/.."

clang=clang++ dir=build-dos
while [ $# -gt 0 ]; do
    case $1 in
    --clang) clang=$2; shift 2 ;;
    --build-dir) dir=$2; shift 2 ;;
    *) sed -n 's/^#   scripts/usage: scripts/p' "$0" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh dos

# A build folder that CMake set up from another source folder (the edition
# moved to platforms/dos/) or for another compiler is set up anew.
if [ -f "$dir/CMakeCache.txt" ] &&
    { ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD/platforms/dos" "$dir/CMakeCache.txt" ||
        ! grep -qx "QUORVALEN_DOS_CLANG:STRING=$clang" "$dir/CMakeCache.txt"; }; then
    rm -rf "$dir"
fi
cmake -S platforms/dos -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/platforms/dos/toolchain.cmake" \
    -DQUORVALEN_DOS_CLANG="$clang" >/dev/null
cmake --build "$dir" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"
scripts/check-dos-kernels.sh "$dir/quorvale.elf"
scripts/check-dos-no-x87.sh "$dir/quorvale.elf"

# The text goes on the floppy with DOS's line ends, for TYPE.
image=$dir/quorvalen-360k.img
sed 's/$/\r/' platforms/dos/README.TXT >"$dir/README.TXT"
rm -f "$image"
export MTOOLS_SKIP_CHECK=1
mformat -C -i "$image" -f 360 -v QUORVALEN ::
mcopy -i "$image" "$dir/QUORVALE.EXE" "$dir/README.TXT" ::

echo "$dir/QUORVALE.EXE: $(stat -c %s "$dir/QUORVALE.EXE") bytes, code $(( $(nm "$dir/quorvale.elf" | awk '$3 == "__code_bytes" { print "0x" $1 }') )) of 65536 bytes ($("$clang" --version | head -n 1))"
echo "$image: $(stat -c %s "$image") bytes, holding: $(mdir -i "$image" -b :: | tr '\n' ' ')"
