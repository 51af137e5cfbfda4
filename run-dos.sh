#!/usr/bin/env bash
# Builds the DOS executable and starts it in DOSBox, with the folder this is
# run from as drive C (where the disk tests go when C is chosen) and the
# build folder as drive Q. Type QUORVALEN at the DOS prompt to run it again.
# Arguments go to DOSBox, after the user's own DOSBox settings
# (~/.dosbox) and the launcher's.
#
# DOSBox needs a display (a desktop, ssh -X, or xvfb-run); without one this
# says so and ends at once. QUORVALEN_DOS_CYCLES sets the emulated CPU's speed
# in DOSBox's cycles a millisecond (a number for a fixed speed, or a DOSBox
# setting such as max): at 700 the CPU tests take about as long as on the
# reference IBM PC AT, so the figures compare with the reference table.
set -euo pipefail

# The executable that the DOS build makes, in build-dos/.
DOS_PROGRAM=QUORVALE.EXE
# Cycles a millisecond at which the CPU tests take about as long as on the
# reference PC AT.
REFERENCE_CYCLES=700

if [ -z "${DISPLAY:-}" ]; then
    cat >&2 <<MESSAGE
run-dos.sh: DOSBox needs a display to open its window, and there is none
here (DISPLAY is not set). Run it from a terminal on a desktop, over
"ssh -X", or under a virtual X server, where the window is not seen but a
scripted run works (package xvfb):
    xvfb-run -a ./run-dos.sh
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
[ -f "build-dos/$DOS_PROGRAM" ] || { echo "run-dos.sh: no build-dos/$DOS_PROGRAM" >&2; exit 1; }

speed=()
case ${QUORVALEN_DOS_CYCLES:-} in
"")
    echo "run-dos.sh: for figures comparable with the reference table:" \
        "QUORVALEN_DOS_CYCLES=$REFERENCE_CYCLES ./run-dos.sh"
    ;;
*[!0-9]*) speed=(-c "config -set cpu cycles=$QUORVALEN_DOS_CYCLES") ;;
*) speed=(-c "config -set cpu cycles=fixed $QUORVALEN_DOS_CYCLES") ;;
esac

# The program's only sound is the bell, through the PC speaker. Without a
# sound card (no /proc/asound/cards, or one that lists none) SDL's audio
# fails to open ALSA's default device and ALSA prints a page of errors, so
# the emulator gets SDL's silent driver there (unless SDL_AUDIODRIVER names
# another). The emulated MIDI port, which the program never uses, is off
# everywhere: without /dev/snd/seq ALSA complains of it too. The settings go
# in a file of their own, read after the user's DOSBox settings.
if ! grep -qs '^ *[0-9]' /proc/asound/cards; then
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
fi
printf '[midi]\nmpu401=none\nmididevice=none\n' >build-dos/run-dos.conf

exec dosbox -userconf -conf build-dos/run-dos.conf \
    -c "mount c \"$here\"" -c "mount q \"$PWD/build-dos\"" -c "path q:\\" -c "c:" \
    "${speed[@]}" -c "$DOS_PROGRAM" "$@"
