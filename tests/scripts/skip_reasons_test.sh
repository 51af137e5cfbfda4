#!/usr/bin/env bash
# scripts/skip-reasons.py, which ./run-tests.sh runs after CTest: on a small
# CTest project of its own it names each skipped test with its reason (a
# GoogleTest case's skip message, a script's last line before its skip
# code), says why even when the test gave no reason, and names no test that
# ran, passed or failed.
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvalen-skips.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# A case as GoogleTest prints it, with and without a message, a script that
# ends with the skip code, one that passes and one that fails.
cat >"$WORK/gtest_skip.sh" <<'SCRIPT'
echo "[ RUN      ] Files/Cases.Agree/one"
echo "/src/cases_test.cpp:12: Skipped"
[ "$1" = with ] && echo "no cases at \"/data/one.txt\""
echo "[  SKIPPED ] Files/Cases.Agree/one (0 ms)"
SCRIPT
cat >"$WORK/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME gtest_with_message COMMAND sh ${CMAKE_SOURCE_DIR}/gtest_skip.sh with)
add_test(NAME gtest_without_message COMMAND sh ${CMAKE_SOURCE_DIR}/gtest_skip.sh without)
set_tests_properties(gtest_with_message gtest_without_message PROPERTIES
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME script_skip COMMAND sh -c "echo checking; echo 'skip: tmux is not installed'; exit 77")
set_tests_properties(script_skip PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME fails COMMAND sh -c "echo broken; exit 1")
PROJECT

cmake -S "$WORK" -B "$WORK/build" >"$WORK/cmake.log" 2>&1 || { cat "$WORK/cmake.log"; exit 1; }
(cd "$WORK/build" && ctest --output-junit junit.xml >"$WORK/ctest.log" 2>&1)
got=$(python3 "$SOURCE_DIR/scripts/skip-reasons.py" "$WORK/build/junit.xml")
want='Skipped, and why (3):
  gtest_with_message: no cases at "/data/one.txt"
  gtest_without_message: (no reason given)
  script_skip: skip: tmux is not installed'
[ "$got" = "$want" ] && pass "the three skipped tests, each with its reason, and no other" ||
    fail "it printed:"$'\n'"$got"

# A run without skips prints nothing.
(cd "$WORK/build" && ctest -R passes --output-junit only_pass.xml >/dev/null 2>&1)
got=$(python3 "$SOURCE_DIR/scripts/skip-reasons.py" "$WORK/build/only_pass.xml")
[ -z "$got" ] && pass "nothing for a run without skips" || fail "for a run without skips: $got"

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all skip-reason checks passed"
