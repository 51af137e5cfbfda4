#!/usr/bin/env bash
# The tree is a house of rooms whose includes point only downward:
#
#   tests, bench                      (may use everything below)
#   tools/                            the shared tooling of tests, scripts and bench
#                                     (never tests/, but for the golden screens)
#   tests/support/                    the fake platform and the golden screens
#   platforms/posix, web, dos         the three editions' wings, side by side
#   src/: control > disk > cpu > console > platform
#                                     the portable program, the seam at its bottom
#
# In the program, the subsystems depend one way: control above disk above
# cpu above console above the seam (platform/), which the wings implement
# and share and which reaches nothing above it. Within control, only the
# pass loop knows the modules it drives; the dialogue routines they all use
# depend on the console and the seam alone. A wing reaches the program only
# through the seam, never the console above it nor another wing; so do the
# fake platform and the screen helpers of tests/support/. In the DOS wing,
# the platform (the files of platforms/dos itself) lies above the runtime
# (runtime/), which reaches nothing but its own files, the toolchain's
# register homes and its own headers (include/). Every wing includes from
# one root: the seam from src/ ("platform/..."), its own files from the
# wings' folder, platforms/ ("posix/...", "web/...", "dos/runtime/..."). In
# tools/, the PC (dos_pc/) reaches the 8086 model by its folder (x86/). Every
# source of every folder belongs to a room, and every "..." include of the
# sources and of the assembly is checked against these rules; a source in no
# room fails. Within a room, no headers include one another in a circle.
set -u
cd "${SOURCE_DIR:-$(dirname "$0")/../..}" || exit 1

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# allowed_prefixes FILE: the include prefixes FILE may use; "ANY" for the
# top rooms, "NONE" for a file in no room.
allowed_prefixes() {
    case "$1" in
    src/platform/*) echo "platform/" ;;
    src/console/*) echo "platform/ console/" ;;
    src/cpu/*) echo "platform/ console/ cpu/" ;;
    src/disk/*) echo "platform/ console/ cpu/ disk/" ;;
    src/control/dialogue.*) echo "platform/ console/ control/dialogue.h" ;;
    src/control/program.cpp | src/control/main.cpp) echo "platform/ console/ cpu/ disk/ control/" ;;
    src/control/*) echo "platform/ console/ cpu/ disk/ control/dialogue.h control/introduction.h control/prompt_texts.h control/prompts.h control/report.h" ;;
    platforms/posix/*) echo "platform/ posix/" ;;
    platforms/web/*) echo "platform/ web/" ;;
    platforms/dos/runtime/* | platforms/dos/include/*) echo "dos/runtime/ dos/toolchain/" ;;
    platforms/dos/toolchain/*) echo "dos/toolchain/" ;;
    platforms/dos/*) echo "platform/ dos/" ;;
    tests/support/fake_platform.* | tests/support/golden_screen.* | tests/support/ansi_screen.* | tests/support/test_helpers.h)
        echo "platform/" ;;
    tests/support/*) echo "platform/ console/ cpu/ disk/ control/" ;;
    tools/*) echo "platform/ console/ cpu/ disk/ control/ x86/ golden_screens.h" ;;
    tests/* | bench/*) echo "ANY" ;;
    *) echo "NONE" ;;
    esac
}

check_file() {
    local file=$1 allowed include prefix ok
    allowed=$(allowed_prefixes "$file")
    [ "$allowed" != NONE ] || { fail "$file is in no room of the include order"; return; }
    [ "$allowed" != ANY ] || return 0
    while IFS= read -r include; do
        ok=0
        for prefix in $allowed; do
            case "$include" in "$prefix"*) ok=1 ;; esac
        done
        # A file's own header, next to it, is always fine; outside the
        # program, whose subsystems order their files too, so is any file
        # beside it (a runtime neighbour, the fake's own parts).
        [ "$include" = "$(basename "${file%.*}").h" ] && ok=1
        [[ "$file" != src/* && "$include" != */* && -e "$(dirname "$file")/$include" ]] && ok=1
        [ $ok -eq 1 ] || fail "$file includes $include, against the order"
        if [[ "$file" == platforms/* && ! -e "src/$include" && ! -e "platforms/$include" ]]; then
            fail "$file includes $include, which is no path from src/ or platforms/"
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
}

patterns=('*.cpp' '*.h' '*.S' '*.s' '*.inc' 'platforms/dos/include/*')
files=$(git ls-files "${patterns[@]}" 2>/dev/null ||
    find src platforms tools tests bench -name '*.cpp' -o -name '*.h' -o -name '*.S' -o -name '*.s' \
        -o -name '*.inc' -o -path 'platforms/dos/include/*' -type f)
[ -n "$files" ] || { echo "FAIL: no sources found"; exit 1; }
for file in $files; do check_file "$file"; done
# Untracked sources count too, so that a new file is checked before it is committed.
for file in $(git ls-files --others --exclude-standard "${patterns[@]}" 2>/dev/null); do
    check_file "$file"
done

# Within a room too the headers include one another one way: their
# includes, each found beside the header or under an include root, form no
# circle (tsort names the headers of one).
include_roots=(src platforms tools tests/support)
included_file() {
    local root
    for root in "$(dirname "$1")" "${include_roots[@]}"; do
        [ -f "$root/$2" ] && { echo "$root/$2"; return; }
    done
}
header_includes() {
    local headers header include target
    headers=$({ echo "$files"; git ls-files --others --exclude-standard '*.h' 2>/dev/null; } | grep '\.h$')
    for header in $headers; do
        while IFS= read -r include; do
            target=$(included_file "$header" "$include")
            [ -z "$target" ] || echo "$header $(realpath -m --relative-to=. "$target")"
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$header")
    done
}
if ! circle=$(header_includes | tsort 2>&1 >/dev/null); then
    fail "headers that include each other in a circle:$(sed -n 's/^tsort: \([^ ]*\)$/ \1/p' <<<"$circle" | tr -d '\n')"
fi

if [ $failures -gt 0 ]; then
    echo "$failures include(s) against the order"
    exit 1
fi
echo "include order: all $(echo "$files" | wc -w) files follow it"
