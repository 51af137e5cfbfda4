#!/usr/bin/env bash
# Builds the web edition, build-web/site/: the portable sources and the web
# platform compiled to WebAssembly by Debian's emscripten (installed here
# when missing, with what the browser tests need), and the page. Checks the
# kernels in the result and prints the sizes. The site is self-contained and
# needs no special response headers: any static file server can serve it.
#
#   scripts/build-web.sh [--quiet]
#
# --quiet writes the output to build-web/build.log instead, and shows it
# only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
'') ;;
--quiet)
    mkdir -p build-web
    "$0" >build-web/build.log 2>&1 || { cat build-web/build.log; exit 1; }
    exit 0
    ;;
*) sed -n 's/^#   scripts/usage: scripts/p' "$0" >&2; exit 2 ;;
esac

scripts/install-deps.sh web

# Debian's emscripten runs its tools with the system's node and finds their
# modules (acorn) in Debian's folder, which a Node.js from elsewhere does not
# search. Its libraries come prebuilt in a frozen cache, so a first build
# compiles nothing more; its scratch files stay in the build folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
mkdir -p build-web/tmp
export TMPDIR=$PWD/build-web/tmp

emcmake cmake -S platforms/web -B build-web/cmake -DSITE_DIR="$PWD/build-web/site" >/dev/null
cmake --build build-web/cmake -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
site=$(scripts/built-path.sh build-web/cmake site)
scripts/check-web-kernels.sh "$site/quorvalen.wasm" "$(scripts/built-path.sh build-web/cmake web_symbols)"

# The sizes as a browser loads them: each file, and all of them, raw and
# compressed with gzip as a server would send them.
total=0
total_gzip=0
for file in "$site"/*; do
    raw=$(stat -c %s "$file")
    packed=$(gzip -9 -c "$file" | wc -c)
    total=$((total + raw))
    total_gzip=$((total_gzip + packed))
    printf '%-32s %8d bytes, %7d gzip\n' "${file#"$PWD/"}" "$raw" "$packed"
done
printf '%-32s %8d bytes, %7d gzip\n' "${site#"$PWD/"} (all)" "$total" "$total_gzip"
