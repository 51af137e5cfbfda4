#!/usr/bin/env bash
# The install rules and the Debian package: `cmake --install` with a prefix of
# its own puts exactly the program and its manual page there; `cpack -G DEB`
# makes a package with the project's name and version, its descriptions, a
# maintainer, the dependencies of the binary, the program, the manual page,
# the copyright file and the changelog; lintian finds neither errors nor
# warnings in it; the manual page renders without warnings and carries the
# version and the date of the changelog's latest entry; and the program,
# installed from the package into a throw-away root, ends with 2 at the end
# of its input and leaves nothing behind.
set -u
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# The tools come with the test set of scripts/install-deps.sh.
missing=()
for tool in cpack dpkg dpkg-deb dpkg-parsechangelog dpkg-shlibdeps lintian groff man readelf; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "FAIL: missing ${missing[*]} (scripts/install-deps.sh test installs them)"
    exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvalen-deb.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ -n "$version" ] || fail "no project version in the build folder's cache"

# files_under DIR: the files and links under DIR, one a line, sorted.
files_under() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }

# --- cmake --install ---------------------------------------------------------
if cmake --install "$BUILD_DIR" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1; then
    want=$'bin/quorvalen\nshare/man/man1/quorvalen.1.gz'
    got=$(files_under "$WORK/prefix")
    [ "$got" = "$want" ] && pass "cmake --install: the program and the manual page, nothing else" ||
        fail "cmake --install put there: $(echo "$got" | tr '\n' ' ')"
    [ -x "$WORK/prefix/bin/quorvalen" ] && pass "cmake --install: the program is executable" ||
        fail "cmake --install: bin/quorvalen is not executable"
else
    fail "cmake --install failed: $(cat "$WORK/install.log")"
fi

# --- cpack -G DEB --------------------------------------------------------------
deb="$WORK/pkg/quorvalen_${version}_${arch}.deb"
if (cd "$BUILD_DIR" && cpack -G DEB -B "$WORK/pkg") >"$WORK/cpack.log" 2>&1 && [ -f "$deb" ]; then
    pass "cpack made $(basename "$deb")"
else
    cat "$WORK/cpack.log"
    ls "$WORK/pkg" 2>/dev/null
    fail "cpack -G DEB made no quorvalen_${version}_${arch}.deb"
    exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvalen ] && pass "package name" || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version" ] && pass "version $version" ||
    fail "version '$(field Version)', the project's is $version"
[ "$(field Architecture)" = "$arch" ] && pass "architecture" ||
    fail "architecture '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<\>]+\ \<[^@\<\>]+@[^@\<\>]+\>$ ]] && pass "maintainer $(field Maintainer)" ||
    fail "maintainer '$(field Maintainer)'"
[ -n "$(field Section)" ] && [ -n "$(field Priority)" ] && pass "section and priority" ||
    fail "section '$(field Section)', priority '$(field Priority)'"
