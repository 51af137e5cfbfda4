#!/usr/bin/env bash
# What the README and the docs say of the builds, held to the builds that
# run-tests.sh makes (build/, build-dos/, build-web/): the places they give
# for each edition's program are those that the builds record; each
# "about N KB" of the DOS edition's memory and code and of the web site's
# size is the build's figure rounded as N is written (to a whole KB, or to
# tens of KB for a figure that ends in 0); the package's name carries the
# project's version; the reference speed in DOSBox that they give is the
# launcher's, and the DOSBox figures on the page show about 1 there; each
# page that shows a figure script's output says which build it is of; and
# the pictures that the pages show are those of docs/, all of them.
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
cd "$SOURCE_DIR" || exit 1

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# built FOLDER NAME: where the build in FOLDER put NAME (run-tests.sh builds
# every edition before the tests); fails, saying so, when it has not.
built() {
    scripts/built-path.sh "$@" && return
    fail "no $2 in the build in $1"
    return 1
}

# figures DOC PATTERN: every first group of the Perl PATTERN in DOC, with
# its line breaks and indents made single spaces, one a line.
figures() {
    perl -0777 -ne 's/\s+/ /g; while (/'"$2"'/g) { print "$1\n" }' "$1"
}

# --- Where each edition's program is ------------------------------------------------

