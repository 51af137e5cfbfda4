#!/usr/bin/env bash
# Builds the DOS executable, build-dos/QUORVALE.COM, with clang and lld
# (installed here when missing), checks the kernels' object code and prints
# the size.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make clang lld binutils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S dos -B build-dos -DCMAKE_TOOLCHAIN_FILE="$PWD/dos/toolchain.cmake" >/dev/null
cmake --build build-dos -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"
scripts/check-dos-kernels.sh build-dos/quorvale.elf
echo "build-dos/QUORVALE.COM: $(stat -c %s build-dos/QUORVALE.COM) bytes"
