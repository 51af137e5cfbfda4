#!/usr/bin/env bash
# The terminal edition's commands as the README and the manual page give
# them, typed into an 80x25 terminal (tmux) on a fresh clone:
#   ./run.sh in the clone builds the program and starts it: the first page,
#   not the notice of a small terminal; Q there ends it with exit code 1;
#   the same run.sh typed from another folder starts the program in that
#   folder (its drive C);
#   cmake --install build --prefix ~/.local puts the program and its manual
#   page there, where the shell and man find them; the system-wide install,
#   as root, puts the files that the README names under /usr/local (here
#   with DESTDIR, into a scratch root); man -l reads the built page;
#   (cd build && cpack -G DEB) makes the package that the README's apt
#   command names, and apt takes it (simulated: the test installs nothing
#   on the machine);
#   the drives and displays that the README and the manual page give, each
#   typed as given with a scratch folder for theirs: a drive D mapped to a
#   folder is offered at the drive question, the folder started in is drive
#   C, LC_ALL=C.UTF-8 shows the banner's blocks, NO_COLOR=1 LC_ALL=C its
#   ASCII stand-ins;
#   the manual page's tmux example, read from the installed page, starts the
#   program in its 80x25 session, with the first page whole; from another
#   shell its capture-pane line copies the report while the run-again
#   question waits, and N ends the program and the session.
# The clone is left as clean as it came.
set -u
. "$(dirname "$0")/fresh_clone_lib.sh"

FIRST_PAGE="S to skip the rest"
SMALL_TERMINAL="needs a terminal of 80 columns and 25 rows"
NAME="Fresh clone"
RUN_AGAIN="Would you like to run the benchmark again? (Y,N,Q):"
BUILD_LIMIT=480 # seconds for a first build on a busy machine

# in_readme COMMAND: the README gives COMMAND as it is typed here.
in_readme() {
    grep -qF -- "$1" "$CLONE/README.md" || fail "the README no longer gives '$1'"
}

# first_page_then_q WHAT: the program shows its first page whole in the
# terminal, and Q there ends it with 1.
first_page_then_q() {
    if ! wait_for_program "$FIRST_PAGE" $BUILD_LIMIT; then
        fail "$1: no first page"
        return 1
    fi
    screen | grep -qF "$SMALL_TERMINAL" && fail "$1: the notice of a small terminal"
    [ "$(screen | tail -1)" = " ----- Q to quit program, S to skip the rest, any other key to continue -----" ] &&
        pass "$1: the first page, whole, in the 80x25 terminal" ||
        fail "$1: the last row reads '$(screen | tail -1)'"
    press q
    wait_for_shell 10 || fail "$1: Q at the first page did not end it"
    read_exit_code
    [ "$LAST_CODE" = 1 ] && pass "$1: Q at the first page ends it with 1" ||
        fail "$1: exit code $LAST_CODE after Q, want 1"
}

# --- ./run.sh in the clone, then from another folder -----------------------------
in_readme "./run.sh        # installs what it needs, builds the program and starts it"
terminal_start "$CLONE"
type_line "./run.sh"
first_page_then_q "./run.sh"

mkdir -p "$WORK/elsewhere"
type_line "cd ../elsewhere"
type_line "../clone/run.sh"
if wait_for_program "$FIRST_PAGE" 60; then
    [ "$(foreground)" = quorvalen ] && [ "$(foreground_folder)" = "$WORK/elsewhere" ] &&
        pass "run.sh from another folder: the program runs in that folder" ||
        fail "run.sh from another folder: $(foreground) runs in $(foreground_folder)"
fi
first_page_then_q "run.sh from another folder"
type_line "cd ../clone"

# --- Installing for oneself -----------------------------------------------------
install="cmake --install build --prefix ~/.local"
in_readme "    $install"
type_line "$install"
wait_for_shell 60 || fail "$install did not end"
read_exit_code
[ "$LAST_CODE" = 0 ] && pass "$install ends with 0" || fail "$install ended with $LAST_CODE"
[ "$(PATH="$HOME/.local/bin:$PATH" command -v quorvalen)" = "$HOME/.local/bin/quorvalen" ] &&
    pass "the shell finds the installed program" || fail "no quorvalen in ~/.local/bin"
page=$(PATH="$HOME/.local/bin:$PATH" man -w quorvalen 2>&1)
[ "$page" = "$HOME/.local/share/man/man1/quorvalen.1.gz" ] && pass "man finds the installed page" ||
    fail "man -w quorvalen: $page"

