# shellcheck shell=bash
# The program's prompts for the scripts that wait for them: sourced, sets a
# shell variable for each text of src/control/prompt_texts.h, by its name
# there (PAGE_PROMPT, NAME_PROMPT, DRIVE_PROMPT and the rest), read from
# that header, where the program takes them from. disk_prompt LETTER prints
# the confirmation of disk tests on that drive.

prompts_header="$(dirname "${BASH_SOURCE[0]}")/../src/control/prompt_texts.h"
[ -r "$prompts_header" ] || { echo "prompts.sh: cannot read $prompts_header" >&2; return 1; }
while IFS= read -r prompts_line; do
    if [[ $prompts_line =~ ^#define\ ([A-Z_]+)\ \"(.*)\"$ ]]; then
        printf -v "${BASH_REMATCH[1]}" '%s' "${BASH_REMATCH[2]}"
    fi
done <"$prompts_header"
unset prompts_header prompts_line

disk_prompt() { printf '%s' "${DISK_PROMPT/"%c"/$1}"; }
