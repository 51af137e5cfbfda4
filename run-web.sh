#!/usr/bin/env bash
# Builds the web edition (build-web/site/) and serves it with a plain static
# file server on this machine, printing the address to open. The port is
# the first argument (8000 when none is given); Ctrl-C stops the server.
set -euo pipefail
cd "$(dirname "$0")"
port=${1:-8000}
scripts/build-web.sh
site=$(scripts/built-path.sh build-web/cmake site)
echo
echo "Open http://127.0.0.1:$port/ in a browser (Ctrl-C stops the server)."
echo "The monochrome adapter: http://127.0.0.1:$port/?mono"
exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
