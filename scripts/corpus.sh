#!/bin/sh
# corpus.sh BINDIR OUTDIR: every transcript input and worked example, and two longer
# sessions (scripts/corpus: a 500-segment equ, RF, ind and pul waveform files written by
# sigshape, then read by zenta for 802-point time responses and an envelope), run by the
# programs in BINDIR, each in a fresh directory under OUTDIR. Screens, PRN files and the
# files written stay there.
#
# A change that must leave every result as it was: run it with programs built before and
# after, then `diff -r OUT1 OUT2` must print nothing. Screens and files carry the clock,
# so run the two within the same minute.
set -u
[ $# -eq 2 ] || { echo "usage: sh scripts/corpus.sh BINDIR OUTDIR" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
rm -rf "$2" && mkdir -p "$2" && out=$(cd "$2" && pwd)
PATH="$bin:$PATH"; export PATH
for prog in circuit waveform; do
  exe=zenta; [ $prog = waveform ] && exe=sigshape
  for f in "$src"/tests/transcripts/$prog/*.in; do
    d="$out/$prog-$(basename "$f" .in)"; mkdir -p "$d"; cd "$d" || exit 1
    [ -d "$src/tests/transcripts/$prog/files" ] && cp "$src/tests/transcripts/$prog/files/"* . 2>/dev/null
    "$bin/zentacfg" > /dev/null 2>&1
    timeout 20 "$bin/$exe" < "$f" > screen.txt 2>&1
  done
done
for e in "$src"/examples/*/; do
  d="$out/example-$(basename "$e")"; mkdir -p "$d"; cd "$d" || exit 1
  "$bin/zentacfg" > /dev/null 2>&1
  timeout 20 "$bin/zenta" < "$e/session.txt" > screen.txt 2>&1
done
d="$out/longer"; mkdir -p "$d"; cd "$d" || exit 1
"$bin/zentacfg" > /dev/null 2>&1
timeout 20 "$bin/sigshape" < "$src/scripts/corpus/waveform_files.in" > screen-waveform_files.txt 2>&1
timeout 20 "$bin/zenta" < "$src/scripts/corpus/time_responses.in" > screen-time_responses.txt 2>&1
exit 0
