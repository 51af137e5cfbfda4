#!/usr/bin/env bash
# Installs the Debian packages of the named sets, if any is missing:
#   build  what building and running the program need (compiler, CMake, make)
#   dos    what building the DOS executable needs (clang 14 and clang 19,
#          which it takes both, python3 for the translator, GNU as, lld,
#          objcopy) and its floppy image (mtools)
#   dosbox the DOS set and the emulator to run it in, for a person
#   emulator  the DOS set and what runs it headless in the emulator
#   clocks the DOS and build sets and the PC of our own that counts the DOS
#          build's clocks (scripts/dos-cycle-figures.sh)
#   test   the build set and everything the tests and benchmarks need
#   screenshots  what scripts/take-screenshots.sh needs besides the build set
#   web    what building the web edition and its browser tests need
# Usage: install-deps.sh build|dos|dosbox|emulator|clocks|test|screenshots|web...
# (no set named means test)
# Works as root, or as a user who may sudo.
set -euo pipefail

build_packages=(cmake g++ make)
dos_packages=(cmake make clang clang-19 python3 lld binutils mtools)
dosbox_packages=("${dos_packages[@]}" dosbox)
# A private headless X server, keys typed into the emulator's window, and
# python3 for the screen reader.
emulator_packages=("${dosbox_packages[@]}" xvfb xauth xdotool python3)
# The PC of our own (tools/dos_pc) on unicorn, in the host build with its
# tests and benchmarks.
clock_packages=("${build_packages[@]}" "${dos_packages[@]}" libgtest-dev libbenchmark-dev
    libunicorn-dev pkg-config)
# The compiler to WebAssembly, Node.js and npm for the browser tests (which
# bring puppeteer-core from npm), the two browsers they drive, and a
# monospaced font with the PC's line and block characters for its pages;
# python3 for the kernel check, with binutils' c++filt, which names the
# kernels' symbols for it, and for the static server of run-web.sh.
web_packages=(emscripten nodejs npm chromium firefox-esr fonts-dejavu-core python3 binutils)
# A headless X server, a terminal emulator with a fixed font, tmux to drive
# the program inside it, a sped-up clock for a CPU report with bars, slowed
# disk writes for the running bar, a window grabber, and pgrep, which tells
# when the command typed has ended.
screenshot_packages=(xvfb xterm xfonts-base tmux faketime strace xdotool imagemagick procps)
test_packages=(
    "${build_packages[@]}"
    # unit tests and benchmarks, and the DOS executable on an emulated PC of
    # the tests' own (tools/dos_pc)
    "${clock_packages[@]}"
    # the terminal, kernel and disk tests
    tmux valgrind fio faketime
    # xz unpacks the soft-float test's TestFloat cases
    xz-utils
    # the format check of CI
    clang-format
    # the DOS build and its emulator tests
    "${emulator_packages[@]}"
    # the package test: dpkg-shlibdeps, the package checker, the man page check
    dpkg-dev lintian groff-base man-db
    # the web edition and its tests in the browser
    "${web_packages[@]}"
    # the picture scripts, which the tests run on a fresh clone
    "${screenshot_packages[@]}"
)

[ $# -gt 0 ] || set -- test
packages=()
for set_name in "$@"; do
    case $set_name in
    build) packages+=("${build_packages[@]}") ;;
    dos) packages+=("${dos_packages[@]}") ;;
    dosbox) packages+=("${dosbox_packages[@]}") ;;
    emulator) packages+=("${emulator_packages[@]}") ;;
    clocks) packages+=("${clock_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    screenshots) packages+=("${screenshot_packages[@]}") ;;
    web) packages+=("${web_packages[@]}") ;;
    *)
        echo "usage: $0 build|dos|dosbox|emulator|clocks|test|screenshots|web..." >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    # A Node.js installed from elsewhere brings its own npm, which Debian's
    # package would clash with.
    [ "$p" = npm ] && command -v npm >/dev/null && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# Each package once, in the order first named.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

echo "Installing: ${missing[*]}"
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        env DEBIAN_FRONTEND=noninteractive "$@"
    else
        sudo env DEBIAN_FRONTEND=noninteractive "$@"
    fi
}
as_root apt-get update -q
as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
