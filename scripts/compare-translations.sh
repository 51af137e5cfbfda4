#!/usr/bin/env bash
# Translates the same MSP430 assembly with two versions of the DOS build's
# translator (platforms/dos/toolchain/) and shows every byte in which their
# outputs differ: the translated 8086 assembly, the forms each file used,
# the memory homes' storage and the list of accepted forms. The safety net
# of a restructuring, which must change no output byte.
#
#   scripts/compare-translations.sh [-i PATH]... BASE [OTHER]
#
# BASE and OTHER are commits (anything git names: HEAD~1, main, a hash);
# OTHER is the working tree when left out, "worktree" names it too. The
# inputs are every *.msp430.s file under each PATH, a folder or a file, and
# the tests' hand-written tests/toolchain/forms.msp430.s. Each goes through
# the translator as the build gave it: with the IR, the .ll beside it, and
# the options that the build recorded beside it (.translator-options,
# written by platforms/dos/toolchain/compile8086.py: --as-written for the
# code with its variables in memory). Without -i they
# are those of the DOS builds (build-dos, which scripts/build-dos.sh makes,
# and build-dos-clang19, where there is one) and of the toolchain tests'
# translated corpus (build/tests/toolchain, which ./run-tests.sh makes). Exits with 0 when all is byte-identical, 1 when
# something differs (the differences are printed), 2 on a usage error.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    sed -n '/^#   scripts/p' "$0" | sed 's/^#   /usage: /' >&2
    exit 2
}

paths=()
while getopts "i:h" option; do
    case $option in
    i) paths+=("$OPTARG") ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] && [ $# -le 2 ] || usage
base=$1 other=${2:-worktree}
if [ ${#paths[@]} -eq 0 ]; then
    for path in build-dos build-dos-clang19 build/tests/toolchain; do
        [ -d "$path" ] && paths+=("$path")
    done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The translator of one version, in $work/NAME/toolchain.
unpack() {
    local version=$1 name=$2
    mkdir -p "$work/$name"
    if [ "$version" = worktree ]; then
        cp -r platforms/dos/toolchain "$work/$name/toolchain"
    else
        git rev-parse --verify -q "$version^{commit}" >/dev/null ||
            { echo "compare-translations: no commit $version" >&2; exit 2; }
        git archive "$version" platforms/dos/toolchain | tar -x -C "$work/$name" --strip-components=2
    fi
    find "$work/$name/toolchain" -name __pycache__ -prune -exec rm -rf {} +
}
unpack "$base" base
unpack "$other" other

inputs=$work/inputs
for path in "${paths[@]}"; do
    [ -e "$path" ] || { echo "compare-translations: no $path" >&2; exit 2; }
    find "$path" -name '*.msp430.s' -type f
done | sort -u >"$inputs"
echo tests/toolchain/forms.msp430.s >>"$inputs"
[ "$(wc -l <"$inputs")" -gt 1 ] ||
    echo "compare-translations: no *.msp430.s under ${paths[*]}: only the hand-written forms" >&2

# Each input through one version, one process per file as the build runs
# it; each output is named by the input's path. A refusal is an output too
# (its message and status), so that two versions refusing alike compare
# equal and one refusing alone shows.
translate_all() {
    local name=$1
    local out=$work/$name/out
    mkdir -p "$out"
    python3 "$work/$name/toolchain/msp430_to_8086.py" --forms >"$out/accepted-forms" 2>&1 || true
    python3 "$work/$name/toolchain/msp430_to_8086.py" --homes -o "$out/homes.s" \
        >"$out/homes.err" 2>&1 || true
    # shellcheck disable=SC2016
    xargs -P "$(nproc)" -I{} sh -c '
        input=$1 toolchain=$2 out=$3
        key=$(echo "$input" | tr / _)
        ir=${input%.msp430.s}.ll options=${input%.msp430.s}.translator-options
        set -- "$toolchain/msp430_to_8086.py" "$input" -o "$out/$key.8086.s" \
            --forms-used "$out/$key.forms"
        [ -f "$ir" ] && set -- "$@" --ir "$ir"
        [ -f "$options" ] && set -- "$@" $(cat "$options")
        python3 "$@" >"$out/$key.err" 2>&1 || echo "exit status $?" >>"$out/$key.err"
        [ -s "$out/$key.err" ] || rm "$out/$key.err"
    ' _ {} "$work/$name/toolchain" "$out" <"$inputs"
}
translate_all base
translate_all other

count=$(wc -l <"$inputs")
# What the builds recorded of the translator's options, and the inputs of a
# build whose launcher recorded none (one older than the records), which go
# through the translator without options.
as_written=0 unrecorded=0
while read -r input; do
    options=${input%.msp430.s}.translator-options
    if [ -f "$options" ]; then
        grep -qx -- --as-written "$options" && as_written=$((as_written + 1))
    elif [ -f "${input%.msp430.s}.ll" ]; then
        unrecorded=$((unrecorded + 1))
    fi
done <"$inputs"
echo "compare-translations: $as_written inputs translated --as-written, as their builds recorded"
[ "$unrecorded" -eq 0 ] ||
    echo "compare-translations: $unrecorded inputs with no record of the options their build gave: translated with none" >&2
if diff -r -u "$work/base/out" "$work/other/out" >"$work/diff"; then
    echo "compare-translations: $count inputs, byte-identical ($base and $other)"
    exit 0
fi
sed -e "s|$work/base/out|$base|g" -e "s|$work/other/out|$other|g" "$work/diff"
echo "compare-translations: $count inputs, $(grep -c '^diff\|^Only' "$work/diff") outputs differ ($base and $other)"
exit 1
