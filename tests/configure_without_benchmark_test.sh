#!/bin/sh
# Google Benchmark is needed only by the benchmarks: a configuration without it must work,
# say that they are left out, and keep the (then empty) `benchmarks` target that CI builds.
#   sh tests/configure_without_benchmark_test.sh SOURCEDIR CXX
src=$1
cxx=$2
if [ ! -f "$src/CMakeLists.txt" ] || [ -z "$cxx" ]; then
    echo "usage: configure_without_benchmark_test.sh SOURCEDIR CXX" >&2
    exit 2
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zenta-nobench.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
if ! cmake -S "$src" -B "$scratch" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        > "$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log"
    echo "configure without Google Benchmark failed"
    exit 1
fi
if ! grep -q "Google Benchmark not found: the benchmarks are left out" "$scratch/configure.log"; then
    cat "$scratch/configure.log"
    echo "configure did not say that the benchmarks are left out"
    exit 1
fi
cmake --build "$scratch" --target benchmarks > "$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }
echo "configured without Google Benchmark; benchmarks left out"
