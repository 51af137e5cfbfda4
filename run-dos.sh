#!/usr/bin/env bash
# Builds the DOS executable and starts it in DOSBox, with the folder this is
# run from as drive C (where the disk tests go when C is chosen) and the
# build folder as drive Q. Type QUORVALEN at the DOS prompt to run it again.
# Arguments go to DOSBox.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")"
scripts/install-deps.sh dosbox
scripts/build-dos.sh
exec dosbox -c "mount c \"$here\"" -c "mount q \"$PWD/build-dos\"" -c "path q:\\" -c "c:" \
    -c "quorvalen" "$@"
