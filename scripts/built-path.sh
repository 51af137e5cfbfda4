#!/usr/bin/env bash
# Prints where a build put one of its products, as the build records it:
# each of the three builds writes built-paths.txt into its build folder
# when it is configured (cmake/built_paths.cmake), one NAME=PATH line per
# product. The scripts ask here instead of naming a place inside a build
# folder, so that a change of a build's layout cannot break them.
#
#   scripts/built-path.sh build quorvalen     # the terminal program
#   scripts/built-path.sh build-dos dos_exe   # QUORVALE.EXE
#   scripts/built-path.sh build-web/cmake site
#
# Fails, saying why, when the folder holds no such record, the record names
# no such product, or the product has not been built yet.
set -euo pipefail
[ $# = 2 ] || { echo "usage: $0 BUILD_FOLDER NAME" >&2; exit 2; }
record="$1/built-paths.txt"
[ -f "$record" ] || { echo "built-path: no $record (configure that build first)" >&2; exit 1; }
path=$(awk -v name="$2" 'index($0, name "=") == 1 { print substr($0, length(name) + 2); exit }' "$record")
[ -n "$path" ] || { echo "built-path: $record names no '$2'" >&2; exit 1; }
[ -e "$path" ] || { echo "built-path: $path is not built yet" >&2; exit 1; }
printf '%s\n' "$path"
