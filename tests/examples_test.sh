#!/bin/sh
# Runs every worked example of examples/ in a fresh directory and checks that each line of
# its expect.txt appears, exactly, somewhere in the program's screen output.
#   sh tests/examples_test.sh BINDIR EXAMPLESDIR
bin=$1
examples=$2
if [ ! -x "$bin/zenta" ] || [ ! -x "$bin/zentacfg" ] || [ ! -d "$examples" ]; then
    echo "usage: examples_test.sh BINDIR EXAMPLESDIR" >&2
    exit 2
fi
bin=$(cd "$bin" && pwd)
examples=$(cd "$examples" && pwd)
PATH="$bin:$PATH"; export PATH    # sessions may start sigshape through wav
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zenta-examples.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT

failures=0
count=0
for dir in "$examples"/*/; do
    name=$(basename "$dir")
    count=$((count + 1))
    if [ ! -f "$dir/session.txt" ] || [ ! -s "$dir/expect.txt" ] || [ ! -f "$dir/README.md" ]; then
        echo "FAIL $name: session.txt, expect.txt and README.md must all be there"
        failures=$((failures + 1))
        continue
    fi
    work=$scratch/$name
    mkdir -p "$work"
    out=$work/screen.txt
    bad=0
    if ! (cd "$work" && "$bin/zentacfg" >/dev/null && "$bin/zenta" <"$dir/session.txt" >"$out" 2>&1); then
        echo "FAIL $name: zenta did not end normally"
        bad=1
    fi
    checks=0
    while IFS= read -r line || [ -n "$line" ]; do
        [ -z "$line" ] && continue
        checks=$((checks + 1))
        if ! grep -F -q -e "$line" "$out"; then
            echo "FAIL $name: check $checks not found: \"$line\""
            bad=$((bad + 1))
        fi
    done <"$dir/expect.txt"
    if [ "$bad" -eq 0 ]; then
        echo "ok   $name ($checks checks)"
    else
        failures=$((failures + 1))
        echo "     $name: its screen output was:"
        sed 's/^/     | /' "$out"
    fi
done

if [ "$count" -eq 0 ]; then
    echo "FAIL no examples found in $examples"
    exit 1
fi
[ "$failures" -eq 0 ] || { echo "$failures of $count examples failed"; exit 1; }
echo "all $count examples passed"
