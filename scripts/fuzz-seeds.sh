#!/bin/sh
# Writes the seeds of the file-reader and zentaplot fuzz targets into fuzz/seeds/ from
# files the programs themselves write: every worked example's circuit, its response,
# impedance, spectrum, time and envelope solutions, and waveforms of every description.
#   scripts/fuzz-seeds.sh [BINDIR]    (BINDIR defaults to build/bin)
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build/bin}
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
work=$(mktemp -d "${TMPDIR:-/tmp}/zenta-seeds.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
PATH="$bin:$PATH"; export PATH
zentacfg >/dev/null

# Waveforms: a pulse, an AM pulse on a carrier, equal increments and individual segments
# (the waveform transcripts' descriptions), each in a directory of its own.
wave() {  # NAME, then the description's lines on standard input
  mkdir "waves-$1"
  { cat; printf 'wri %s\nexi\n' "$1"; } > "waves-$1/session.in"
  (cd "waves-$1" && sigshape < session.in >/dev/null 2>&1 || true; mv -- *.ZWF .. 2>/dev/null || true)
}
printf 'pul\n1m\n0,500u,0\n' | wave PULSE
printf 'pul\n200u\n1n,50u,1n\nrfc\n1M\n' | wave AMPULSE
sed -e '$d' "$top/tests/transcripts/waveform/equal.in" | wave EQUAL
sed -e '$d' "$top/tests/transcripts/waveform/individual.in" | wave INDIVID
rm -rf waves-*

# Dependent sources and a transformer, as the examples have none of the former.
printf 'new\nR1,1,0,1K\nT1,1,0,0,2\n1m,2\n0.5\nG1,2,0\n0.01,R1\nEND\nwri AMP1\nfre 10,1K,-5\nprf\nsav AMP1F\nexi\n' |
  zenta >/dev/null 2>&1 || true

# Each example's circuit, then a solution of every kind it can give: the response and
# the impedance; with a waveform also the spectrum, time response and envelope.
for dir in "$top"/examples/*/; do
  name=$(basename "$dir" | tr 'a-z' 'A-Z' | tr -cd 'A-Z' | cut -c1-6)
  sed -e '$d' "$dir/session.txt" > session.in
  if grep -q '^get ' session.in; then
    printf 'wri %s\nprf\nsav %sF\nprz\nsav %sZ\nprs\nsav %sS\nprt\nsav %sT\npre\nsav %sE\nexi\n' \
      "$name" "$name" "$name" "$name" "$name" "$name" >> session.in
  else
    printf 'wri %s\nprf\nsav %sF\nprz\nsav %sZ\nexi\n' "$name" "$name" "$name" >> session.in
  fi
  # The examples that run the waveform program write their own waveform file.
  mkdir "run-$name"
  cp ZENTA.CFG session.in "run-$name/"
  (cd "run-$name" && zenta < session.in >/dev/null 2>&1 || true; rm -f ZENTA.CFG session.in; mv -- * .. 2>/dev/null || true)
  rmdir "run-$name" 2>/dev/null || true
done

readers="$top/fuzz/seeds/file_readers"
plot="$top/fuzz/seeds/zentaplot"
rm -rf "$readers" "$plot"
mkdir -p "$readers" "$plot"
{ printf '\000'; cat ZENTA.CFG; } > "$readers/config"
for f in *.ZCI *.ZSN *.ZWF; do
  [ -f "$f" ] || continue
  case $f in *.ZCI) s='\001' ;; *.ZSN) s='\002' ;; *.ZWF) s='\003' ;; esac
  { printf "$s"; cat "$f"; } > "$readers/$f"
done

# zentaplot: a line of arguments, then the bytes of the first file it names, then a form
# feed and the bytes of the second.
plot_seed() {  # seed-name "arguments" first-file [second-file]
  { printf '%s\n' "$2"; cat "$3"; if [ -n "$4" ]; then printf '\f'; cat "$4"; fi; } > "$plot/$1"
}
for f in *.ZSN; do plot_seed "${f%.ZSN}-zsn" "IN.ZSN --html" "$f"; done
for f in *.ZWF; do plot_seed "${f%.ZWF}-zwf" "IN.ZWF --html --tim 0,2m,10u" "$f"; done
for f in *.ZCI; do
  n=${f%.ZCI}
  plot_seed "$n-zci" "IN.ZCI --fre 100,100K,-13 --html" "$f"
  plot_seed "$n-imp" "IN.ZCI --fre 10,10M,-7 --imp --node 1 -o OUT" "$f"
  plot_seed "$n-spice" "--spice IN.ZCI --fre 100,10K,-5 -o OUT.cir" "$f"
  plot_seed "$n-spice-imp" "--spice IN.ZCI --impedance --node 1" "$f"
done
plot_seed "wave-time" "IN.ZCI --fre 1K,10K,1K --wave W.ZWF --tim 0,1m,20u" PULSEL.ZCI PULSE.ZWF 2>/dev/null || true
plot_seed "wave-envelope" "IN.ZCI --fre 900K,1.1M,-5 --wave W.ZWF --tim 0,100u,2u --env" AMTUNE.ZCI AMPULSE.ZWF 2>/dev/null || true
ls "$readers" "$plot"
