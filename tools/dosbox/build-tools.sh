#!/usr/bin/env bash
# build-tools.sh OUTDIR: assembles the DOS tools of the emulator check
# (CHARSET.COM, SCRDUMP.COM, KEYWAIT.COM) into OUTDIR, with clang's integrated
# assembler for 16-bit code, lld and objcopy, as flat .COM images loaded at 100h.
set -u

here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: build-tools.sh OUTDIR}
mkdir -p "$out"

# assemble NAME: tools/dosbox/NAME.S to OUTDIR/NAME.COM (upper case).
assemble() {
    local name=$1 com
    com="$out/$(echo "$name" | tr a-z A-Z).COM"
    clang --target=i386-unknown-none -m16 -c "$here/$name.S" -o "$out/$name.o" &&
        ld.lld -T "$here/com.ld" "$out/$name.o" -o "$out/$name.elf" &&
        objcopy -O binary "$out/$name.elf" "$com"
}

status=0
for tool in charset scrdump keywait; do
    assemble "$tool" || { echo "build-tools.sh: $tool did not build" >&2; status=1; }
done
exit $status
