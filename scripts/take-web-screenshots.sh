#!/usr/bin/env bash
# Takes the pictures of the web edition in docs/screenshots/ (web-banner.png,
# web-report.png, web-phone.png) in headless chromium; builds the site first.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build-web
scripts/build-web.sh >build-web/build.log 2>&1 || {
    cat build-web/build.log
    exit 1
}
tools/web/install-modules.sh
node scripts/web-screenshots.mjs build-web/site build-web docs/screenshots
