#!/usr/bin/env bash
# Names the build that a figure script measures, for the pages that show
# the script's output: the commit of the sources, with a note when they
# differ from it (the pages themselves, README.md and docs/, do not count).
#   tools/build-label.sh    # the build of commit 0123456789ab (2027-01-03)
set -euo pipefail
cd "$(dirname "$0")/.."
if ! commit=$(git rev-parse --short=12 HEAD 2>/dev/null); then
    echo "a build of sources outside git, of no known commit"
    exit 0
fi
label="the build of commit $commit ($(git log -1 --format=%cs HEAD))"
[ -z "$(git status --porcelain -- . ':(exclude)docs' ':(exclude)README.md')" ] ||
    label+=", with changes not yet committed"
echo "$label"
