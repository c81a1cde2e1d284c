#!/usr/bin/env bash
# Builds the Debian package in build/package and prints its path on the last line.
# `make package` and the package test both come through here, so they build the same thing.
# Usage: scripts/build-package.sh [JOBS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

jobs="${1:-$(nproc)}"
cmake --preset package >&2
cmake --build --preset package -j "$jobs" >&2
# An older build's package would otherwise be mistaken for this one.
rm -f build/package/greylab_*.deb
cpack --preset package >&2

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)"
deb="$root/build/package/greylab_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "build-package.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
