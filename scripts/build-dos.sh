#!/usr/bin/env bash
# Builds the DOS executable, build-dos/QUORVALE.COM, with clang and lld
# (installed here when missing), checks the kernels' object code and that no
# x87 instruction is left, and prints the size.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh dos

cmake -S dos -B build-dos -DCMAKE_TOOLCHAIN_FILE="$PWD/dos/toolchain.cmake" >/dev/null
cmake --build build-dos -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"
scripts/check-dos-kernels.sh build-dos/quorvale.elf
scripts/check-dos-no-x87.sh build-dos/quorvale.elf
echo "build-dos/QUORVALE.COM: $(stat -c %s build-dos/QUORVALE.COM) bytes"
