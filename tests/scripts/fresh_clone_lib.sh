# shellcheck shell=bash
# Helpers for the tests that run the commands of the README, the docs and
# the manual page as a user types them, on a fresh clone: the source
# folder's commit (HEAD, so without changes not yet committed) cloned into
# a scratch folder under the build folder, on a real disk, with a home
# folder of its own. Source this file: it makes the clone, $CLONE, in the
# work folder $WORK, and on exit ends its terminal, calls the caller's
# own clean_up when there is one, and removes $WORK.

: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# finish: the summary and the exit code.
finish() {
    [ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
    echo "all checks passed"
    exit 0
}

commit=$(git -C "$SOURCE_DIR" rev-parse --verify -q HEAD) || {
    echo "$SOURCE_DIR is no git checkout with a commit, so there is nothing to clone; skipping"
    exit 77
}
WORK=$(mktemp -d "$BUILD_DIR/fresh-clone.XXXXXX")
CLONE="$WORK/clone"
# tmux's sockets, in a short path of their own (a socket's path is limited
# to about 100 characters).
SOCKETS=$(mktemp -d /tmp/fresh-clone-tmux.XXXXXX)
TERMINAL_SOCKET="fresh-clone-$$-$RANDOM"
on_exit() {
    tmux -L "$TERMINAL_SOCKET" kill-server >/dev/null 2>&1
    # A tmux server that a command typed in the terminal started.
    [ "${TMUX_TMPDIR:-}" = "$SOCKETS" ] && tmux kill-server >/dev/null 2>&1
    [ "$(type -t clean_up)" = function ] && clean_up
    rm -rf "$WORK" "$SOCKETS"
}
trap on_exit EXIT
trap 'exit 1' INT TERM HUP
git clone -q --no-checkout "$SOURCE_DIR" "$CLONE" && git -C "$CLONE" checkout -q --detach "$commit" ||
    { echo "FAIL: cannot clone $SOURCE_DIR"; exit 1; }
[ -z "$(git -C "$SOURCE_DIR" status --porcelain --untracked-files=no)" ] ||
    echo "note: the clone is of commit $commit, without the source folder's changes not yet committed"

# A home of the user's own: DOSBox's settings, ~/.local. npm keeps its
# cache where it was, so that its modules are fetched once. man finds pages
# by the path, as for a user who has not set MANPATH.
export npm_config_cache=${npm_config_cache:-$HOME/.npm}
export HOME="$WORK/home" TMUX_TMPDIR="$SOCKETS"
unset TMUX MANPATH
mkdir -p "$HOME"
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE NO_COLOR

# clone_is_clean: the clone holds no file that git does not ignore and no
# change, as a user's would after the commands.
clone_is_clean() {
    local changes
    changes=$(git -C "$CLONE" status --porcelain)
    [ -z "$changes" ] && pass "the clone is left as clean as it came" ||
        fail "the commands left in the clone: $changes"
}

# --- An 80x25 terminal with a shell in it, where the commands are typed ---------

term() { tmux -L "$TERMINAL_SOCKET" -f /dev/null "$@"; }

# terminal_start FOLDER: the terminal, its shell in FOLDER (a shell outside
# tmux, with ~/.local/bin on its path as Debian's ~/.profile puts it).
terminal_start() {
    term new-session -d -x 80 -y 25 -s user -c "$1" \
        "env -u TMUX PATH=$HOME/.local/bin:$PATH PS1='$ ' bash --norc --noprofile -i"
    wait_for '$' 10 >/dev/null
}
type_line() {
    term send-keys -t user -l -- "$1"
    term send-keys -t user Enter
}
press() { term send-keys -t user "$@"; }
screen() { term capture-pane -p -t user; }
foreground() { term display-message -p -t user '#{pane_current_command}'; }
foreground_folder() { term display-message -p -t user '#{pane_current_path}'; }
# shell_waits: the shell runs no command (it has no child).
shell_waits() { ! pgrep -P "$(term display-message -p -t user '#{pane_pid}')" >/dev/null; }

# watch_for TEXT SECONDS STOP: until the terminal shows TEXT, or, with STOP
# true, until the command typed has ended without showing it; shows the
# screen if it does not show TEXT.
watch_for() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        screen | grep -qF -- "$1" && return 0
        [ "$3" = true ] && [ $i -gt 10 ] && shell_waits && break
        sleep 0.1
    done
    echo "--- the terminal, waiting for '$1':"
    screen
    echo "---"
    return 1
}
# wait_for TEXT SECONDS: until the terminal shows TEXT.
wait_for() { watch_for "$1" "$2" false; }
# wait_for_program TEXT SECONDS: until the terminal shows TEXT, or the
# command typed has ended without showing it.
wait_for_program() { watch_for "$1" "$2" true; }

# wait_for_shell SECONDS: until the command typed has ended and the shell
# waits again.
wait_for_shell() {
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        shell_waits && return 0
        sleep 0.1
    done
    return 1
}

# read_exit_code: LAST_CODE, the exit code of the command that has just
# ended, as the shell gives it ("none" when it does not).
shown_codes=0
read_exit_code() {
    local i
    shown_codes=$((shown_codes + 1))
    type_line "echo \"exit code $shown_codes: \$?\""
    LAST_CODE=""
    for ((i = 0; i < 100; i++)); do
        LAST_CODE=$(screen | sed -n "s/^exit code $shown_codes: \\([0-9][0-9]*\\)\$/\\1/p")
        [ -n "$LAST_CODE" ] && return
        sleep 0.1
    done
    LAST_CODE=none
}

# png_size FILE: WIDTHxHEIGHT of the PNG picture in FILE, nothing when FILE
# is no PNG.
png_size() {
    python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n"
print("%dx%d" % struct.unpack(">II", data[16:24]))' "$1" 2>/dev/null
}
