#!/usr/bin/env bash
# The web edition's commands as the README gives them, on a fresh clone:
# "./run-web.sh PORT" builds the site and serves it on that port, printing
# the address; the page, its script and its WebAssembly come from there as
# the build made them, also with ?mono; Ctrl-C ends the server. Then
# scripts/take-web-screenshots.sh, told a scratch folder, makes there each
# picture of the web edition that docs/screenshots/ holds. The clone is
# left as clean as it came.
set -u
. "$(dirname "$0")/fresh_clone_lib.sh"

SERVE_LIMIT=480 # seconds for the first build and the server's start, on a busy machine

grep -qF -- "./run-web.sh [PORT]" "$CLONE/README.md" || fail "the README no longer gives ./run-web.sh [PORT]"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
server_pid=""
clean_up() { [ -n "$server_pid" ] && kill -- "-$server_pid" 2>/dev/null; }

# --- ./run-web.sh PORT ---------------------------------------------------------------
(cd "$CLONE" && exec setsid ./run-web.sh "$port" >"$WORK/server.out" 2>&1) &
server_pid=$!
address="http://127.0.0.1:$port/"
for ((i = 0; i < SERVE_LIMIT * 10; i++)); do
    grep -qF "Open $address in a browser" "$WORK/server.out" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
grep -qF "Open $address in a browser" "$WORK/server.out" && pass "./run-web.sh $port gives the address" ||
    fail "./run-web.sh $port printed no address: $(tail -c 1500 "$WORK/server.out")"

# fetch PATH FILE: the server's answer to PATH, in FILE.
fetch() {
    python3 - "$address${1#/}" "$2" <<'PY'
import sys, time, urllib.request
for attempt in range(50):
    try:
        with urllib.request.urlopen(sys.argv[1], timeout=10) as answer:
            open(sys.argv[2], 'wb').write(answer.read())
        sys.exit(0)
    except OSError:
        time.sleep(0.2)
sys.exit(1)
PY
}
if site=$(cd "$CLONE" && scripts/built-path.sh build-web/cmake site); then
    for path in / "/?mono" /page.js /quorvalen.wasm; do
        file=${path#/}
        file=${file%%\?*}
        [ -n "$file" ] || file=index.html
        if fetch "$path" "$WORK/fetched" && cmp -s "$WORK/fetched" "$site/$file"; then
            pass "the server gives $path: the site's $file"
        else
            fail "the server's answer to $path is not the site's $file"
        fi
    done
else
    fail "the clone's web build records no site"
fi
kill -INT -- "-$server_pid" 2>/dev/null
for ((i = 0; i < 50; i++)); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$server_pid" 2>/dev/null; then
    fail "Ctrl-C did not end the server"
else
    server_pid=""
    pass "Ctrl-C ends the server"
fi

# --- scripts/take-web-screenshots.sh FOLDER -------------------------------------------
shots="$WORK/pictures"
if (cd "$CLONE" && scripts/take-web-screenshots.sh "$shots") >"$WORK/shots.out" 2>&1; then
    pass "scripts/take-web-screenshots.sh $shots ends with 0"
else
    fail "scripts/take-web-screenshots.sh: $(tail -c 1500 "$WORK/shots.out")"
fi
kept=$(cd "$CLONE/docs/screenshots" && ls -- web-*.png)
[ -n "$kept" ] || fail "docs/screenshots/ holds no picture of the web edition"
for picture in $kept; do
    file="$shots/$picture"
    size=$(png_size "$file")
    [ -n "$size" ] && pass "$picture: a $size picture, made anew" || fail "$picture: no picture at $file"
done

clone_is_clean
finish
