#!/usr/bin/env bash
# The program's prompts are written once, in src/control/prompt_texts.h, and
# the scripts, tools and benchmarks that wait for them take them from there:
#
#   form      every line of the header is a comment, the guard or a
#             #define NAME "TEXT" whose name ends in _PROMPT or _NOTICE and
#             whose text holds no quote or backslash, the form that the
#             readers take
#   readers   tools/prompts.sh and tools/web/browser.mjs read each text as
#             the compiler reads the header (a program built from it prints
#             them), and no other
#   names     every such name that a file of scripts/, tools/ or bench/
#             uses is one that the header defines
#   restated  no file of scripts/, tools/ or bench/ holds 20 characters in a
#             row of a prompt's text (the tests state the texts they expect
#             of their own)
set -u
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
cd "$SOURCE_DIR" || exit 1
HEADER=src/control/prompt_texts.h
DEFINE='^#define ([A-Z][A-Z0-9_]*_(PROMPT|NOTICE)) "([^"\\]*)"$'

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- form -----------------------------------------------------------------
names=()
bad=0
while IFS= read -r line; do
    if [[ $line =~ $DEFINE ]]; then
        names+=("${BASH_REMATCH[1]}")
        printf '%s=%s\n' "${BASH_REMATCH[1]}" "${BASH_REMATCH[3]}" >>"$work/header"
    elif ! [[ -z $line || $line == //* || $line == "#pragma once" ]]; then
        fail "form: $HEADER has a line that the readers do not take: $line"
        bad=1
    fi
done <"$HEADER"
[ ${#names[@]} -gt 0 ] || fail "form: $HEADER defines no prompt"
[ $bad = 1 ] || [ ${#names[@]} = 0 ] || pass "form: ${#names[@]} prompts, each in the readers' form"

# --- readers ----------------------------------------------------------------
# What the compiler reads: a program that prints every text.
{
    echo "#include <cstdio>"
    echo "#include \"$SOURCE_DIR/$HEADER\""
    echo "int main() {"
    for name in "${names[@]}"; do printf '    std::printf("%%s=%%s\\n", "%s", %s);\n' "$name" "$name"; done
    echo "}"
} >"$work/print.cpp"
if "${CXX:-c++}" -std=c++20 -o "$work/print" "$work/print.cpp" && "$work/print" >"$work/compiled"; then
    if cmp -s "$work/header" "$work/compiled"; then
        pass "readers: the header's texts are the compiler's"
    else
        fail "readers: the compiler reads other texts:"
        diff "$work/header" "$work/compiled"
    fi
else
    fail "readers: the header does not build into a program that prints its texts"
fi

# tools/prompts.sh: the variables it sets, each of the header's names.
(
    set -u
    # shellcheck source=tools/prompts.sh
    . tools/prompts.sh || exit 1
    for name in "${names[@]}"; do printf '%s=%s\n' "$name" "${!name}"; done
) >"$work/shell" 2>&1
if cmp -s "$work/compiled" "$work/shell"; then
    pass "readers: tools/prompts.sh sets every text as the compiler reads it"
else
    fail "readers: tools/prompts.sh reads otherwise:"
    diff "$work/compiled" "$work/shell"
fi

# tools/web/browser.mjs: PROMPTS, which must hold these names and no other.
if tools/web/install-modules.sh >/dev/null 2>&1; then
    node --input-type=module -e "
        import { PROMPTS } from '$SOURCE_DIR/tools/web/browser.mjs';
        for (const [name, text] of Object.entries(PROMPTS)) console.log(name + '=' + text);
    " >"$work/node" 2>&1
    if cmp -s "$work/compiled" "$work/node"; then
        pass "readers: browser.mjs's PROMPTS hold every text as the compiler reads it"
    else
        fail "readers: browser.mjs's PROMPTS read otherwise:"
        diff "$work/compiled" "$work/node"
    fi
else
    fail "readers: cannot install the node modules of tools/web, which browser.mjs imports"
fi

# --- names and restated texts ----------------------------------------------
files=()
while IFS= read -r file; do files+=("$file"); done < <(git ls-files scripts tools bench)
[ ${#files[@]} -gt 0 ] || fail "names: no files in scripts/, tools/ and bench/"

unknown=0
while IFS=: read -r file name; do
    printf '%s\n' "${names[@]}" | grep -qx -- "$name" && continue
    fail "names: $file names $name, which $HEADER does not have"
    unknown=1
done < <(grep -owE '[A-Z][A-Z0-9_]*_(PROMPT|NOTICE)' "${files[@]}" | sort -u)
[ $unknown = 1 ] || pass "names: every prompt named in scripts/, tools/ and bench/ is the header's"

# Every run of 20 characters of each text (trimmed; a text with %c in its
# parts around it), few enough for no other words to hold one.
RUN=20
while IFS='=' read -r _ text; do
    text=$(sed 's/^ *//; s/ *$//' <<<"$text")
    while IFS= read -r part; do
        for ((i = 0; i + RUN <= ${#part}; ++i)); do printf '%s\n' "${part:i:RUN}"; done
    done <<<"${text//%c/$'\n'}"
done <"$work/compiled" >"$work/runs"
if grep -nF -f "$work/runs" "${files[@]}" >"$work/restated"; then
    fail "restated: prompts written out again instead of read from $HEADER:"
    cat "$work/restated"
else
    pass "restated: no prompt written out again in scripts/, tools/ or bench/"
fi

if [ $failures -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all prompt checks passed"
