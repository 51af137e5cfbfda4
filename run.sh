#!/usr/bin/env bash
# Builds quorvalen (configuring on first use) and starts it in this terminal.
# Installs only what building and running need.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target quorvalen >/dev/null
exec build/quorvalen "$@"
