#!/bin/sh
# Installs what the aarch64 cross build and its test run need, if any of it is missing: the
# cross compiler, the arm64 libraries it links (Debian multiarch) and qemu-user to run the
# result.
set -e
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  if [ "$(id -u)" != 0 ]; then
    echo "Run:  sudo dpkg --add-architecture arm64 && sudo apt-get update"
    exit 1
  fi
  dpkg --add-architecture arm64
  apt-get update -qq
fi
exec sh "$(dirname "$0")/install-deps.sh" g++-aarch64-linux-gnu qemu-user qemu-user-binfmt \
  libreadline-dev:arm64 libgtest-dev:arm64 libbenchmark-dev:arm64 zlib1g-dev:arm64
