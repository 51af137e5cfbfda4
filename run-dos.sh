#!/usr/bin/env bash
# Builds the DOS executable and starts it in DOSBox, with the folder this is
# run from as drive C (where the disk tests go when C is chosen) and the
# build folder as drive Q. Type QUORVALEN at the DOS prompt to run it again.
# Arguments go to DOSBox, after the user's own DOSBox settings
# (~/.dosbox) and the launcher's, and are read from the folder this is run
# from, as DOSBox reads them (-conf FILE, -c COMMAND, which runs after the
# program).
#
# DOSBox needs a display (a desktop, or ssh -X from one); without one this
# says so and ends at once. QUORVALEN_DOS_CYCLES sets the emulated CPU's speed
# in DOSBox's cycles a millisecond (a number for a fixed speed, or a DOSBox
# setting such as max): at REFERENCE_CYCLES the CPU tests take about as long
# as on the reference IBM PC AT, so the figures compare with the reference
# table.
set -euo pipefail

# Cycles a millisecond at which the CPU tests take about as long as on the
# reference PC AT.
REFERENCE_CYCLES=700

if [ -z "${DISPLAY:-}" ]; then
    cat >&2 <<MESSAGE
run-dos.sh: DOSBox needs a display to open its window, and there is none
here (DISPLAY is not set). Run it from a terminal on a desktop, or over
"ssh -X" from a machine with one, where the window opens on your screen.
A virtual X server (xvfb-run) gives DOSBox a display that nobody sees:
there the program cannot be watched or typed into, and DOSBox does not
end by itself. It serves scripts that type into the window and read it
(as the tests do), not a person.
For CPU figures comparable with the reference table, run the emulated PC at
$REFERENCE_CYCLES cycles a millisecond:
    QUORVALEN_DOS_CYCLES=$REFERENCE_CYCLES ./run-dos.sh
MESSAGE
    exit 1
fi

here=$(pwd)
cd "$(dirname "$0")"
scripts/install-deps.sh dosbox
scripts/build-dos.sh
program=$(scripts/built-path.sh build-dos dos_exe)
conf=$(dirname "$program")/run-dos.conf

speed=""
case ${QUORVALEN_DOS_CYCLES:-} in
"")
    echo "run-dos.sh: for figures comparable with the reference table:" \
        "QUORVALEN_DOS_CYCLES=$REFERENCE_CYCLES ./run-dos.sh"
    ;;
*[!0-9]*) speed="cycles=$QUORVALEN_DOS_CYCLES" ;;
*) speed="cycles=fixed $QUORVALEN_DOS_CYCLES" ;;
esac

# The program's only sound is the bell, through the PC speaker. Without a
# sound card (no /proc/asound/cards, or one that lists none) SDL's audio
# fails to open ALSA's default device and ALSA prints a page of errors, so
# the emulator gets SDL's silent driver there (unless SDL_AUDIODRIVER names
# another). The emulated MIDI port, which the program never uses, is off
# everywhere: without /dev/snd/seq ALSA complains of it too.
if ! grep -qs '^ *[0-9]' /proc/asound/cards; then
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
fi
# The launcher's settings and commands go in a file of their own, read
# after the user's DOSBox settings, so that every -c of the arguments is
# left to the user (DOSBox takes no more than eleven). Its commands run
# after those of the user's own settings. The path keeps Z:, where DOSBox's
# own commands (CONFIG, IMGMOUNT, MOUNT and the rest) are.
{
    [ -z "$speed" ] || printf '[cpu]\n%s\n' "$speed"
    printf '[midi]\nmpu401=none\nmididevice=none\n'
    printf '[autoexec]\n'
    printf 'mount c "%s"\n' "$here"
    printf 'mount q "%s"\n' "$(dirname "$program")"
    printf 'path z:\\;q:\\\n'
    printf 'c:\n'
    printf '%s\n' "$(basename "$program")"
} >"$conf"

cd "$here"
exec dosbox -userconf -conf "$conf" "$@"