description=$(field Description)
summary=$(echo "$description" | head -1)
long_lines=$(echo "$description" | tail -n +2 | grep -c '[a-z]')
[ -n "$summary" ] && [ ${#summary} -le 80 ] && [ "$long_lines" -ge 2 ] &&
    pass "description: '$summary' and $long_lines lines" ||
    fail "description: summary '$summary', $long_lines lines of long description"

# Every library the binary needs is in Depends, through the package that has it.
dpkg-deb -x "$deb" "$WORK/extracted"
binary="$WORK/extracted/usr/bin/quorvalen"
depends=$(field Depends)
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "the packaged binary needs no library at all?"
for lib in $needed; do
    path=$(ldd "$binary" | awk -v l="$lib" '$1 == l { print $3 }')
    owner=""
    for p in "$path" "/usr$path" "$(realpath "$path" 2>/dev/null)" "${path#/usr}"; do
        [ -n "$p" ] && owner=$(dpkg -S "$p" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
    done
    if [ -z "$owner" ]; then
        fail "no package has $lib ($path)"
    elif echo "$depends" | tr ',' '\n' | awk '{ print $1 }' | grep -qxF "$owner"; then
        pass "Depends names $owner for $lib"
    else
        fail "Depends '$depends' lacks $owner, which has $lib"
    fi
done

# The contents: owner, modes and the files, nothing else.
contents=$(dpkg-deb -c "$deb")
want_files=$'usr/bin/quorvalen\nusr/share/doc/quorvalen/changelog.gz\nusr/share/doc/quorvalen/copyright\nusr/share/man/man1/quorvalen.1.gz'
got_files=$(files_under "$WORK/extracted")
[ "$got_files" = "$want_files" ] && pass "contents: program, manual page, copyright, changelog" ||
    fail "contents: $(echo "$got_files" | tr '\n' ' ')"
echo "$contents" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' && pass "everything owned by root" ||
    fail "owners: $(echo "$contents" | awk '{ print $2, $6 }' | tr '\n' ' ')"
echo "$contents" | awk '
    $6 ~ /\/$/ { if ($1 != "drwxr-xr-x") bad = 1; next }
    $6 == "./usr/bin/quorvalen" { if ($1 != "-rwxr-xr-x") bad = 1; next }
    { if ($1 != "-rw-r--r--") bad = 1 }
    END { exit bad }' && pass "modes 755 for folders and the program, 644 for the rest" ||
    fail "modes: $(echo "$contents" | awk '{ print $1, $6 }' | tr '\n' ' ')"
cmp -s "$WORK/extracted/usr/share/doc/quorvalen/copyright" "$SOURCE_DIR/packaging/copyright" &&
    pass "the copyright file is packaging/copyright" ||
    fail "the packaged copyright file differs from packaging/copyright"
zcat "$WORK/extracted/usr/share/doc/quorvalen/changelog.gz" | head -1 |
    grep -qF "quorvalen ($version) " && pass "the changelog's latest entry is for $version" ||
    fail "the changelog begins '$(zcat "$WORK/extracted/usr/share/doc/quorvalen/changelog.gz" | head -1)'"

# --- lintian -------------------------------------------------------------------
lintian --fail-on error,warning "$deb" >"$WORK/lintian.out" 2>"$WORK/lintian.err"
code=$?
grep -v 'running with root privileges' "$WORK/lintian.err"
cat "$WORK/lintian.out"
[ $code = 0 ] && ! grep -qE '^[EW]: ' "$WORK/lintian.out" && pass "lintian: no errors or warnings" ||
    fail "lintian (exit $code)"

# --- the manual page -----------------------------------------------------------
page="$WORK/extracted/usr/share/man/man1/quorvalen.1.gz"
groff_says=$(zcat "$page" | groff -ww -z -man 2>&1)
[ -z "$groff_says" ] && pass "groff -ww: no warnings" || fail "groff -ww: $groff_says"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$WORK/man.txt" 2>"$WORK/man.err"
[ $? = 0 ] && [ ! -s "$WORK/man.err" ] && pass "man -l: no warnings" ||
    fail "man -l: $(cat "$WORK/man.err")"
# The topics, in a rendering without line breaks inside paragraphs.
LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$page" 2>/dev/null | tr -s ' ' >"$WORK/man.wide"
before=$failures
for section in NAME SYNOPSIS DESCRIPTION KEYS "EXIT STATUS" ENVIRONMENT FILES NOTES EXAMPLES \
    "SEE ALSO"; do
    grep -qx "$section" "$WORK/man.wide" || fail "the manual page has no section $section"
done
for text in "quorvalen - " QUORVALEN_DRIVE_ NO_COLOR TERM LC_CTYPE UTF-8 '$DEMO$$$.$$$' "10 ms" Inf \
    O_DIRECT O_DSYNC "Ctrl-C"; do
    grep -qF -- "$text" "$WORK/man.wide" || fail "the manual page does not mention $text"
done
[ $failures = $before ] && pass "the manual page has its sections and topics"
# The page names the project's version, as the package does, and the date
# of the changelog's latest entry, the release's.
release_date=$(date -u -d "$(dpkg-parsechangelog -l "$SOURCE_DIR/packaging/changelog" -S Date)" +%F)
zcat "$page" | grep -q "^\.TH QUORVALEN 1 \"$release_date\" \"quorvalen $version\" " &&
    pass "the manual page is of version $version, dated $release_date" ||
    fail "the manual page's title line: $(zcat "$page" | grep -m1 '^\.TH'), the release: $release_date"

# --- the installed program -----------------------------------------------------
root="$WORK/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The throw-away root has no libraries of its own: the dependencies are those
# of this machine.
if dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$WORK/dpkg.log" 2>&1 &&
    dpkg --root="$root" -s quorvalen 2>/dev/null | grep -qx "Status: install ok installed"; then
    pass "dpkg --root installs the package"
else
    cat "$WORK/dpkg.log"
    fail "dpkg --root did not install the package"
fi
installed="$root/usr/bin/quorvalen"
run_dir="$WORK/run"
mkdir -p "$run_dir/home" "$run_dir/tmp" "$run_dir/cwd"
(cd "$run_dir/cwd" && HOME="$run_dir/home" TMPDIR="$run_dir/tmp" "$installed" \
    </dev/null >"$WORK/run.out" 2>"$WORK/run.err")
code=$?
[ $code = 2 ] && pass "the installed program ends with 2 at the end of its input" ||
    fail "the installed program ended with $code"
grep -qF "Use \`\`cls'' to clear the screen." "$WORK/run.out" && pass "it leaves its final screen" ||
    fail "no final screen: $(head -c 400 "$WORK/run.out")"
left=$(cd "$run_dir" && find . -mindepth 2)
[ -z "$left" ] && pass "it leaves nothing in its folder, home or temporary folder" ||
    fail "it left: $left"

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all package checks passed"
