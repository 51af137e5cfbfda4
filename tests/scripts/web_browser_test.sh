#!/usr/bin/env bash
# The web edition, build-web/site/ (which run-tests.sh builds first with
# scripts/build-web.sh), in Debian's headless chromium and firefox-esr
# driven by puppeteer-core (tests/web/browser_test.mjs), with real input
# (a keyboard's keys, mouse drags, touch taps): the banner and first page,
# Q at the first page and the button that starts afresh, function and
# cursor keys and Backspace, a CPU-only pass, a disk pass on C with the test
# file in the page's storage, Ctrl-C during the disk tests on a Latin and a
# Cyrillic layout, the 15-key buffer, Ctrl-Break at a question, a letter
# that is no drive and the monochrome adapter; copying a mouse selection
# and the last screen, other keyboards (AltGr, Option, dead keys, an input
# method, paste), the browser's own keys, Tab out and back, what a screen
# reader hears and the accessibility tree, the screen fitted to windows
# from a phone to 4K, the layout before page.js runs, no seams at the pixel
# ratios of phones, displays and zoom, a pass by touch, no drive C without
# synchronous storage, the test file left at load, failures of the worker
# and of loading the program, a start again at once after one, a key
# pressed before the program has started, and the bell after the browser
# suspended the sound.
# A missing site or browser fails the test.
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
SITE_DIR=${QUORVALEN_WEB_SITE:-$("$SOURCE_DIR/scripts/built-path.sh" "$SOURCE_DIR/build-web/cmake" site)}
GOLDEN_PRINT=$("$SOURCE_DIR/scripts/built-path.sh" "$BUILD_DIR" golden_print) || exit 1

"$SOURCE_DIR/tools/web/install-modules.sh" || {
    echo "FAIL: cannot install the node modules of tools/web"
    exit 1
}
# The browser's profile, and with it the page's storage (drive C), lies
# under the build folder, on a real disk.
exec node "$SOURCE_DIR/tests/web/browser_test.mjs" "$SITE_DIR" "$GOLDEN_PRINT" "$BUILD_DIR"
