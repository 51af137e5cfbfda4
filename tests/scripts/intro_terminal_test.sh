#!/usr/bin/env bash
# The opening screens in a real 80x25 terminal: the banner in its two colour
# bands, the first introduction page with its paging prompt, and the name
# prompt after "S"; once in a UTF-8 locale and once in the C locale, where the
# PC glyphs must come out as readable ASCII and nothing else may reach the
# terminal but ASCII text and well-formed control sequences.
set -u
unset LC_ALL LC_CTYPE
export LANG=C.UTF-8
. "$(dirname "$0")/tmux_lib.sh"

PROMPT=" ----- Q to quit program, S to skip the rest, any other key to continue -----"
# Rows 12 to 23: the first page. Row 12 is checked apart: the version field,
# then a notice of our own wording.
PAGE_ONE=(
    ""
    "                   Quorvalen Demonstration Benchmark System"
    ""
    "     Restrictions on distribution of this program appear in the next page."
    "Please read before giving this program to anyone."
    ""
    "System requirements:"
    "     o 8088, 8086, 80286, 80386 computer system."
    "     o MS-DOS 2.10 or higher operating system (PC-DOS acceptable)."
    "     o 2128 KB hard disk space if the hard disk tests are desired."
    "     o IBM monochrome or CGA display adapter or compatible."
)
VERSION_FIELD="1.00  10/20/87                      " # 36 characters

padded() { printf '%-80s' "$1"; }

# check_row CELLS ROW WANT WHAT: the whole row reads WANT, padded with spaces.
check_row() {
    local got
    got=$(row_text "$1" "$2")
    [ "$got" = "$(padded "$3")" ] || fail "$4: row $2 reads '$got', want '$3'"
}

# check_styles CELLS FIRST_ROW LAST_ROW STYLE WHAT: every cell of the rows has STYLE.
check_styles() {
    local r got
    for r in $(seq "$2" "$3"); do
        got=$(cell_styles "$1" "$r" 0 79 | tr '\n' '|')
        [ "$got" = "$4|" ] || fail "$5: row $r in '$got', want '$4'"
    done
}

