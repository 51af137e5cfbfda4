# The steps that the tests of ./run-dos.sh share: the tools they need, a
# private X server for DOSBox's window, and Q typed into that window until
# the launcher has ended. Sourced; the test defines fail and pass, and keeps
# xvfb_pid and launcher_pid for its clean-up.

# need_emulator_tools: ends the test when DOSBox, Xvfb or xdotool is missing.
need_emulator_tools() {
    local tool
    for tool in dosbox Xvfb xdotool; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "FAIL: $tool is missing (scripts/install-deps.sh emulator installs it)"
            exit 1
        }
    done
}

# start_private_x FOLDER: an X server of this test's own (its display
# number written to FOLDER/display), in DISPLAY, its process in xvfb_pid.
# Fails when none comes up.
start_private_x() {
    local i
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$1/display" \
        >"$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for ((i = 0; i < 100; i++)); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    [ -s "$1/display" ] || { cat "$1/xvfb.log"; return 1; }
    export DISPLAY=":$(cat "$1/display")"
}

# quit_launcher SECONDS WHAT: presses Q in DOSBox's window until the
# launcher in launcher_pid has ended (keys typed before the program waits
# are type-ahead, which its first question discards), then passes when the
# launcher ended with 0, saying WHAT. Fails when it did not end within
# SECONDS or ended with another code.
quit_launcher() {
    local i window code
    for ((i = 0; i < $1 * 2; i++)); do
        if ! kill -0 "$launcher_pid" 2>/dev/null; then
            wait "$launcher_pid"
            code=$?
            launcher_pid=""
            [ $code = 0 ] && pass "$2" || fail "the launcher ended with $code"
            return
        fi
        window=$(xdotool search --name '^DOSBox' 2>/dev/null | head -1)
        if [ -n "$window" ]; then
            xdotool windowfocus --sync "$window" 2>/dev/null
            xdotool key q 2>/dev/null
        fi
        sleep 0.5
    done
    fail "the launcher did not end within $1 s"
    return 1
}
