#!/usr/bin/env bash
# Builds the DOS executable and starts it in DOSBox, with the folder this is
# run from as drive C (where the disk tests go when C is chosen) and the
# build folder as drive Q. Type QUORVALEN at the DOS prompt to run it again.
# Arguments go to DOSBox.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")"
scripts/build-dos.sh
if ! command -v dosbox >/dev/null; then
    echo "Installing: dosbox"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends dosbox
fi
exec dosbox -c "mount c \"$here\"" -c "mount q \"$PWD/build-dos\"" -c "path q:\\" -c "c:" \
    -c "quorvalen" "$@"
