#!/bin/sh
# Installs the Debian packages the build needs, if any are missing. Further packages named
# on the command line are installed the same way (the fuzz build adds clang).
set -e
need=""
for pkg in cmake g++ make libreadline-dev libgtest-dev libbenchmark-dev zlib1g-dev libeigen3-dev pybind11-dev python3-dev python3-numpy python3-pytest "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need
else
  echo "Missing packages:$need"
  echo "Run:  sudo apt-get install -y$need"
  exit 1
fi
