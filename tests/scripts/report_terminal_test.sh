#!/usr/bin/env bash
# A CPU-only pass in a real 80x25 terminal, from the name prompt to the
# run-again question: the header, the five reference rows, the row of the
# machine under test with its name, index and framed bar in the highlight
# colour, and the same pass without colour.
#
# A machine of today takes the CPU tests in a few milliseconds, so its index is
# far beyond the chart (or infinite, at 0 ms) and its bar is all blocks. To see
# the bar's end marker and fill as well, one pass runs with the clock sped up
# (libfaketime), which brings the index down into the chart's range.
set -u
unset LC_ALL LC_CTYPE
export LANG=C.UTF-8
. "$(dirname "$0")/tmux_lib.sh"

HEADER="                    System   CPU  0....1....2....3....4....5"
RUN_AGAIN="Would you like to run the benchmark again? (Y,N,Q):"
HINT="                      Use \`\`cls'' to clear the screen."
# The reference machines as the report lists them: name, CPU index as shown,
# full blocks, half block.
REFERENCES=(
    "IBM PC AT Model 99  (6/1)|1.0|5|0"
    "IBM PC AT Model 339  (8/1)|1.4|7|0"
    "IBM PS/2 60-041 (10/0)|1.7|8|1"
    "IBM PS/2 80-071 (16/1)|3.2|16|0"
    "Compaq 386 (16/0)|3.5|17|1"
)
FAKETIME_LIB=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)

spaces() { printf "%${1}s" ""; }

