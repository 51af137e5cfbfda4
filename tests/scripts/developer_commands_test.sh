#!/usr/bin/env bash
# The commands of docs/developing.md's "The tests" that pick tests, typed as
# the page gives them in the source folder of this build: ctest -N lists the
# tests, and -L with each label of the page's table picks some of them;
# unit_tests --gtest_list_tests lists the unit tests; the page's two ways to
# run one group (the binary with --gtest_filter, CTest with -R) run the
# same tests and pass; and the fuzz test's replay of one seed runs that one
# case. (Running a whole label is what ./run-tests.sh does.)
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
cd "$SOURCE_DIR" || exit 1
PAGE=docs/developing.md

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# on_page COMMAND: the page gives COMMAND, as a line of its own or in a
# sentence.
on_page() { grep -qF -- "$1" "$PAGE" || fail "$PAGE no longer gives '$1'"; }
# as_typed COMMAND: COMMAND run in the source folder, with build/ the build
# folder of this test.
as_typed() {
    local command=${1//build\//$BUILD_DIR/}
    bash -c "${command//cd build /cd $BUILD_DIR }"
}

listed=$(cd "$BUILD_DIR" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
on_page "ctest -N"
[ "$(wc -l <<<"$listed")" -gt 100 ] && pass "ctest -N lists $(wc -l <<<"$listed") tests" ||
    fail "ctest -N lists: $(head -3 <<<"$listed")"
on_page "ctest -L LABEL"
for label in $(sed -n 's/^| `\([a-z-]*\)` | .*/\1/p' "$PAGE"); do
    count=$(cd "$BUILD_DIR" && ctest -N -L "$label" | sed -n 's/^Total Tests: //p')
    [ "${count:-0}" -gt 0 ] && pass "ctest -L $label picks $count tests" ||
        fail "ctest -L $label picks none"
done

list="build/tests/unit_tests --gtest_list_tests"
on_page "$list"
[ "$(as_typed "$list" | grep -c '^  ')" -gt 100 ] && pass "$list lists the unit tests" ||
    fail "$list: $(as_typed "$list" 2>&1 | head -3)"

binary=$(grep -m1 -oE "^    build/tests/unit_tests --gtest_filter='[^']+'" "$PAGE" | sed 's/^    //')
by_ctest=$(grep -m1 -oE "^    \(cd build && ctest -R '[^']+' --output-on-failure\)" "$PAGE" | sed 's/^    //')
if [ -z "$binary" ] || [ -z "$by_ctest" ]; then
    fail "$PAGE no longer gives a group run by the binary and by CTest"
else
    ran=$(as_typed "$binary" 2>&1)
    count=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' <<<"$ran")
    [ "${count:-0}" -gt 0 ] && ! grep -q FAILED <<<"$ran" && pass "$binary passes $count tests" ||
        fail "$binary: $(tail -5 <<<"$ran")"
    ran=$(as_typed "$by_ctest" 2>&1)
    grep -qF "100% tests passed, 0 tests failed out of ${count:-?}" <<<"$ran" &&
        pass "$by_ctest runs the same $count tests, and they pass" ||
        fail "$by_ctest: $(tail -5 <<<"$ran")"
fi

seed=$(grep -m1 -oE "build/tests/unit_tests --gtest_filter='\*seed_[0-9]+'" "$PAGE")
if [ -z "$seed" ]; then
    fail "$PAGE no longer gives the fuzz test's replay of a seed"
else
    ran=$(as_typed "$seed" 2>&1)
    grep -qE '^\[  PASSED  \] 1 test\.$' <<<"$ran" && pass "$seed replays that one case" ||
        fail "$seed: $(tail -5 <<<"$ran")"
fi

[ $failures = 0 ] || exit 1
echo "all of the page's test commands passed"
