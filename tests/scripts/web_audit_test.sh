#!/usr/bin/env bash
# The web edition, build-web/site/ (which run-tests.sh builds first with
# scripts/build-web.sh; scripts/built-path.sh says where it is), by the
# standard checkers (tests/web/audit_test.mjs): axe-core in Debian's
# headless chromium and firefox-esr, WCAG 2.2 A to AAA and best practices
# with no violation, and Lighthouse as a phone loads the page
# (accessibility 100, performance 95 or more, layout shift under 0.1). The
# checkers come from npm with the browser test's modules. A missing site or
# browser fails the test.
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
SITE_DIR=${QUORVALEN_WEB_SITE:-$("$SOURCE_DIR/scripts/built-path.sh" "$SOURCE_DIR/build-web/cmake" site)}

"$SOURCE_DIR/tools/web/install-modules.sh" || {
    echo "FAIL: cannot install the node modules of tools/web"
    exit 1
}
exec node "$SOURCE_DIR/tests/web/audit_test.mjs" "$SITE_DIR" "$BUILD_DIR"
