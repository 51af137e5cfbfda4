# shellcheck shell=bash disable=SC2034 # the texts are for the scripts that source this
# The program's screens and passes in an emulated PC, for the emulator check
# and the scripts that take figures and screenshots in DOSBox. Source this
# file after dosbox_lib.sh, with DOS_EXE naming the DOS executable. The
# program's prompts come with it, by their names in src/control/prompt_texts.h
# (tools/prompts.sh).

: "${DOS_EXE:?DOS_EXE must name the DOS executable}"

# shellcheck source=tools/prompts.sh
. "$(dirname "${BASH_SOURCE[0]}")/../prompts.sh" || return 1
# The test file's name, read from the program's sources.
TEST_FILE=$(sed -n 's/^#define TEST_FILE_NAME "\(.*\)"$/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../../src/disk/test_file_name.h")
[ -n "$TEST_FILE" ] || { echo "program_lib.sh: no TEST_FILE_NAME in src/disk/test_file_name.h" >&2; return 1; }

# program_start NAME MACHINE CYCLES MOUNT_OPTIONS: an emulated PC that runs
# the program as an operator starts it (typing QUORVALEN), calibrated and
# ready for keys.
program_start() {
    emu_new "$1"
    cp "$DOS_EXE" "$EMU/c/QUORVALE.EXE"
    shift
    emu_start "$@" QUORVALEN && emu_calibrate
}

# to_drive_question NAME: S at the first page, the name, Enter.
to_drive_question() {
    emu_wait 30 "$PAGE_PROMPT" || return 1
    emu_key s
    emu_wait 30 "$NAME_PROMPT" || return 1
    [ -z "$1" ] || emu_type "$1" || return 1
    emu_key Return
    emu_wait 30 "$DRIVE_PROMPT"
}

# watch_test_file: notes in $EMU/file.seen, from the background, when the
# test file first exists on C.
watch_test_file() {
    (
        wait_until "${EMU_LIMIT:-200}" eval '[ -e "$EMU/c/$TEST_FILE" ] || ! emu_running'
        [ -e "$EMU/c/$TEST_FILE" ] && : >"$EMU/file.seen"
    ) &
}

# report_position NAME FIRST: the display position (0 to 5) of NAME's row in
# the report that emu_wait last saw, whose first table row is screen row
# FIRST (13 after a CPU-only pass, 14 after a disk pass); nothing if none.
report_position() {
    local j row
    for j in 0 1 2 3 4 5; do
        row=$(emu_row $(($2 + j)))
        [ "${row:0:26}" = "$(printf '%26.26s' "$1")" ] && echo $j
    done
}

# report_figures ROW: the CPU, sequential and random figures of a report row
# as shown (the last two are the bar's cells in the CPU-only layout).
report_figures() {
    local row
    row=$(emu_row "$1")
    echo "${row:26}" | awk '{ print $1, $(NF - 1), $NF }'
}
