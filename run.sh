#!/usr/bin/env bash
# Builds quorvalen (configuring on first use) and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target quorvalen >/dev/null
exec build/quorvalen "$@"