# --- Installing for everyone, as root -----------------------------------------------
# The line as the README gives it, typed with DESTDIR before it, so that the
# files land in a scratch root rather than on the machine.
system_line=$(grep -E '^    cmake --install build --prefix /usr/local +# ' "$CLONE/README.md")
system_install=$(sed -E 's/^    (.*[^ ]) +# .*/\1/' <<<"$system_line")
system_files=$(sed -E 's/.*# +//' <<<"$system_line")
if [ -z "$system_line" ]; then
    fail "the README no longer gives the system-wide cmake --install line"
else
    type_line "DESTDIR=$WORK/root $system_install >/dev/null"
    wait_for_shell 60 || fail "$system_install did not end"
    read_exit_code
    [ "$LAST_CODE" = 0 ] || fail "$system_install ended with $LAST_CODE"
    installed=$(cd "$WORK/root/usr/local" 2>/dev/null && find . -type f | sed 's|^\./||' | sort | xargs)
    wanted=$(grep -oE '[a-z0-9._]+(/[a-z0-9._]+)+' <<<"$system_files" | sort | xargs)
    [ "$installed" = "$wanted" ] && pass "$system_install puts $system_files under /usr/local" ||
        fail "$system_install installs '$installed', the README says '$wanted'"
fi

# --- The built manual page -----------------------------------------------------
read_built="man -l build/man/quorvalen.1"
in_readme "$read_built"
type_line "MANPAGER=cat MANWIDTH=80 $read_built >$WORK/page.txt 2>&1"
wait_for_shell 30 || fail "$read_built did not end"
read_exit_code
[ "$LAST_CODE" = 0 ] && grep -q "^NAME" "$WORK/page.txt" && grep -q "^EXIT STATUS" "$WORK/page.txt" &&
    pass "$read_built shows the page" || fail "$read_built ended with $LAST_CODE: $(head -3 "$WORK/page.txt")"

# --- The Debian package --------------------------------------------------------
package="(cd build && cpack -G DEB)"
in_readme "    $package"
apt_line=$(sed -n 's/^    sudo apt install \(\.\/build\/[^ ]*\.deb\)$/\1/p' "$CLONE/README.md")
type_line "$package >$WORK/cpack.log 2>&1"
wait_for_shell 300 || fail "$package did not end"
read_exit_code
if [ "$LAST_CODE" != 0 ]; then
    fail "$package ended with $LAST_CODE: $(tail -5 "$WORK/cpack.log")"
elif [ -z "$apt_line" ]; then
    fail "the README no longer gives 'sudo apt install ./build/....deb'"
elif [ ! -f "$CLONE/$apt_line" ]; then
    fail "$package made no $apt_line, the package that the README installs: $(cd "$CLONE/build" && ls -- *.deb 2>&1)"
else
    pass "$package makes $apt_line"
    type_line "apt-get install --simulate $apt_line >$WORK/apt.log 2>&1"
    wait_for_shell 60 || fail "apt-get install --simulate did not end"
    read_exit_code
    [ "$LAST_CODE" = 0 ] && grep -q "^Inst quorvalen " "$WORK/apt.log" &&
        pass "apt takes $apt_line (simulated)" ||
        fail "apt-get install --simulate $apt_line ended with $LAST_CODE: $(tail -3 "$WORK/apt.log")"
fi

# --- Drives and displays ---------------------------------------------------------
# The manual page as the installed man renders it.
manual=$(PATH="$HOME/.local/bin:$PATH" MANWIDTH=80 MANPAGER=cat man quorvalen 2>/dev/null)
in_manual() {
    sed 's/^ *//' <<<"$manual" | grep -qxF -- "$1" || fail "the manual page no longer gives '$1'"
}
mkdir -p "$WORK/scratch"

# to_drive_question WHAT: from the first page, past the name, to the drive
# question.
to_drive_question() {
    wait_for_program "$FIRST_PAGE" 30 || { fail "$1: no first page"; return 1; }
    press s
    wait_for "(26 characters maximum):" 10 && press Enter &&
        wait_for "Type the hard disk drive letter" 10 || { fail "$1: no drive question"; return 1; }
}

# offers_drive COMMAND LETTER: COMMAND starts the program, which offers
# drive LETTER at the drive question; Q there ends it.
offers_drive() {
    type_line "$1"
    to_drive_question "$1" || return
    press "$2"
    if wait_for "Run hard disk benchmarks using drive $2? (Y, N, Q):" 10; then
        pass "$1: drive $2 is offered"
    else
        fail "$1: drive $2 is not offered"
    fi
    press q
    wait_for_shell 10 || fail "$1: Q did not end it"
}

