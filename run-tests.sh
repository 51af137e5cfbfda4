#!/usr/bin/env bash
# Builds everything (configuring on first use), the DOS executable too, and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
# The DOS executable, before the tests start, so that its build does not
# share the machine with them; the emulator check runs it in DOSBox.
scripts/build-dos.sh
cd build
ctest --output-on-failure -j"$(nproc)"
