#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer, seeds each from the test fixtures and
# fuzz/seeds, and runs each for FUZZ_SECONDS (default 60). Findings are written to
# build-fuzz/findings/.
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
# File readers and zentaplot: the seeds kept in fuzz/seeds, made by the programs
# themselves (scripts/fuzz-seeds.sh writes them again).
cp "$top"/fuzz/seeds/file_readers/* "$corpus/file_readers/"
mkdir -p "$corpus/zentaplot"
cp "$top"/fuzz/seeds/zentaplot/* "$corpus/zentaplot/"

status=0
for target in numbers zenta_session sigshape_session file_readers zentaplot; do
  echo "== fuzz_$target for ${seconds}s"
  # A solution file of 200 points is 10.8 KB.
  max_len=4096
  case $target in file_readers|zentaplot) max_len=16384 ;; esac
  "$build/bin/fuzz_$target" "$corpus/$target" "$top/fuzz/regressions/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$build/findings/$target-" -print_final_stats=1 2>&1 |
    grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Done' || true
  ls "$build/findings" | grep -q "^$target-" && status=1
done
exit $status
