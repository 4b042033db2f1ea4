#!/bin/sh
# Cross-builds the suite for aarch64 and runs its whole test suite under qemu-user.
#   sh scripts/cross-test-aarch64.sh [BUILDDIR]      (default build-aarch64)
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-aarch64}
jobs=$(nproc 2>/dev/null || echo 2)
sh "$top/scripts/install-cross-deps.sh"
grep -q '^ZENTA_WERROR:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null ||
  cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTA_WERROR=ON
cmake --build "$build" -j "$jobs" --target all benchmarks

# The tests also start the suite's programs through /bin/sh, so the kernel itself has to
# hand an aarch64 program to qemu: a binfmt_misc entry, made for this run where none is.
binfmt=/proc/sys/fs/binfmt_misc
mounted=""
made_entry=""
if [ ! -e "$binfmt/qemu-aarch64" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "No binfmt_misc entry for aarch64; as root: sh $0, or install qemu-user-binfmt and restart"
    exit 1
  fi
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt"
    mounted=1
  fi
  cat /usr/lib/binfmt.d/qemu-aarch64.conf > "$binfmt/register"
  made_entry=1
fi
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
if [ -n "$made_entry" ]; then echo -1 > "$binfmt/qemu-aarch64"; fi
if [ -n "$mounted" ]; then umount "$binfmt"; fi
exit $status
