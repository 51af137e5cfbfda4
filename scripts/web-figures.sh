#!/usr/bin/env bash
# Figures of the web edition (bench/web_bench.mjs): the site's size, raw and
# with gzip, the time from page load to the banner in headless chromium, and
# one disk pass on C. Builds the site first.
#
#   scripts/web-figures.sh [LOADS]    # default: 20 loads
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-web.sh --quiet
site=$(scripts/built-path.sh build-web/cmake site)
tools/web/install-modules.sh
echo "Figures of $(tools/build-label.sh)"
echo
node bench/web_bench.mjs "$site" build-web "${1:-20}"
