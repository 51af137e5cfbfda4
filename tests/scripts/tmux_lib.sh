# Helpers for tests that run the program in a real terminal: a detached tmux
# session (80x25 unless PANE_SIZE says otherwise) on a socket of its own, so
# that parallel runs never meet.
# Source this file; it cleans up its server and work folder on exit.

: "${QUORVALEN_BIN:?QUORVALEN_BIN must name the program}"

if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed; skipping"
    exit 77
fi

TMUX_SOCKET="quorvalen-test-$$-${RANDOM}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvalen-tmux.XXXXXX")
PROGRAM_DIR="$WORK" # the program's current folder, its drive C
export TERM="${TERM:-xterm}"
[ "$TERM" = dumb ] && export TERM=xterm

tm() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# start_program [NAME=VALUE...]: runs the program in a fresh session of
# PANE_SIZE (columns x rows, 80x25 unless set) with the given environment
# (values may hold spaces), under a shell with job control as a user's would
# be, in PROGRAM_DIR, and with a file-size limit of PROGRAM_FILE_LIMIT KB
# where that is set. The wrapper records the terminal
# modes before and after, the program's pid and its exit code. When the
# program stops (Ctrl-Z) the wrapper records the modes, waits for
# resume_program, and brings it back to the foreground.
start_program() {
    rm -f "$WORK"/stty.* "$WORK"/exit.code "$WORK"/pid "$WORK"/stopped "$WORK"/resume \
        "$WORK"/go "$WORK"/raw.out
    tm kill-server >/dev/null 2>&1
    # Each run gets a server of its own: a new session started on the old
    # socket could meet the old server while it is still going away (on a
    # loaded machine it then fails with "server exited unexpectedly").
    TMUX_SOCKET="quorvalen-test-$$-${RANDOM}-${RANDOM}"
    local limit="" settings=""
    [ -n "${PROGRAM_FILE_LIMIT:-}" ] && limit="ulimit -f $PROGRAM_FILE_LIMIT"
    [ $# -gt 0 ] && settings=$(printf '%q ' "$@")
    # The trap: a non-interactive bash whose foreground job dies of SIGINT
    # would die with it, and the exit code would go unrecorded.
    cat >"$WORK/run.sh" <<WRAPPER
set -m
trap : INT
stty -g >"$WORK/stty.before"
while [ ! -e "$WORK/go" ]; do sleep 0.05; done
$limit
sh -c 'echo \$\$ >"$WORK/pid"; exec "\$@"' sh env $settings "$QUORVALEN_BIN"
code=\$?
while [ \$code = 148 ]; do
    stty -g >"$WORK/stty.stopped"
    : >"$WORK/stopped"
    while [ ! -e "$WORK/resume" ]; do sleep 0.1; done
    rm -f "$WORK/resume" "$WORK/stopped"
    fg >/dev/null
    code=\$?
done
echo \$code >"$WORK/exit.code.part"
stty -g >"$WORK/stty.after"
mv "$WORK/exit.code.part" "$WORK/exit.code"
exec sleep 600
WRAPPER
    local size=${PANE_SIZE:-80x25}
    tm new-session -d -x "${size%x*}" -y "${size#*x}" -c "$PROGRAM_DIR" -s t \
        "bash --norc --noprofile '$WORK/run.sh'"
    # Everything the program writes to the terminal is recorded as well.
    tm pipe-pane -t t -o "cat >>'$WORK/raw.out'"
    : >"$WORK/go"
    local i
    for i in $(seq 100); do
        [ -s "$WORK/pid" ] && return 0
        sleep 0.1
    done
    fail "the program did not start"
    return 1
}

# wait_stopped [SECONDS]: waits until the program is stopped by job control.
wait_stopped() {
    local limit=${1:-10} i
    for i in $(seq $((limit * 10))); do
        [ -e "$WORK/stopped" ] && return 0
        sleep 0.1
    done
    return 1
}
resume_program() { : >"$WORK/resume"; }
modes_while_stopped_restored() { cmp -s "$WORK/stty.before" "$WORK/stty.stopped"; }

program_pid() { cat "$WORK/pid"; }

capture() { tm capture-pane -p -t t; }
capture_colours() { tm capture-pane -p -e -t t; }
send_keys() { tm send-keys -t t "$@"; }
pane_format() { tm display-message -p -t t "$1"; }

# wait_for TEXT [SECONDS]: waits until the pane shows TEXT.
wait_for() {
    local text=$1 limit=${2:-10} i
    for i in $(seq $((limit * 10))); do
        capture | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    echo "--- pane while waiting for: $text"
    capture
    echo "---"
    return 1
}

# wait_exit [SECONDS]: waits for the program to end; prints its exit code.
wait_exit() {
    local limit=${1:-10} i
    for i in $(seq $((limit * 10))); do
        if [ -s "$WORK/exit.code" ]; then
            cat "$WORK/exit.code"
            return 0
        fi
        sleep 0.1
    done
    echo "none"
    return 1
}

# The terminal modes after the program are those it found.
modes_restored() {
    [ -s "$WORK/stty.before" ] && cmp -s "$WORK/stty.before" "$WORK/stty.after"
}

# Modes of the pane's terminal seen from outside, while the program runs.
pane_modes() { stty -F "$(pane_format '#{pane_tty}')" -a 2>/dev/null; }

# wipe_pane: erases every line of the pane from outside, as stray output
# would; only a redraw by the program brings its screen back. (Line erases,
# not a screen erase, which tmux would keep in its history.)
wipe_pane() {
    local tty i
    tty=$(pane_format '#{pane_tty}')
    for i in $(seq 60); do printf '\033[%d;1H\033[2K' "$i"; done >"$tty"
}

# pane_cells: one line per cell of the pane, "ROW<TAB>COL<TAB>STYLE<TAB>CHAR",
# rows and columns from 0. STYLE is the cell's rendition as the terminal holds
# it: "fg=N bg=N" with the SGR colour numbers (39 and 49 for the defaults),
# then " bold" and " reverse" where set. The escapes of capture-pane -e carry
# over from one line to the next, as the terminal's state does. Cells that
# were never written (tmux leaves them out even with -N) are spaces in the
# default rendition.
pane_cells() {
    tm capture-pane -p -e -N -t t | perl -CS -ne '
        BEGIN { ($fg, $bg, $bold, $rev, $row) = (39, 49, 0, 0, 0); $width = shift }
        chomp;
        my $col = 0;
        while (length) {
            if (s/^\e\[([0-9;:]*)m//) {
                my @p = split /[;:]/, $1;
                @p = (0) unless @p;
                while (@p) {
                    my $n = shift @p;
                    $n = 0 if $n eq "";
                    if ($n == 0) { ($fg, $bg, $bold, $rev) = (39, 49, 0, 0) }
                    elsif ($n == 1) { $bold = 1 }
                    elsif ($n == 22) { $bold = 0 }
                    elsif ($n == 7) { $rev = 1 }
                    elsif ($n == 27) { $rev = 0 }
                    elsif ($n == 38 || $n == 48) {
                        my $kind = shift @p;
                        my @v = $kind == 5 ? (shift @p) : splice(@p, 0, 3);
                        my $c = join(",", $kind, @v);
                        if ($n == 38) { $fg = $c } else { $bg = $c }
                    }
                    elsif (($n >= 30 && $n <= 37) || ($n >= 90 && $n <= 97) || $n == 39) { $fg = $n }
                    elsif (($n >= 40 && $n <= 47) || ($n >= 100 && $n <= 107) || $n == 49) { $bg = $n }
                }
                next;
            }
            if (s/^\e[^m]*m?//) { print "$row\t$col\tstray-escape\t?\n"; $col++; next }
            s/^(.)//s;
            my $style = "fg=$fg bg=$bg" . ($bold ? " bold" : "") . ($rev ? " reverse" : "");
            print "$row\t$col\t$style\t$1\n";
            $col++;
        }
        print "$row\t", $col++, "\tfg=39 bg=49\t \n" while $col < $width;
        $row++;' "$(pane_format '#{pane_width}')"
}

# cell_styles FILE ROW FIRST LAST: the distinct styles of the cells of ROW
# from column FIRST to LAST in a pane_cells listing, one a line.
cell_styles() {
    awk -F'\t' -v r="$2" -v a="$3" -v b="$4" '$1 == r && $2 >= a && $2 <= b { print $3 }' "$1" |
        sort -u
}

# raw_output: what the program wrote to the terminal, once the recording has
# caught up with it.
raw_output() {
    local size=-1 i
    for i in $(seq 50); do
        [ "$(stat -c %s "$WORK/raw.out" 2>/dev/null || echo 0)" = "$size" ] && break
        size=$(stat -c %s "$WORK/raw.out" 2>/dev/null || echo 0)
        sleep 0.1
    done
    cat "$WORK/raw.out"
}

# stream_faults ascii|utf8 < BYTES: names every fault in a stream of terminal
# output, one a line: an escape that does not begin a complete control
# sequence (ESC [ parameters final letter), a control byte other than BEL, BS,
# LF, CR and CAN (which the program sends on its way out, to end any sequence
# that a signal cut short), and a byte above 7Fh (ascii) or a malformed UTF-8
# sequence (utf8).
stream_faults() {
    perl -e '
        my $mode = shift;
        local $/;
        my $s = <STDIN>;
        my $at = 0;
        while ($at < length $s) {
            my $rest = substr($s, $at);
            if ($rest =~ /^\e\[[0-9;?]*[A-Za-z]/) { $at += length $&; next }
            my $b = ord substr($s, $at, 1);
            if ($b == 0x1B) {
                printf "stray escape at byte %d: %s\n", $at, join(" ", map { sprintf "%02X", ord } split //, substr($rest, 0, 8));
            } elsif ($b < 0x20 && $b != 7 && $b != 8 && $b != 10 && $b != 13 && $b != 0x18) {
                printf "control byte %02X at byte %d\n", $b, $at;
            } elsif ($b >= 0x80) {
                if ($mode eq "ascii") {
                    printf "byte %02X at byte %d\n", $b, $at;
                } elsif ($rest =~ /^(?:[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2})/) {
                    $at += length $&;
                    next;
                } else {
                    printf "malformed UTF-8 at byte %d\n", $at;
                }
            }
            $at++;
        }' "$1"
}

# row_text FILE ROW: the 80 characters of ROW in a pane_cells listing.
row_text() {
    awk -F'\t' -v r="$2" '$1 == r { printf "%s", $4 }' "$1"
    echo
}

# answer_intro_and_name NAME: "S" at the first introduction page, then NAME
# and Enter at the name prompt; returns once the drive question is shown.
answer_intro_and_name() {
    wait_for "S to skip the rest" || return 1
    send_keys S
    wait_for "(26 characters maximum):" || return 1
    [ -n "$1" ] && send_keys -l "$1"
    send_keys Enter
    wait_for "Type the hard disk drive letter"
}
