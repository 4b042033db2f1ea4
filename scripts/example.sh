#!/bin/sh
# Run one worked example of examples/: enter its circuit in a fresh ZENTA and show the screen.
#   scripts/example.sh NAME [BINDIR]
# The run takes place in build/examples/NAME/ with a new ZENTA.CFG written by zentacfg.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
name=$1
bin=${2:-$root/build/bin}
if [ -z "$name" ] || [ ! -f "$root/examples/$name/session.txt" ]; then
    echo "usage: make example NAME=<name>   (or scripts/example.sh NAME [BINDIR])" >&2
    echo "examples:" $(cd "$root/examples" && ls -d */ | tr -d /) >&2
    exit 2
fi
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
dir=$root/build/examples/$name
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
PATH="$bin:$PATH"; export PATH    # wav hands over to sigshape
"$bin/zentacfg" >/dev/null
"$bin/zenta" < "$root/examples/$name/session.txt"