# documented DOC PATH FOLDER NAME: DOC gives PATH, and PATH is where the
# build in FOLDER records NAME. A PATH under build/ is under the host build
# folder, wherever that is.
documented() {
    local doc=$1 path=$2 folder=$3 name=$4 actual want
    built "$folder" "$name" >/dev/null || return
    actual=$(scripts/built-path.sh "$folder" "$name")
    case $path in
    build/*) want="$BUILD_DIR/${path#build/}" ;;
    *) want="$SOURCE_DIR/$path" ;;
    esac
    if ! grep -qF -- "$path" "$doc"; then
        fail "$doc does not give $path"
    elif [ "$(realpath -m "$want")" = "$(realpath -m "$actual")" ]; then
        pass "$doc: $path is where the build puts $name"
    else
        fail "$doc gives $path, but the build puts $name at $actual"
    fi
}
documented docs/developing.md build/platforms/posix/quorvalen "$BUILD_DIR" quorvalen
documented README.md build/man/quorvalen.1 "$BUILD_DIR" man_page
for doc in README.md docs/developing.md docs/dos.md; do
    documented "$doc" build-dos/QUORVALE.EXE build-dos dos_exe
done
for doc in README.md docs/developing.md docs/web.md; do
    documented "$doc" build-web/site build-web/cmake site
done
# The floppy image lies beside the executable (scripts/build-dos.sh).
if built build-dos dos_exe >/dev/null; then
    exe=$(scripts/built-path.sh build-dos dos_exe)
    image="$(dirname "$exe")/quorvalen-360k.img"
    for doc in README.md docs/dos.md; do
        grep -qF "build-dos/quorvalen-360k.img" "$doc" &&
            [ "$image" = "$SOURCE_DIR/build-dos/quorvalen-360k.img" ] &&
            pass "$doc: the floppy image's place" || fail "$doc: the floppy image is at $image"
    done
fi

# --- Figures of the builds ------------------------------------------------------------

# about WHAT DOC PATTERN BYTES: each figure that PATTERN finds in DOC, in KB,
# is BYTES rounded to its precision: to tens for a figure ending in 0, else
# to a whole KB. There must be at least one.
about() {
    local what=$1 doc=$2 pattern=$3 bytes=$4 found=0 figure
    while read -r figure; do
        [ -n "$figure" ] || continue
        found=1
        if awk -v n="$figure" -v b="$bytes" 'BEGIN {
                unit = (n % 10 == 0) ? 10 : 1
                exit !(int(b / 1024 / unit + 0.5) * unit == n) }'; then
            pass "$doc: $what, about $figure KB ($bytes bytes)"
        else
            fail "$doc: $what reads about $figure KB; the build's is $bytes bytes"
        fi
    done < <(figures "$doc" "$pattern")
    [ $found = 1 ] || fail "$doc: no figure of $what found (pattern $pattern)"
}

if built build-dos dos_exe >/dev/null && built build-dos dos_elf >/dev/null; then
    exe=$(scripts/built-path.sh build-dos dos_exe)
    elf=$(scripts/built-path.sh build-dos dos_elf)
    declare -A dos
    while read -r name bytes; do dos[$name]=$bytes; done < <(tools/dos-exe-sizes.sh "$exe" "$elf")
    all=$((dos[memory] + dos[buffer]))
    about "the memory with the disk tests" README.md 'about (\d+) KB of free memory' $all
    about "the memory without them" README.md '\((\d+) KB without the disk tests\)' "${dos[memory]}"
    about "the code segment" docs/dos.md 'the code \(about (\d+) KB\)' "${dos[code]}"
    about "the stack" docs/dos.md 'an? (\d+) KB stack' "${dos[stack]}"
    about "the data segment" docs/dos.md '\(about (\d+) KB before the heap\)' "${dos[data]}"
    about "the memory without the disk tests" docs/dos.md 'its stack take about (\d+) KB' "${dos[memory]}"
    about "the disk buffer" docs/dos.md 'buffer another (\d+) KB' "${dos[buffer]}"
    about "the memory with the disk tests" docs/dos.md 'about (\d+) KB in all' $all
    buffer=$(figures docs/dos.md "the disk tests' ([\d,]+)-byte buffer" | tr -d ,)
    [ "$buffer" = "${dos[buffer]}" ] && pass "docs/dos.md: the disk buffer, ${dos[buffer]} bytes" ||
        fail "docs/dos.md: the disk buffer reads '$buffer' bytes; the build's is ${dos[buffer]}"
fi

if built build-web/cmake site >/dev/null; then
    site=$(scripts/built-path.sh build-web/cmake site)
    raw=0 packed=0
    for file in "$site"/*; do
        raw=$((raw + $(stat -c %s "$file")))
        packed=$((packed + $(gzip -9 -c "$file" | wc -c)))
    done
    about "the web site" README.md 'build-web\/site\/` \(about (\d+) KB,' $raw
    about "the web site with gzip" README.md '(\d+) KB with gzip\)' $packed
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
package=$(figures README.md 'quorvalen_([^_ ]+)_amd64\.deb' | sort -u)
[ -n "$version" ] && [ "$package" = "$version" ] && pass "README.md: the package of version $version" ||
    fail "README.md: the package's version reads '$package', the project's is '$version'"

# --- The reference speed in DOSBox ---------------------------------------------------

reference=$(sed -n 's/^REFERENCE_CYCLES=\([0-9]*\)$/\1/p' run-dos.sh)
[ -n "$reference" ] || fail "run-dos.sh sets no REFERENCE_CYCLES"
for doc in README.md docs/dos.md; do
    given=$( (figures "$doc" 'QUORVALEN_DOS_CYCLES=(\d+)'
        figures "$doc" 'at (\d+) cycles a millisecond') | sort -u | tr '\n' ' ')
    [ "$given" = "$reference " ] && pass "$doc: the reference speed is the launcher's, $reference cycles" ||
        fail "$doc gives the reference speed as '$given', the launcher's is $reference cycles"
done
index=$(figures docs/dos.md '\| fixed '"$reference"' \| ([\d.]+) \|')
if [ -z "$index" ]; then
    fail "docs/dos.md: no DOSBox figures at fixed $reference cycles"
elif awk -v i="$index" 'BEGIN { exit !(i >= 0.75 && i <= 1.33) }'; then
    pass "docs/dos.md: a CPU index of $index at the reference speed, about 1"
else
    fail "docs/dos.md: a CPU index of $index at the reference speed, not about 1"
fi

# --- Which build the printed figures are of --------------------------------------------

# labelled DOC N: DOC shows N outputs of figure scripts, each saying which
# build it is of (tools/build-label.sh): a commit, not sources with changes
# that no commit holds.
labelled() {
    local count
    count=$(grep -E '^Figures of the build of commit [0-9a-f]{12} \([0-9-]{10}\)' "$1" |
        grep -cvF 'with changes not yet committed')
    [ "$count" = "$2" ] && pass "$1: each of its $2 figure outputs names its build" ||
        fail "$1: $count of its $2 figure outputs name their build"
}
labelled docs/dos.md 2
labelled docs/web.md 1

# A label names the commit of the sources, so a script that labels its
# figures measures a build of them: it builds its edition before it prints
# the label, and a build left from older sources cannot pass for this one.
for script in $(grep -l 'tools/build-label.sh' scripts/*.sh); do
    label_line=$(grep -n 'tools/build-label.sh' "$script" | head -1 | cut -d: -f1)
    build_line=$(grep -nE '^[^#]*scripts/build-(dos|web)\.sh' "$script" | head -1 | cut -d: -f1)
    if [ -n "$build_line" ] && [ "$build_line" -lt "$label_line" ]; then
        pass "$script builds what it measures before it names the build"
    else
        fail "$script names the build of the sources without building it first"
    fi
done

# --- The pictures -------------------------------------------------------------------

# Every picture that a page shows is in the tree, and every picture of docs/
# is shown by a page (the picture scripts take none for nobody).
pages=(README.md docs/*.md)
before=$failures
for page in "${pages[@]}"; do
    for picture in $(grep -oE '!\[[^]]*\]\([^)]+\.png\)' "$page" | sed -E 's/.*\(([^)]+)\)/\1/'); do
        [ -f "$(dirname "$page")/$picture" ] || fail "$page shows $picture, which is not there"
    done
done
for picture in $(git ls-files 'docs/*.png'); do
    grep -qE "[(/]$(basename "$picture" | sed 's/[.]/[.]/g')\)" "${pages[@]}" ||
        fail "$picture is shown by no page"
done
[ $failures = "$before" ] && pass "each picture that a page shows is there, and each is shown"

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all checks of the docs' figures passed"
