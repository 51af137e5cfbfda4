#!/usr/bin/env bash
# Installs iced-x86 into tools/x86/iced/node_modules from the lock file, when
# it is missing or older than the lock.
set -euo pipefail
cd "$(dirname "$0")"
# One install at a time: tests that run side by side may all ask for it, and
# npm ci empties node_modules before it fills it.
exec 9<"$(basename "$0")"
flock 9
if [ ! -d node_modules/iced-x86 ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
