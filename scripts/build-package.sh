#!/usr/bin/env bash
# Builds the Debian packages in build/package and prints their paths, one a line: the
# Python module's python3-greylab first (when the build has the module), greylab's on the
# last line. `make package` and the package test both come through here, so they build the
# same thing.
# Usage: scripts/build-package.sh [JOBS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

jobs="${1:-$(nproc)}"
cmake --preset package >&2
cmake --build --preset package -j "$jobs" >&2
# An older build's packages would otherwise be mistaken for this one's.
rm -f build/package/greylab_*.deb build/package/python3-greylab_*.deb
cpack --preset package >&2

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)"
suffix="${version}_$(dpkg --print-architecture).deb"
packages=(greylab)
grep -q '^GREYLAB_PYTHON:BOOL=ON' build/package/CMakeCache.txt && packages=(python3-greylab greylab)
for package in "${packages[@]}"; do
  deb="$root/build/package/${package}_$suffix"
  [ -f "$deb" ] || { echo "build-package.sh: cpack made no $deb" >&2; exit 1; }
  echo "$deb"
done