# bar FULL HALF MINE: the 27 cells of a bar; MINE=1 frames it with the
# triangles and fills it with the double line, as for the machine under test.
bar() {
    local full=$1 half=$2 mine=$3 cells=() i
    if [ "$mine" = 1 ]; then cells+=("►"); else cells+=(" "); fi
    for ((i = 0; i < full && ${#cells[@]} < 27; i++)); do cells+=("█"); done
    [ "$half" = 1 ] && [ ${#cells[@]} -lt 27 ] && cells+=("▌")
    if [ ${#cells[@]} -lt 27 ]; then
        if [ "$mine" = 1 ]; then cells+=("◄"); else cells+=(" "); fi
    fi
    while [ ${#cells[@]} -lt 27 ]; do
        if [ "$mine" = 1 ]; then cells+=("═"); else cells+=(" "); fi
    done
    printf '%s' "${cells[@]}"
}

# extra SHOWN: how far an index wider than its six columns pushes the bar.
extra() { echo $((${#1} > 6 ? ${#1} - 6 : 0)); }

# table_row NAME SHOWN FULL HALF MINE: the 80 characters of a CPU-only row.
table_row() {
    printf '%26.26s%6s  ' "$1" "$2"
    bar "$3" "$4" "$5"
    spaces $((19 - $(extra "$2")))
}

# The bar that a shown index draws: tenths, half of them full blocks
# (truncated toward zero), a half block for an odd count; "Inf" fills it.
bar_counts() {
    local shown=$1 sign=1 tenths
    if [ "$shown" = Inf ]; then
        echo "26 0"
        return
    fi
    [ "${shown:0:1}" = - ] && sign=-1 && shown=${shown:1}
    tenths=$((sign * 10#${shown/./}))
    echo "$((tenths / 2)) $((tenths % 2 != 0))"
}

as_number() { [ "$1" = Inf ] && echo 1e308 || echo "$1"; }

# cpu_pass NAME [NAME=VALUE...]: one CPU-only pass with the given environment,
# left waiting at the run-again question; the pane's cells in $WORK/report.
cpu_pass() {
    local name=$1
    shift
    rm -f "$WORK/report"
    start_program "$@"
    answer_intro_and_name "$name" || return 1
    send_keys Enter
    wait_for "Perform CPU benchmark tests only? (Y, N, Q):" || return 1
    send_keys y
    wait_for "$RUN_AGAIN" 30 || return 1
    pane_cells >"$WORK/report"
}

# shown_for NAME: the CPU index that the report shows in NAME's row.
shown_for() {
    local r row
    for r in $(seq 13 18); do
        row=$(row_text "$WORK/report" "$r")
        [ "${row:0:26}" = "$(printf '%26.26s' "$1")" ] && echo "${row:26}" | awk '{ print $1 }'
    done
}

# check_report WHAT SHOWN_NAME MINE_STYLE OTHER_STYLE: the table as the
# report must print it for the index it shows.
check_report() {
    local what=$1 name=$2 mine_style=$3 other_style=$4 cells="$WORK/report"
    [ "$(row_text "$cells" 12)" = "$HEADER$(spaces 20)" ] && pass "$what: header" ||
        fail "$what: header reads '$(row_text "$cells" 12)'"
    local row at=-1 r
    for r in $(seq 13 18); do
        row=$(row_text "$cells" "$r")
        [ "${row:0:26}" = "$(printf '%26.26s' "$name")" ] && at=$((r - 13))
    done
    if [ $at -lt 0 ]; then
        fail "$what: no row for '$name'"
        return
    fi
    row=$(row_text "$cells" $((13 + at)))
    local shown
    shown=$(echo "${row:26}" | awk '{ print $1 }')
    echo "$what: the machine under test shows $shown, in position $at"
    local counts
    read -r -a counts <<<"$(bar_counts "$shown")"
    [ "$row" = "$(table_row "$name" "$shown" "${counts[0]}" "${counts[1]}" 1)" ] &&
        pass "$what: row of the machine under test" || fail "$what: machine row reads '$row'"

    local j ref fields want
    for j in 0 1 2 3 4 5; do
        [ $j = $at ] && continue
        ref=$((j < at ? j : j - 1))
        IFS='|' read -r -a fields <<<"${REFERENCES[$ref]}"
        want=$(table_row "${fields[0]}" "${fields[1]}" "${fields[2]}" "${fields[3]}" 0)
        row=$(row_text "$cells" $((13 + j)))
        [ "$row" = "$want" ] || fail "$what: position $j reads '$row', want '$want'"
        if [ $j -lt $at ]; then
            awk -v a="${fields[1]}" -v b="$(as_number "$shown")" 'BEGIN { exit !(a <= b) }' ||
                fail "$what: ${fields[0]} (${fields[1]}) above an index of $shown"
        else
            awk -v a="${fields[1]}" -v b="$(as_number "$shown")" 'BEGIN { exit !(a >= b) }' ||
                fail "$what: ${fields[0]} (${fields[1]}) below an index of $shown"
        fi
        [ "$(cell_styles "$cells" $((13 + j)) 0 79)" = "$other_style" ] ||
            fail "$what: position $j in $(cell_styles "$cells" $((13 + j)) 0 79 | tr '\n' '|')"
    done
    local end=$((60 + $(extra "$shown")))
    [ "$(cell_styles "$cells" $((13 + at)) 0 $end)" = "$mine_style" ] &&
        [ "$(cell_styles "$cells" $((13 + at)) $((end + 1)) 79)" = "$other_style" ] &&
        pass "$what: machine row in $mine_style" ||
        fail "$what: machine row in $(cell_styles "$cells" $((13 + at)) 0 79 | tr '\n' '|')"
    [ "$(row_text "$cells" 19)" = "$(spaces 80)" ] &&
        [ "$(row_text "$cells" 20)" = "$RUN_AGAIN$(spaces 29)" ] &&
        [ "$(pane_format '#{cursor_y} #{cursor_x}')" = "20 51" ] &&
        pass "$what: run-again question below the table" ||
        fail "$what: run-again question: '$(row_text "$cells" 20)' cursor $(pane_format '#{cursor_y} #{cursor_x}')"
}

bells() { raw_output | tr -cd '\a' | wc -c; }

# A key other than Y, N and Q rings the bell and leaves the screen as it is.
check_bell() {
    local before screen i
    before=$(bells)
    screen=$(capture)
    send_keys x
    for i in $(seq 50); do
        [ "$(bells)" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$(bells)" = $((before + 1)) ] && [ "$(capture)" = "$screen" ] &&
        pass "$1: x rings the bell, the question stays" || fail "$1: no bell for x, or the screen changed"
}

# check_quit WHAT KEY: KEY ends the program with 0 and leaves the hint.
check_quit() {
    local code
    send_keys "$2"
    code=$(wait_exit 10)
    [ "$code" = 0 ] && pass "$1: $2 ends with 0" || fail "$1: exit code $code after $2"
    [ "$(capture | sed -n 13p)" = "$HINT" ] && pass "$1: hint" ||
        fail "$1: row 12 reads '$(capture | sed -n 13p)'"
}

# --- Today's speed: an index off the chart, a name cut to 26 characters -------
if cpu_pass "A Very Long Machine Name Here!"; then
    check_report "plain" "A Very Long Machine Name H" "fg=93 bg=44" "fg=37 bg=44"
    check_quit "plain" Q
else
    fail "plain: no report"
fi

# --- A sped-up clock: the index within the chart ---------------------------------
if [ -n "$FAKETIME_LIB" ]; then
    # The fake day starts at midnight, so that no test runs across it; the rate
    # is adjusted until the index lies well inside the chart.
    rate=7000
    for attempt in 1 2 3; do
        fake=("LD_PRELOAD=$FAKETIME_LIB" "FAKETIME=@2000-01-01 00:00:00 x$rate"
            FAKETIME_DONT_FAKE_MONOTONIC=1)
        cpu_pass "   Bench Box 7   " LANG=C.UTF-8 "${fake[@]}" || break
        shown=$(shown_for "Bench Box 7")
        if [ "$shown" != Inf ] && awk -v i="$shown" 'BEGIN { exit !(i >= 0.5 && i <= 4.5) }'; then
            break
        fi
        echo "index $shown at rate $rate; trying again"
        if [ "$shown" = Inf ] || ! awk -v i="$shown" 'BEGIN { exit !(i > 0) }'; then
            rate=$((rate * 4))
        else
            rate=$(awk -v r="$rate" -v i="$shown" 'BEGIN { printf "%d", r * i / 2 + 1 }')
        fi
        send_keys q
        wait_exit 10 >/dev/null
    done
    if [ -s "$WORK/report" ] && capture | grep -qF "$RUN_AGAIN"; then
        check_report "colour" "Bench Box 7" "fg=93 bg=44" "fg=37 bg=44"
        grep -qF "◄" "$WORK/report" && grep -qF "═" "$WORK/report" &&
            pass "colour: end marker and fill shown" || fail "colour: no end marker or fill"
        check_bell "colour"
        check_quit "colour" N

        cpu_pass "Bench Box 7" LANG=C.UTF-8 NO_COLOR=1 "${fake[@]}"
        check_report "monochrome" "Bench Box 7" "fg=39 bg=49 bold" "fg=39 bg=49"
        [ "$(cell_styles "$WORK/report" 0 0 79)" = "fg=39 bg=49 reverse" ] &&
            pass "monochrome: banner in reverse video" ||
            fail "monochrome: banner in $(cell_styles "$WORK/report" 0 0 79 | tr '\n' '|')"
        check_quit "monochrome" n
        sgr=$(raw_output | grep -aoE $'\e\\[[0-9;]*m' | tr -d '\033[m' | tr ';' '\n' | sort -u |
            tr '\n' ' ')
        [ "$sgr" = "0 1 7 " ] && pass "monochrome: only normal, bold and reverse rendition" ||
            fail "monochrome: rendition parameters $sgr"
    else
        fail "no report with the clock sped up"
    fi
else
    echo "skip: libfaketime is not installed (Debian package faketime): no pass within the chart"
    [ $failures = 0 ] && exit 77
fi

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all report checks passed"
