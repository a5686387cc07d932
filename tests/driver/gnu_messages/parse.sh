#!/bin/sh
# Runs mirk with --messages=gnu on prog.asm in a temporary folder and
# turns its reports into GitHub Actions annotations with the sed line
# that the README shows; the result must be the two annotations below.
#
#   sh parse.sh MIRK CASE_FOLDER
set -u
mirk=$1
case_folder=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/mirk-gnu-XXXXXX") || exit 2
cp "$case_folder/prog.asm" "$work/" || exit 2
cd "$work" || exit 2

# The line of the README, as it stands there.
"$mirk" prog -W --messages=gnu 2>&1 >/dev/null | sed -nE 's/^(.*):([0-9]+):([0-9]+): (error|warning): (.*)$/::\4 file=\1,line=\2,col=\3::\5/p' > annotations

printf '%s\n' '::warning file=prog.asm,line=2,col=6::Location counter already set' \
    '::error file=prog.asm,line=3,col=2::Undefined instruction (FOO)' > expected
if cmp -s expected annotations; then
    cd / && rm -rf "$work"
    exit 0
fi
echo "annotations differ (kept in $work):"
diff expected annotations
exit 1
