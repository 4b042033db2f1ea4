#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer, seeds each from the test fixtures, and
# runs each for FUZZ_SECONDS (default 60). Findings are written to build-fuzz/findings/.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$top/build-fuzz"
grep -q "^ZENTA_WERROR:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null ||
  CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTA_FUZZ=ON -DZENTA_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/numbers" "$corpus/zenta_session" "$corpus/sigshape_session" "$corpus/file_readers" "$build/findings"
cp "$top"/tests/transcripts/circuit/*.in "$corpus/zenta_session/"
cp "$top"/tests/transcripts/waveform/*.in "$corpus/sigshape_session/"
for f in "$top"/tests/transcripts/circuit/*.in; do head -c 64 "$f" > "$corpus/numbers/$(basename "$f")"; done
# File readers: a selector byte, then a configuration, circuit, solution or waveform file
# made by the programs themselves.
seeds=$(mktemp -d)
(cd "$seeds" && "$top/build/bin/zentacfg" >/dev/null 2>&1 || true)
if [ -f "$seeds/ZENTA.CFG" ]; then
  { printf '\000'; cat "$seeds/ZENTA.CFG"; } > "$corpus/file_readers/config"
  (cd "$seeds" && sed -e '/^#!/d' "$top/tests/transcripts/circuit/files_solution_round_trip.in" | "$top/build/bin/zenta" >/dev/null 2>&1 || true)
  (cd "$seeds" && printf 'new\nR1,1,0,1K\nT1,1,0,0,2\n1m,2\n0.5\nG1,2,0\n0.01,R1\nEND\nwri amp1\nexi\n' | "$top/build/bin/zenta" >/dev/null 2>&1 || true)
  for f in "$seeds"/*.ZCI; do [ -f "$f" ] && { printf '\001'; cat "$f"; } > "$corpus/file_readers/$(basename "$f")"; done
  for f in "$seeds"/*.ZSN; do [ -f "$f" ] && { printf '\002'; cat "$f"; } > "$corpus/file_readers/$(basename "$f")"; done
fi
(cd "$seeds" && printf 'pul\n1m\n0,0.5m,0\nwri pulse1\nexi\n' | "$top/build/bin/sigshape" >/dev/null 2>&1 || true)
for f in "$seeds"/*.ZWF; do [ -f "$f" ] && { printf '\003'; cat "$f"; } > "$corpus/file_readers/$(basename "$f")"; done
rm -rf "$seeds"

status=0
for target in numbers zenta_session sigshape_session file_readers; do
  echo "== fuzz_$target for ${seconds}s"
  "$build/bin/fuzz_$target" "$corpus/$target" "$top/fuzz/regressions/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$build/findings/$target-" -print_final_stats=1 2>&1 |
    grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Done' || true
  ls "$build/findings" | grep -q "^$target-" && status=1
done
exit $status
