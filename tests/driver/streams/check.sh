#!/bin/sh
# mirk in pipes and under make, as users run it:
#  - standard input as the source, and the object or the listing on
#    standard output, give the bytes of the files written by name;
#  - the dependency file of -MD drives a real make run: the object is
#    remade when its INCLUDE file changes, and a deleted INCLUDE file is
#    named by mirk rather than stopping make at a missing rule;
#  - the JSON of --bnida loads in Python's json module, and the names of
#    --sym reappear in the source that mirkdis --symbols writes.
#
#   sh check.sh MIRK MIRKDIS CASE_FOLDER
set -u
mirk=$1
mirkdis=$2
case_folder=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/mirk-streams-XXXXXX") || exit 2
cp "$case_folder/prog.asm" "$case_folder/defs.inc" "$work/" || exit 2
cd "$work" || exit 2

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# ---- standard streams
"$mirk" prog -Oprog.obj -Lprog.lst -q > /dev/null || fail "the run that writes the files"
"$mirk" - -Ostdin.obj -Lstdin.lst -q < prog.asm > /dev/null || fail "the run that reads standard input"
cmp prog.obj stdin.obj || fail "the object of standard input differs"
# The listing names no file, so the two are alike.
cmp prog.lst stdin.lst || fail "the listing of standard input differs"
"$mirk" prog -O- 2> console.txt | cmp - prog.obj || fail "-O- differs from the object file"
grep -q "No fatal error" console.txt || fail "-O- did not send the console to standard error"
"$mirk" prog -L- -q 2> /dev/null | cmp - prog.lst || fail "-L- differs from the listing"
"$mirk" - -O- -q < prog.asm 2> /dev/null | cmp - prog.obj || fail "- with -O- differs from the object file"
"$mirk" prog -O/dev/stdout -q 2> /dev/null | cmp - prog.obj || fail "-O/dev/stdout differs from the object file"
printf ' FOO\n END\n' | "$mirk" - --messages=gnu -q 2> gnu.txt > /dev/null
grep -q '^<stdin>:1:2: error: Undefined instruction (FOO)$' gnu.txt || fail "a report of standard input does not name <stdin>: $(cat gnu.txt)"

# ---- make with the dependency file
if command -v make > /dev/null 2>&1; then
    printf 'prog.obj: prog.asm\n\t%s prog -O -MD -q\n\n-include prog.d\n' "$mirk" > Makefile
    rm -f prog.obj
    make -s > make1.txt 2>&1 || fail "the first make: $(cat make1.txt)"
    [ -f prog.d ] || fail "no prog.d after make"
    make 2>&1 | grep -q "up to date" || fail "a second make was not up to date"
    sleep 1
    printf 'VALUE: EQU 2\n END\n' > defs.inc
    make -s > make2.txt 2>&1 || fail "make after the INCLUDE file changed: $(cat make2.txt)"
    grep -q "No fatal error" make2.txt || fail "make did not run mirk again after the INCLUDE file changed"
    rm defs.inc
    make > make3.txt 2>&1 && fail "make succeeded without the INCLUDE file"
    grep -q "File not found" make3.txt || fail "mirk did not say what is missing: $(cat make3.txt)"
    grep -q "No rule to make target" make3.txt && fail "make stopped at the rule: $(cat make3.txt)"
    # Without the INCLUDE line the build goes on.
    grep -v INCLUDE prog.asm | sed 's/!VALUE/1/' > prog.new && mv prog.new prog.asm
    make -s > make4.txt 2>&1 || fail "make after the INCLUDE line went: $(cat make4.txt)"
else
    echo "make not found: the make part is left out"
fi

# ---- symbol files
cp "$case_folder/prog.asm" "$case_folder/defs.inc" . || exit 2
"$mirk" prog -Oprog.bin -TB --sym prog.sym --bnida prog.json -q > /dev/null || fail "the run with the symbol files"
if command -v python3 > /dev/null 2>&1; then
    python3 - << 'PYTHON' || fail "the JSON of --bnida"
import json
with open("prog.json") as f:
    data = json.load(f)
assert set(data) == {"names", "functions"}, data
names = data["names"]
assert names["753664"] == "START", names
assert names["753672"] == "PRINT", names
assert names["753674"] == "PRINT!LOOP", names
assert names["2"] == "VALUE", names
assert data["functions"] == [753672, 786432], data["functions"]
PYTHON
else
    echo "python3 not found: the JSON part is left out"
fi
"$mirkdis" --layout B --symbols prog.sym prog.bin > back.asm || fail "mirkdis --symbols"
for name in START PRINT LOOP; do
    grep -q "^$name:" back.asm || fail "$name does not label a line of mirkdis's source"
done
grep -q "CALL[[:space:]]*PRINT" back.asm || fail "the call does not name PRINT"

if [ "$failures" -eq 0 ]; then
    cd / && rm -rf "$work"
    exit 0
fi
echo "($failures failures; the files are kept in $work)"
exit 1
