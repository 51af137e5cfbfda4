# shellcheck shell=bash
# Helpers for checks that run DOS programs in DOSBox: each emulated PC runs
# on a private Xvfb server of its own, with drive C mounted on a scratch
# folder, so that several can run side by side. Keys are typed with xdotool;
# screens are read from the server's screen file by screen_tool.py, and after
# the program a text-page dump (SCRDUMP) and the exit code (ERRORLEVEL) are
# left on drive C.
#
# Source this file after setting DOS_TOOLS (the folder with CHARSET.COM,
# SCRDUMP.COM and KEYWAIT.COM), and GOLDEN_PRINT (the golden_print that the
# build makes of tools/golden_print.cpp) for the comparisons with golden
# screens. It stops every emulator and server it started, and removes its
# work folder, on exit.
#
# An emulated PC is named by a folder under DOS_WORK; the functions below take
# it from EMU, which emu_new sets (cases that run in parallel each set their
# own in their own subshell).

: "${DOS_TOOLS:?DOS_TOOLS must name the folder of the DOS tools}"

DOS_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCREEN_TOOL="$DOS_LIB_DIR/screen_tool.py"
DOS_WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvalen-dosbox.XXXXXX")

# Every process is ended by its own pid, as recorded by emu_start.
emu_stop() {
    local pidfile
    for pidfile in "$EMU/dosbox.pid" "$EMU/xvfb.pid"; do
        [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
        rm -f "$pidfile"
    done
}

dos_cleanup() {
    local emu
    for emu in "$DOS_WORK"/*/; do
        EMU=${emu%/} emu_stop
    done
    rm -rf "$DOS_WORK"
}
trap dos_cleanup EXIT

# The commands the helpers use and the Debian packages that bring them.
DOS_COMMANDS=(dosbox:dosbox Xvfb:xvfb xdotool:xdotool python3:python3 clang:clang ld.lld:lld
    objcopy:binutils)

# dos_install_missing: installs what is missing with scripts/install-deps.sh;
# fails if a command is still missing.
dos_install_missing() {
    local entry missing=()
    for entry in "${DOS_COMMANDS[@]}"; do
        command -v "${entry%%:*}" >/dev/null 2>&1 || missing+=("${entry#*:}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    "$DOS_LIB_DIR/../../scripts/install-deps.sh" emulator >/dev/null
    for entry in "${DOS_COMMANDS[@]}"; do
        command -v "${entry%%:*}" >/dev/null 2>&1 || return 1
    done
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails when SECONDS have passed.
wait_until() {
    local limit=$1 i
    shift
    for ((i = 0; i < limit * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# emu_new NAME: the folder of a fresh emulated PC, DOS_WORK/NAME, with its
# drive C holding the DOS tools; EMU is set to it. Put the program under test
# on $EMU/c before emu_start.
emu_new() {
    EMU="$DOS_WORK/$1"
    mkdir -p "$EMU/c" "$EMU/fb" "$EMU/home"
    cp "$DOS_TOOLS"/*.COM "$EMU/c/"
}

# emu_start MACHINE CYCLES MOUNT_OPTIONS [COMMAND...]: starts the emulated PC
# of EMU. Its autoexec mounts drive C on the folder $EMU/c with
# MOUNT_OPTIONS, shows the calibration screen, then runs the COMMANDs,
# writes the exit code to EXIT.TXT and the screen to SCREEN.BIN, and ends the
# emulator; with EMU_HOLD=1 it waits for a key before it ends, so that the
# window can be read after the program. The whole run ends after EMU_LIMIT
# seconds (default 200) at the latest.
emu_start() {
    emu_write_conf "$@"
    emu_start_x_server 9>>"$DOS_WORK/x-servers.lock" || return 1
    DISPLAY=":$(cat "$EMU/display")" HOME="$EMU/home" SDL_AUDIODRIVER=dummy \
        timeout -k 5 "${EMU_LIMIT:-200}" dosbox -conf "$EMU/dosbox.conf" >"$EMU/dosbox.log" 2>&1 &
    echo $! >"$EMU/dosbox.pid"
}

# emu_start_x_server: an X server on the first free display, taking
# connections. Servers that look for a free display at the same moment can
# take each other's socket, so they start one at a time, under the lock on
# file descriptor 9. The server does not reset when its last client leaves
# (the check that it takes connections is one), since it refuses
# connections while it resets.
emu_start_x_server() {
    flock 9
    Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "$EMU/fb" -nolisten tcp -nocursor -noreset \
        3>"$EMU/display" 9>&- >"$EMU/xvfb.log" 2>&1 &
    echo $! >"$EMU/xvfb.pid"
    if wait_until 10 test -s "$EMU/display" && wait_until 10 emu_x xdotool getmouselocation \
        >/dev/null 2>&1; then
        return 0
    fi
    echo "no X server; its log:"
    cat "$EMU/xvfb.log"
    return 1
}

emu_write_conf() {
    local machine=$1 cycles=$2 mount=$3 code
    shift 3
    sed -e "s/@MACHINE@/$machine/" -e "s/@CYCLES@/$cycles/" "$DOS_LIB_DIR/dosbox.conf.in" \
        >"$EMU/dosbox.conf"
    {
        echo "[autoexec]"
        echo "@ECHO OFF"
        echo "MOUNT C \"$EMU/c\" $mount"
        echo "C:"
        echo "CHARSET"
        printf '%s\n' "$@"
        # ERRORLEVEL n holds for codes of n or more, so the last line of
        # EXIT.TXT is the code (or "many" past 9).
        for code in 0 1 2 3 4 5 6 7 8 9; do echo "IF ERRORLEVEL $code ECHO $code >>EXIT.TXT"; done
        echo "IF ERRORLEVEL 10 ECHO many >>EXIT.TXT"
        echo "SCRDUMP SCREEN.BIN"
        [ "${EMU_HOLD:-0}" = 1 ] && echo "KEYWAIT"
        echo "EXIT"
    } >>"$EMU/dosbox.conf"
}

# emu_x COMMAND...: an X client of the emulator's server, within 10 s.
emu_x() { DISPLAY=":$(cat "$EMU/display")" timeout 10 "$@"; }

emu_window() { emu_x xdotool search --name '^DOSBox' 2>/dev/null | head -1; }

# The window's WIDTHxHEIGHT+X+Y on the server's screen.
emu_geometry() {
    local X Y WIDTH HEIGHT
    eval "$(emu_x xdotool getwindowgeometry --shell "$(emu_window)" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

emu_frame() { echo "$EMU/fb/Xvfb_screen0"; }

emu_running() { [ -s "$EMU/dosbox.pid" ] && kill -0 "$(cat "$EMU/dosbox.pid")" 2>/dev/null; }

# emu_calibrate: waits for the calibration screen, learns the emulator's
# glyphs and colours from it ($EMU/font.json), gives the window the input
# focus and lets the autoexec go on.
emu_calibrate() {
    if ! wait_until 30 test -e "$EMU/c/CHARSET.RDY"; then
        echo "the calibration screen did not come on display :$(cat "$EMU/display")"
        echo "--- the emulator's log:"
        cat "$EMU/dosbox.log"
        echo "--- the X server's log:"
        cat "$EMU/xvfb.log"
        return 1
    fi
    wait_until 10 test -n "$(emu_window)" || { echo "no emulator window"; return 1; }
    emu_geometry >"$EMU/geometry"
    if ! wait_until 10 emu_learn; then
        echo "the calibration screen could not be read:"
        emu_learn
        return 1
    fi
    emu_x xdotool windowfocus --sync "$(emu_window)"
    emu_key space
}

emu_learn() {
    python3 "$SCREEN_TOOL" learn "$(emu_frame)" "$(cat "$EMU/geometry")" "$EMU/font.json"
}

# emu_key KEY...: presses the keys (xdotool names, e.g. Return, ctrl+c).
emu_key() { emu_x xdotool key --delay 80 "$@"; }

# emu_type TEXT: types the text; capitals are pressed with Shift, which the
# emulator needs.
emu_type() {
    local text=$1 keys=() c i
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case $c in
        [a-z0-9]) keys+=("$c") ;;
        [A-Z]) keys+=("shift+$(echo "$c" | tr A-Z a-z)") ;;
        " ") keys+=(space) ;;
        -) keys+=(minus) ;;
        .) keys+=(period) ;;
        *) echo "emu_type: no key for '$c'" >&2; return 1 ;;
        esac
    done
    emu_key "${keys[@]}"
}

# emu_wait SECONDS TEXT...: waits until the window shows every TEXT (and
# none given as "!TEXT") and stands still; the screen as text is left in $EMU/screen.txt. On the time
# limit it prints the screen and fails.
emu_wait() {
    local limit=$1
    shift
    if python3 "$SCREEN_TOOL" wait "$(emu_frame)" "$(cat "$EMU/geometry")" "$EMU/font.json" \
        "$limit" "$@" >"$EMU/screen.txt"; then
        return 0
    fi
    cat "$EMU/screen.txt"
    return 1
}

# emu_row ROW: row ROW (from 0) of the screen that emu_wait last saw.
emu_row() { sed -n "$(($1 + 1))p" "$EMU/screen.txt"; }

# emu_compare GOLDEN_ARGUMENTS...: compares the window cell by cell with
# the golden screen that golden_print prints for the arguments; prints the
# differences (and the cursor's cell, where it is seen) and fails on any.
emu_compare() {
    "${GOLDEN_PRINT:?GOLDEN_PRINT must name golden_print}" "$@" >"$EMU/golden.txt" || return 1
    python3 "$SCREEN_TOOL" compare "$(emu_frame)" "$(cat "$EMU/geometry")" "$EMU/font.json" \
        "$EMU/golden.txt"
}

# emu_compare_dump GOLDEN_ARGUMENTS...: the same for the text-page dump.
emu_compare_dump() {
    "${GOLDEN_PRINT:?GOLDEN_PRINT must name golden_print}" "$@" >"$EMU/golden.txt" || return 1
    python3 "$SCREEN_TOOL" compare-dump "$EMU/c/SCREEN.BIN" "$EMU/golden.txt"
}

emu_dump_ready() { [ "$(stat -c %s "$EMU/c/SCREEN.BIN" 2>/dev/null)" = 4003 ]; }

# emu_window_matches_dump: with EMU_HOLD=1, once the dump is written, the
# window against the dump, every cell: the window reading checked against
# the text page itself. Lets the emulator end afterwards.
emu_window_matches_dump() {
    wait_until 30 emu_dump_ready || { echo "no screen dump"; return 1; }
    sleep 0.3 # a frame or two for the window to catch up
    python3 "$SCREEN_TOOL" compare-window-dump "$(emu_frame)" "$(cat "$EMU/geometry")" \
        "$EMU/font.json" "$EMU/c/SCREEN.BIN"
    local status=$?
    emu_key space
    return $status
}

# emu_end SECONDS: waits for the emulator to end by itself.
emu_end() {
    wait_until "$1" eval '! emu_running'
}

# The program's exit code, as ERRORLEVEL gave it, or "none".
emu_exit_code() {
    local code
    code=$(tail -1 "$EMU/c/EXIT.TXT" 2>/dev/null | tr -d '\r ')
    echo "${code:-none}"
}

# The video mode and cursor row and column of the dump.
emu_dump_info() { python3 "$SCREEN_TOOL" dump-info "$EMU/c/SCREEN.BIN"; }

emu_dump_text() { python3 "$SCREEN_TOOL" dump-text "$EMU/c/SCREEN.BIN"; }

emu_png() {
    python3 "$SCREEN_TOOL" png "$(emu_frame)" "$(cat "$EMU/geometry")" "$1"
}

# The cursor's cell "ROW COL", once the blinking cursor shows (nothing if it
# does not within 15 s: on a loaded machine a reading of the window can take
# longer than the cursor stays lit).
emu_cursor() {
    python3 "$SCREEN_TOOL" cursor "$(emu_frame)" "$(cat "$EMU/geometry")" "$EMU/font.json" 15
}
