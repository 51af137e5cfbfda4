#!/usr/bin/env bash
# Installs iced-x86 into tools/x86/iced/node_modules from the lock file, when
# it is missing or older than the lock.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules/iced-x86 ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
