#!/usr/bin/env bash
# The subsystems depend one way: control above disk above cpu above console.
# Within control, only the pass loop knows the modules it drives; the
# dialogue routines they all use depend on the console alone. A platform's
# own folder (console/posix, console/dos, console/web) is reached only from
# inside it, so that the portable code sees nothing but the seam. The DOS
# runtime (dos/) lies below the DOS platform: it reaches nothing but its own
# files and the toolchain's register homes. Every "..." include of the
# sources and of the assembly is checked against these rules.
set -u
cd "${SOURCE_DIR:-$(dirname "$0")/../..}" || exit 1

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# allowed_prefixes FILE: the include prefixes FILE may use.
allowed_prefixes() {
    case "$1" in
    src/console/posix/*) echo "console/" ;;
    src/console/dos/*) echo "console/ runtime/ toolchain/" ;; # and the DOS runtime it runs on (dos/)
    dos/*) echo "runtime/ toolchain/" ;;
    src/console/*) echo "console/" ;;
    src/cpu/*) echo "console/ cpu/" ;;
    src/disk/*) echo "console/ cpu/ disk/" ;;
    src/control/dialogue.*) echo "console/ control/dialogue.h" ;;
    src/control/program.cpp | src/control/main.cpp) echo "console/ cpu/ disk/ control/" ;;
    src/control/*) echo "console/ cpu/ disk/ control/dialogue.h control/introduction.h control/prompts.h control/report.h" ;;
    tests/support/fake_platform.* | tests/support/golden_screen.* | tests/support/ansi_screen.* | tests/support/test_helpers.h)
        echo "console/ fake_platform.h golden_screen.h ansi_screen.h" ;;
    *) echo "" ;;
    esac
}

# platform_folder_ok FILE INCLUDE: a platform's folder only from inside it.
platform_folder_ok() {
    local file=$1 include=$2 folder
    for folder in console/posix console/dos console/web; do
        case "$include" in
        "$folder"/*) [[ "$file" == src/"$folder"/* || "$file" != src/* ]] || return 1 ;;
        esac
    done
    return 0
}

check_file() {
    local file=$1 allowed include prefix ok
    allowed=$(allowed_prefixes "$file")
    while IFS= read -r include; do
        platform_folder_ok "$file" "$include" || fail "$file includes $include, another platform's own"
        [ -n "$allowed" ] || continue
        ok=0
        for prefix in $allowed; do
            case "$include" in "$prefix"*) ok=1 ;; esac
        done
        # A file's own header, next to it, is always fine; in the runtime, so
        # is any file beside it.
        [ "$include" = "$(basename "${file%.*}").h" ] && ok=1
        [[ "$file" == dos/* && "$include" != */* && -e "$(dirname "$file")/$include" ]] && ok=1
        [ $ok -eq 1 ] || fail "$file includes $include, against the order"
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
}

patterns=('src/*.cpp' 'src/*.h' 'src/*.S' 'dos/*.cpp' 'dos/*.h' 'dos/*.S' 'dos/*.inc'
    'tests/support/*.cpp' 'tests/support/*.h')
files=$(git ls-files "${patterns[@]}" 2>/dev/null ||
    find src dos tests/support -name '*.cpp' -o -name '*.h' -o -name '*.S' -o -name '*.inc')
[ -n "$files" ] || { echo "FAIL: no sources found"; exit 1; }
for file in $files; do check_file "$file"; done
# Untracked sources count too, so that a new file is checked before it is committed.
for file in $(git ls-files --others --exclude-standard "${patterns[@]}" 2>/dev/null); do
    check_file "$file"
done

if [ $failures -gt 0 ]; then
    echo "$failures include(s) against the order"
    exit 1
fi
echo "include order: all $(echo "$files" | wc -w) files follow it"
