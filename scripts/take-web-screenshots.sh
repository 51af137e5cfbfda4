#!/usr/bin/env bash
# Takes the pictures of the web edition (web-banner.png, web-report.png,
# web-phone.png) in headless chromium, in docs/screenshots/ or in the folder
# given; builds the site first.
#   scripts/take-web-screenshots.sh [FOLDER]
set -euo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/../docs/screenshots}")
cd "$(dirname "$0")/.."
mkdir -p "$out"
scripts/build-web.sh --quiet
site=$(scripts/built-path.sh build-web/cmake site)
tools/web/install-modules.sh
node scripts/web-screenshots.mjs "$site" build-web "$out"
