#!/bin/sh
# Prepares the working directory work/: a fresh configuration file and the help files.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/work"
cd "$top/work"
"$top/build/bin/zentacfg" >/dev/null
"$top/build/bin/mzentacfg" >/dev/null
for f in "$top"/data/*.HLP; do cp "$f" .; done
