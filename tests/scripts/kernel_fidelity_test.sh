#!/usr/bin/env bash
# Proves on the optimised build that the CPU kernels do all of their work:
# nobody reads what they compute, so an optimiser that is not held back drops
# fib calls, merges the recursion into a loop, or turns the byte stores into
# a block fill. The probe runs one piece of work under callgrind, which
# counts the calls made and the instructions and data accesses executed in
# each function itself; the disassembly is checked for block and vector
# stores as well.
set -euo pipefail

probe="${BUILD_DIR:?BUILD_DIR must name the build folder}/tests/cpu_probe"
[ -x "$probe" ] || { echo "FAIL: no probe at $probe"; exit 1; }
for tool in valgrind nm objdump; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the probe on one piece of work and leaves callgrind's profile in
# $work/NAME.out. Names stay uncompressed so that the profile can be read
# line by line; every level of the recursion is one function, so that each
# call of fib is counted once under its own name.
profile() {
    local name=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" \
        --compress-strings=no --compress-pos=no --separate-recs=1 --skip-direct-rec=no \
        "$@" "$probe" "$name" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; fail "the probe failed for $name"; }
}

# Sum of the calls made to the function named exactly $2, from any caller.
calls_to() {
    awk -v target="$2" '
        /^cfn=/ { callee = substr($0, 5) }
        /^calls=/ && callee == target { split(substr($0, 7), f, " "); total += f[1] }
        END { print total + 0 }' "$1"
}

# The cost that the function named exactly $2 spends in its own code (not in
# the functions it calls), for the event named $3 of the profile's events.
self_cost() {
    awk -v target="$2" -v event="$3" '
        /^events:/ { for (i = 2; i <= NF; ++i) if ($i == event) column = i; next }
        /^fn=/ { inside = (substr($0, 4) == target); after_call = 0; next }
        /^calls=/ { after_call = 1; next }
        /^[0-9+-]/ {
            if (inside && !after_call) total += $column
            after_call = 0
        }
        END { if (column == 0) print -1; else print total + 0 }' "$1"
}

# The distinct functions that the function named exactly $2 calls, one a
# line, sorted.
callees_of() {
    awk -v target="$2" '
        /^fn=/ { inside = (substr($0, 4) == target); next }
        inside && /^cfn=/ { print substr($0, 5) }' "$1" | sort -u
}

# The kernels call nothing but what they must: no block routine, no
# allocation, no helper that could hide work.
expect_callees() {
    local profile=$1 caller=$2 wanted=$3
    local seen
    seen=$(callees_of "$profile" "$caller")
    if [ "$seen" != "$wanted" ]; then
        fail "$caller calls [${seen//$'\n'/, }], expected [${wanted}]"
    else
        echo "ok: $caller calls [${seen}]"
    fi
}

expect_at_least() {
    local what=$1 seen=$2 least=$3
    if [ "$seen" -lt "$least" ]; then
        fail "$what: $seen, expected at least $least"
    else
        echo "ok: $what: $seen (at least $least)"
    fi
}

expect_exactly() {
    local what=$1 seen=$2 wanted=$3
    if [ "$seen" -ne "$wanted" ]; then
        fail "$what: $seen, expected $wanted"
    else
        echo "ok: $what: $seen"
    fi
}

# --- The kernels are real functions under their own names -----------------
symbols=$(nm -C --defined-only "$probe")
for name in 'fib(short)' 'fib_kernel()' 'fill_kernel()' 'sieve_kernel()'; do
    grep -qF " T $name" <<<"$symbols" || fail "no function $name in the probe"
done

# --- fib: every call stays a call --------------------------------------------
# One run_fib_test is 12 kernels of 92,735 calls each.
profile run_fib_test
expect_exactly "calls of fib in one run_fib_test" \
    "$(calls_to "$work/run_fib_test.out" 'fib(short)')" 1112820
expect_exactly "calls of fib_kernel in one run_fib_test" \
    "$(calls_to "$work/run_fib_test.out" 'fib_kernel()')" 12
expect_callees "$work/run_fib_test.out" 'fib_kernel()' 'fib(short)'
expect_callees "$work/run_fib_test.out" 'fib(short)' 'fib(short)'

# --- the drivers run their kernel in every iteration ----------------------
profile run_fill_test
expect_exactly "calls of fill_kernel in one run_fill_test" \
    "$(calls_to "$work/run_fill_test.out" 'fill_kernel()')" 410
profile run_sieve_test
expect_exactly "calls of sieve_kernel in one run_sieve_test" \
    "$(calls_to "$work/run_sieve_test.out" 'sieve_kernel()')" 76

# --- fill: 8190 single-byte stores in the kernel's own code --------------------
# A dropped or widened store shows as fewer data writes, a block fill as a
# call or as far fewer instructions.
fill_stores=8190
profile fill_kernel --cache-sim=yes
expect_at_least "data writes of one fill_kernel" \
    "$(self_cost "$work/fill_kernel.out" 'fill_kernel()' Dw)" $fill_stores
expect_at_least "instructions of one fill_kernel" \
    "$(self_cost "$work/fill_kernel.out" 'fill_kernel()' Ir)" $((2 * fill_stores))
expect_callees "$work/fill_kernel.out" 'fill_kernel()' ''

# --- sieve: every flag set, tested and cleared ------------------------------
# 8191 flags set, 8191 tested and 14,999 clears.
flag_sets=$((8191 + 14999))
flag_tests=8191
profile sieve_kernel --cache-sim=yes
expect_at_least "data writes of one sieve_kernel" \
    "$(self_cost "$work/sieve_kernel.out" 'sieve_kernel()' Dw)" $flag_sets
expect_at_least "data reads of one sieve_kernel" \
    "$(self_cost "$work/sieve_kernel.out" 'sieve_kernel()' Dr)" $flag_tests
expect_at_least "instructions of one sieve_kernel" \
    "$(self_cost "$work/sieve_kernel.out" 'sieve_kernel()' Ir)" $((2 * (flag_sets + flag_tests)))
expect_callees "$work/sieve_kernel.out" 'sieve_kernel()' ''

# --- fill: no block or vector store in its code -------------------------------
# The patterns are those of x86-64 code; elsewhere the counts above stand alone.
if [ "$(uname -m)" != x86_64 ]; then
    echo "note: disassembly check left out on $(uname -m)"
else
    # Through a file: awk stops at the end of the function, and a pipe would
    # then fail objdump with SIGPIPE.
    objdump -d -C --no-show-raw-insn "$probe" >"$work/probe.asm"
    fill_code=$(awk '/^[0-9a-f]+ <fill_kernel\(\)>:$/ { inside = 1; next }
                     inside && /^$/ { exit } inside' "$work/probe.asm")
    if [ -z "$fill_code" ]; then
        fail "no code found for fill_kernel()"
    else
        if grep -Eq 'call.*<(memset|memcpy|memmove|bzero)' <<<"$fill_code"; then
            fail "fill_kernel calls a block routine"
        fi
        if grep -Eq 'rep stos|%[xyz]mm' <<<"$fill_code"; then
            fail "fill_kernel uses block or vector stores"
        fi
        if ! grep -Eq 'movb +\$0x20,' <<<"$fill_code"; then
            fail "fill_kernel has no single-byte store of a space"
        fi
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all kernel checks passed"
