#!/usr/bin/env bash
# Installs puppeteer-core, axe-core and Lighthouse (pinned: 12.2.3 is the
# last that runs on Debian's Node.js 20) and what they need into
# tools/web/node_modules from the lock file, when they are missing or older
# than the lock. Never a browser: the tests drive the system's chromium and
# firefox-esr.
set -euo pipefail
cd "$(dirname "$0")"
# One install at a time: tests that run side by side may all ask for it, and
# npm ci empties node_modules before it fills it.
exec 9<"$(basename "$0")"
flock 9
if [ ! -d node_modules/puppeteer-core ] || [ ! -d node_modules/lighthouse ] ||
    [ package-lock.json -nt node_modules/.package-lock.json ]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