readme_drive="QUORVALEN_DRIVE_D=/mnt/scratch ./run.sh"
in_readme "$readme_drive"
offers_drive "${readme_drive/\/mnt\/scratch/$WORK/scratch}" D
for given in "QUORVALEN_DRIVE_D=/mnt/scratch quorvalen" "QUORVALEN_DRIVE_D=/mnt/usb quorvalen"; do
    in_manual "$given"
    offers_drive "$(sed -E "s|=/mnt/[a-z]+|=$WORK/scratch|" <<<"$given")" D
done

there="cd /srv/scratch && quorvalen"
in_manual "$there"
type_line "${there/\/srv\/scratch/$WORK/scratch}"
if to_drive_question "$there"; then
    [ "$(foreground_folder)" = "$WORK/scratch" ] && pass "$there: the program runs in that folder" ||
        fail "$there: it runs in $(foreground_folder)"
    press c
    wait_for "Run hard disk benchmarks using drive C? (Y, N, Q):" 10 &&
        pass "$there: that folder is drive C" || fail "$there: drive C is not offered"
    press q
    wait_for_shell 10 || fail "$there: Q did not end it"
fi
type_line "cd $CLONE"

# shows_first_page COMMAND WANT REFUSE: COMMAND starts the program at its
# first page with the banner drawn in WANT and not in REFUSE; Q ends it.
shows_first_page() {
    type_line "$1"
    if wait_for_program "$FIRST_PAGE" 30; then
        screen | head -n 8 | grep -qF "$2" && ! screen | head -n 8 | grep -qF "$3" &&
            pass "$1: the banner drawn in '$2'" || fail "$1: the banner reads $(screen | head -n 3)"
    else
        fail "$1: no first page"
    fi
    press q
    wait_for_shell 10 || fail "$1: Q did not end it"
}
unicode="LC_ALL=C.UTF-8 quorvalen"
in_readme "$unicode"
shows_first_page "$unicode" "█" "#"
plain="NO_COLOR=1 LC_ALL=C quorvalen"
in_manual "$plain"
shows_first_page "$plain" "#" "█"

# --- The manual page's tmux example ------------------------------------------------
# The example's commands as the installed page shows them: those of the
# session typed in the terminal, the copy run from another shell.
examples=$(PATH="$HOME/.local/bin:$PATH" MANWIDTH=80 MANPAGER=cat man quorvalen 2>/dev/null |
    sed -n '/^EXAMPLES/,/^SEE ALSO/p' | sed -n 's/^ *\(tmux .*\)$/\1/p')
copy=$(grep -F capture-pane <<<"$examples")
session=$(grep -vF capture-pane <<<"$examples")
if [ -z "$session" ] || [ -z "$copy" ]; then
    fail "no tmux example in the manual page's EXAMPLES: '$examples'"
else
    while read -r line; do type_line "$line"; done <<<"$session"
    if wait_for_program "$FIRST_PAGE" 30; then
        screen | grep -qF "$SMALL_TERMINAL" && fail "tmux example: the notice of a small terminal"
        [ "$(screen | tail -1)" = " ----- Q to quit program, S to skip the rest, any other key to continue -----" ] &&
            pass "the tmux example: the first page, whole, in an 80x25 terminal" ||
            fail "the tmux example: the last row reads '$(screen | tail -1)'"
        press s
        wait_for "(26 characters maximum):" 10 && press -l "$NAME" && press Enter &&
            wait_for "Type the hard disk drive letter" 10 && press Enter &&
            wait_for "Perform CPU benchmark tests only? (Y, N, Q):" 10 && press y
        if wait_for "$RUN_AGAIN" 120; then
            (cd "$WORK" && bash -c "$copy") || fail "'$copy' failed"
            grep -qE "^ *$NAME +Inf|^ *$NAME +[0-9]+\.[0-9] " "$WORK/report.txt" &&
                grep -qF "IBM PC AT Model 99" "$WORK/report.txt" && grep -qF "$RUN_AGAIN" "$WORK/report.txt" &&
                pass "from another shell, '$copy' copies the report" ||
                fail "the copied pane: $(cat "$WORK/report.txt" 2>/dev/null)"
            press n
            wait_for_shell 10 && ! tmux has-session -t bench 2>/dev/null &&
                pass "N ends the program and its session" || fail "N did not end the tmux example's session"
        else
            fail "the tmux example: no report"
        fi
    else
        fail "the tmux example: no first page"
    fi
fi

clone_is_clean
finish
