#!/bin/sh
# mirkdis that runs out of memory ends with its message and status 1, and
# leaves the file of -o as it was (or no file where there was none), on
# one thread and on several. The address space is capped at 8 MiB above
# what a disassembly of one byte needs: an image of 4 MiB is read within
# that, and its lines, two bytes for each byte of the image, are not.
#   sh out_of_memory.sh MIRKDIS
set -u
mirkdis=$1
case $mirkdis in /*) ;; *) mirkdis=$(pwd)/$mirkdis ;; esac
dir=$(mktemp -d "${TMPDIR:-/tmp}/mirkdis-memory-XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

printf 'A' > tiny.bin
if ! "$mirkdis" --origin 0 tiny.bin -o tiny.asm; then
    echo "$mirkdis does not disassemble a byte"
    exit 1
fi
fits() {
    (ulimit -v "$1" && exec "$mirkdis" --origin 0 tiny.bin -o tiny.asm) >/dev/null 2>&1
}
# The least cap, in KiB to within 1 MiB, under which the byte is
# disassembled: doubled until it fits, then halved down.
cap=4096
while ! fits $cap; do
    cap=$((cap * 2))
    if [ $cap -gt 4194304 ]; then
        echo "SKIPPED: mirkdis does not run under a cap on its address space (a sanitizer's build?)"
        exit 0
    fi
done
low=$((cap / 2))
while [ $((cap - low)) -gt 1024 ]; do
    middle=$(((low + cap) / 2))
    if fits $middle; then cap=$middle; else low=$middle; fi
done
limit=$((cap + 8192))

head -c 4194304 /dev/urandom > big.bin
failed=0
for threads in 1 8; do
    for listing in "" --listing; do
        for before in old none; do
            rm -f out.asm*
            [ $before = old ] && echo old > out.asm
            (ulimit -v $limit && exec "$mirkdis" --threads $threads $listing --origin 0 big.bin -o out.asm) > out.txt 2> err.txt
            rc=$?
            what="--threads $threads $listing, $before file"
            if [ $rc -ne 1 ] || [ "$(cat err.txt)" != "mirkdis: out of memory" ] || [ -s out.txt ]; then
                echo "$what: status $rc, standard output $(wc -c < out.txt) bytes, standard error:"
                cat err.txt
                failed=1
            fi
            left=$(ls out.asm* 2>/dev/null | tr '\n' ' ')
            if [ $before = old ] && { [ "$left" != "out.asm " ] || [ "$(cat out.asm)" != old ]; }; then
                echo "$what: the old file did not stay as it was: $left"
                failed=1
            fi
            if [ $before = none ] && [ -n "$left" ]; then
                echo "$what: files left: $left"
                failed=1
            fi
        done
    done
done
[ $failed -eq 0 ] && echo "cap $limit KiB: every run ended with its message"
exit $failed