# check_banner CELLS FULL LOWER UPPER RULE WHAT: the banner rows hold only the
# glyphs that the placeholders become, within columns 8 to 74, the rule after
# 4 spaces, top edges only in row 0 and bottom edges only in row 10.
check_banner() {
    local cells=$1 full=$2 lower=$3 upper=$4 rule=$5 what=$6 faults
    faults=$(awk -F'\t' -v f="$full" -v lo="$lower" -v up="$upper" -v ru="$rule" '
        $1 > 10 { next }
        ($2 < 8 || $2 > 74) && $4 != " " { print "row " $1 " column " $2 " outside the banner: " $4; next }
        $1 == 5 { want = ($2 >= 12 && $2 <= 74) ? ru : " "
                  if ($4 != want) print "rule row, column " $2 ": " $4; next }
        $1 == 0 && $4 != lo && $4 != " " { print "row 0 column " $2 ": " $4 }
        $1 == 10 && $4 != up && $4 != " " { print "row 10 column " $2 ": " $4 }
        $4 != f && $4 != lo && $4 != up && $4 != " " { print "row " $1 " column " $2 ": " $4 }
        $4 == f { full_in[$1] = 1 }
        $4 == lo && $1 == 0 { edge_top = 1 }
        $4 == up && $1 == 10 { edge_bottom = 1 }
        END {
            for (r = 1; r <= 9; r++) if (r != 5 && !full_in[r]) print "no full block in row " r
            if (!edge_top) print "no top edges in row 0"
            if (!edge_bottom) print "no bottom edges in row 10"
        }' "$cells")
    [ -z "$faults" ] && pass "$what: banner glyphs and layout" || fail "$what: banner: $faults"
}

# opening MODE [NAME=VALUE...]: runs the program to the first page and the
# name prompt, checks both screens, and quits at the drive question.
opening() {
    local mode=$1 cells
    shift
    cells="$WORK/$mode.cells"
    start_program "$@"
    if ! wait_for "S to skip the rest"; then
        fail "$mode: no first page"
        return
    fi
    pane_cells >"$cells"
    capture >"$WORK/$mode.text"

    check_styles "$cells" 0 5 "fg=31 bg=47" "$mode: upper band red on light grey"
    check_styles "$cells" 6 10 "fg=30 bg=47" "$mode: lower band black on light grey"
    check_styles "$cells" 11 24 "fg=37 bg=44" "$mode: text area light grey on blue"
    if [ "$mode" = utf8 ]; then
        check_banner "$cells" "█" "▄" "▀" "─" "$mode"
    else
        check_banner "$cells" "#" "_" "^" "-" "$mode"
    fi

    check_row "$cells" 11 "" "$mode: spacer"
    local first
    first=$(row_text "$cells" 12)
    [ "${first:0:36}" = "$VERSION_FIELD" ] && [ "${first:36:1}" != " " ] &&
        pass "$mode: version field and notice" || fail "$mode: first line '$first'"
    local i
    for i in "${!PAGE_ONE[@]}"; do
        check_row "$cells" $((13 + i)) "${PAGE_ONE[$i]}" "$mode: page 1"
    done
    check_row "$cells" 24 "$PROMPT" "$mode: paging prompt"
    [ "$(pane_format '#{cursor_flag}')" = 0 ] && pass "$mode: cursor out of sight at the prompt" ||
        fail "$mode: cursor shown at row $(pane_format '#{cursor_y}') while the prompt waits"

    send_keys S
    if wait_for "(26 characters maximum):"; then
        local named="$WORK/$mode.named"
        pane_cells >"$named"
        cmp -s <(awk -F'\t' '$1 <= 10' "$cells") <(awk -F'\t' '$1 <= 10' "$named") &&
            pass "$mode: banner kept" || fail "$mode: banner changed at the name prompt"
        check_row "$named" 12 "Please enter the name of this system " "$mode: name prompt"
        check_row "$named" 13 "            (26 characters maximum): " "$mode: name prompt"
        for i in $(seq 14 24); do check_row "$named" "$i" "" "$mode: below the name prompt"; done
        check_styles "$named" 11 24 "fg=37 bg=44" "$mode: text area after S"
        [ "$(pane_format '#{cursor_flag} #{cursor_y} #{cursor_x}')" = "1 13 37" ] &&
            pass "$mode: cursor after the name prompt" ||
            fail "$mode: cursor at $(pane_format '#{cursor_flag} #{cursor_y} #{cursor_x}')"
        send_keys Enter
        wait_for "Type the hard disk drive letter" && send_keys q
        local code
        code=$(wait_exit 10)
        [ "$code" = 1 ] && pass "$mode: Q at the drive question ends with 1" ||
            fail "$mode: exit code $code after Q"
    else
        fail "$mode: S did not lead to the name prompt"
    fi

    local faults
    faults=$(raw_output | stream_faults "$mode")
    [ -z "$faults" ] && pass "$mode: output holds only text and control sequences" ||
        fail "$mode: output faults: $(echo "$faults" | head -5)"
    capture | grep -q $'\e' && fail "$mode: escape shown in the pane" ||
        pass "$mode: no escape in the pane"
}

# next_page KEY: sends KEY at a paging prompt and waits until the pane has
# changed and holds still; the new screen in $WORK/page.
next_page() {
    local before now i
    before=$(capture)
    send_keys "$1"
    for i in $(seq 100); do
        sleep 0.05
        now=$(capture)
        [ "$now" != "$before" ] && [ "$now" = "$(capture)" ] && break
    done
    echo "$now" >"$WORK/page"
    [ "$now" != "$before" ]
}
page_row() { sed -n "$(($1 + 1))p" "$WORK/page"; }

# blank_rows WHAT ROW...: the rows are empty.
blank_rows() {
    local what=$1 r
    shift
    for r in "$@"; do
        [ -z "$(page_row "$r")" ] || fail "$what: row $r reads '$(page_row "$r")'"
    done
}

# All five pages, turned with a function key and other keys that are neither
# S nor Q; any key at the last page ends the introduction.
all_pages() {
    start_program LANG=C.UTF-8
    wait_for "S to skip the rest" || { fail "pages: no first page"; return; }
    capture >"$WORK/page"
    local page key r
    for page in 2 3 4 5; do
        key=$([ $page = 2 ] && echo F1 || echo Space)
        next_page $key || fail "pages: $key did not turn to page $page"
        [ "$(page_row 24)" = "$PROMPT" ] || fail "pages: no prompt under page $page"
        for r in $(seq 12 23); do
            [ "$(page_row "$r" | wc -L)" -le 79 ] ||
                fail "pages: page $page row $r longer than 79 characters"
        done
        case $page in
        2)
            [ "$(page_row 12)" = "$(printf '%28s' '')RESTRICTED DISTRIBUTION" ] ||
                fail "pages: page 2 heading '$(page_row 12)'"
            blank_rows "page 2" 11 13 19
            ;;
        3) blank_rows "page 3" 11 21 22 23 ;;
        4) blank_rows "page 4" 11 23 ;;
        5)
            blank_rows "page 5" 11 17 19 20 21 22 23
            [ "$(page_row 18)" = "$(printf '%37s' '')(end)" ] || fail "pages: last line '$(page_row 18)'"
            ;;
        esac
        [ -n "$(page_row 12)" ] || fail "pages: page $page starts with an empty row"
    done
    send_keys x
    wait_for "(26 characters maximum):" && pass "pages: five pages, then the name prompt" ||
        fail "pages: no name prompt after the last page"
    # A Ctrl-C during the name entry lets the entry finish; the pass that
    # would follow ends the program with 1.
    send_keys C-c
    sleep 0.3
    send_keys Enter
    local code
    code=$(wait_exit 10)
    [ "$code" = 1 ] && pass "pages: Ctrl-C during the name entry ends with 1 after Enter" ||
        fail "pages: exit code $code after Ctrl-C and Enter at the name prompt"
}

opening utf8 LANG=C.UTF-8
opening ascii LANG=C LC_ALL=C
all_pages

if LC_ALL=C grep -q $'[\x80-\xff]' "$WORK/ascii.text"; then
    fail "ascii: bytes above 7Fh in the pane"
else
    pass "ascii: the pane holds only ASCII"
fi
# Both runs show the same screen, glyph for glyph, colour for colour.
mismatch=$(awk -F'\t' '
    BEGIN { m["█"] = "#"; m["▄"] = "_"; m["▀"] = "^"; m["─"] = "-" }
    NR == FNR { want[$1 "," $2] = (($4 in m) ? m[$4] : $4) "\t" $3; next }
    want[$1 "," $2] != $4 "\t" $3 { print "row " $1 " column " $2 ": " $4 " " $3; exit }
    ' "$WORK/utf8.cells" "$WORK/ascii.cells")
[ -z "$mismatch" ] && pass "the ASCII screen stands in for the UTF-8 one cell by cell" ||
    fail "ASCII and UTF-8 screens differ at $mismatch"

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all introduction checks passed"
