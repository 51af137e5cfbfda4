#!/usr/bin/env bash
# The sizes of a DOS build, from its .EXE and the symbols of its linked ELF
# (platforms/dos/exe.ld), one "NAME BYTES" line each:
#   file    the .EXE
#   code    the code segment, which has 64 KB
#   data    the data segment up to the heap: the data, the BSS and the stack
#   stack   the stack
#   buffer  the disk tests' buffer, which the heap gives
#   memory  what the .EXE's header asks of DOS: the PSP, the load image and
#           the least memory beyond it (the BSS and the stack)
# Usage: tools/dos-exe-sizes.sh EXE ELF
set -euo pipefail
[ $# = 2 ] || { echo "usage: $0 EXE ELF" >&2; exit 2; }
exe=$1
elf=$2
PSP_BYTES=256

symbol() {
    local value
    value=$(nm "$elf" | awk -v name="$1" '$3 == name { print $1 }')
    [ -n "$value" ] || { echo "dos-exe-sizes: no symbol $1 in $elf" >&2; exit 1; }
    echo $((16#$value))
}

# The header's words from offset 2: bytes in the last page, 512-byte pages,
# relocations, header paragraphs, least paragraphs beyond the image.
read -r last_page pages _ header_paragraphs extra_paragraphs < <(od -An -tu2 -j2 -N10 "$exe")
image=$((pages * 512 - header_paragraphs * 16))
[ "$last_page" = 0 ] || image=$((image - 512 + last_page))

file=$(stat -c %s "$exe")
code=$(symbol __code_bytes)
data=$(symbol __heap_start)
stack=$(symbol STACK_BYTES)
buffer=$(symbol __disk_buffer_bytes)
printf '%s %s\n' file "$file" code "$code" data "$data" stack "$stack" buffer "$buffer" \
    memory $((PSP_BYTES + image + extra_paragraphs * 16))
