#!/usr/bin/env bash
# Builds quorvalen (configuring on first use) and starts it in this terminal,
# in the folder this is run from, which is then its drive C. Installs only
# what building and running need.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
(
    cd "$root"
    scripts/install-deps.sh build
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target quorvalen >/dev/null
)
program=$("$root/scripts/built-path.sh" "$root/build" quorvalen)
exec "$program" "$@"
