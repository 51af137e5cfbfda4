#!/usr/bin/env bash
# Builds the DOS executable, build-dos/QUORVALE.EXE: clang compiles for the
# MSP430 target, platforms/dos/toolchain/ translates to 8086 assembly, GNU as and lld
# make the .EXE (all installed here when missing). Checks the kernels'
# object code and that no x87 instruction is left (the whole scan for
# 8086 code, scripts/check-dos-8086.sh, needs the host build and runs among
# the tests), puts it on a 360 KB floppy image with a text on running it,
# build-dos/quorvalen-360k.img (with mtools), and prints the sizes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh dos

# A build folder that CMake set up from another source folder (the edition
# moved to platforms/dos/) is set up anew.
if [ -f build-dos/CMakeCache.txt ] &&
    ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD/platforms/dos" build-dos/CMakeCache.txt; then
    rm -rf build-dos
fi
cmake -S platforms/dos -B build-dos -DCMAKE_TOOLCHAIN_FILE="$PWD/platforms/dos/toolchain.cmake" >/dev/null
cmake --build build-dos -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"
exe=$(scripts/built-path.sh build-dos dos_exe)
elf=$(scripts/built-path.sh build-dos dos_elf)
scripts/check-dos-kernels.sh "$elf"
scripts/check-dos-no-x87.sh "$elf"

# The floppy image beside the .EXE; the text goes on it with DOS's line
# ends, for TYPE.
folder=$(dirname "$exe")
image=$folder/quorvalen-360k.img
sed 's/$/\r/' platforms/dos/README.TXT >"$folder/README.TXT"
rm -f "$image"
export MTOOLS_SKIP_CHECK=1
mformat -C -i "$image" -f 360 -v QUORVALEN ::
mcopy -i "$image" "$exe" "$folder/README.TXT" ::

sizes=$(tools/dos/exe-sizes.sh "$exe" "$elf")
declare -A size
while read -r name bytes; do size[$name]=$bytes; done <<<"$sizes"
echo "${exe#"$PWD/"}: ${size[file]} bytes; code ${size[code]} of 65536 bytes;" \
    "memory ${size[memory]} bytes as its header asks (PSP, program, stack)," \
    "$((size[memory] + size[buffer])) with the disk buffer"
echo "${image#"$PWD/"}: $(stat -c %s "$image") bytes, holding: $(mdir -i "$image" -b :: | tr '\n' ' ')"
