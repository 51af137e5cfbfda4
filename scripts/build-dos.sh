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
# its own (for example build-dos-clang19), taken from the folder the script
# is run in. CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (at most 8 by
# default).
set -euo pipefail
usage() { sed -n 's/^#   scripts/usage: scripts/p' "$0" >&2; exit 2; }

clang=clang++ dir=
while [ $# -gt 0 ]; do
    case $1 in
    --clang) [ $# -ge 2 ] || usage; clang=$2; shift 2 ;;
    --build-dir) [ $# -ge 2 ] || usage; dir=$(realpath -m "$2"); shift 2 ;;
    *) usage ;;
    esac
done
cd "$(dirname "$0")/.."
dir=${dir:-build-dos}

scripts/install-deps.sh dos

# A DOS build folder that CMake set up for another compiler is set up anew;
# a folder of any other build is left alone.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "QUORVALEN_DOS_CLANG:STRING=$clang" "$dir/CMakeCache.txt"; then
    if ! grep -q "^QUORVALEN_DOS_CLANG:" "$dir/CMakeCache.txt"; then
        echo "build-dos.sh: $dir holds another build than the DOS edition's; name another folder" >&2
        exit 1
    fi
    rm -rf "$dir"
fi
cmake -S platforms/dos -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/platforms/dos/toolchain.cmake" \
    -DQUORVALEN_DOS_CLANG="$clang" >/dev/null
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
exe=$(scripts/built-path.sh "$dir" dos_exe)
elf=$(scripts/built-path.sh "$dir" dos_elf)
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

sizes=$(tools/dos-exe-sizes.sh "$exe" "$elf")
declare -A size
while read -r name bytes; do size[$name]=$bytes; done <<<"$sizes"
echo "${exe#"$PWD/"}: ${size[file]} bytes; code ${size[code]} of 65536 bytes;" \
    "memory ${size[memory]} bytes as its header asks (PSP, program, stack)," \
    "$((size[memory] + size[buffer])) with the disk buffer ($("$clang" --version | head -n 1))"
echo "${image#"$PWD/"}: $(stat -c %s "$image") bytes, holding: $(mdir -i "$image" -b :: | tr '\n' ' ')"
