#!/usr/bin/env bash
# Every tracked C++ file as .clang-format lays it out; fails on the first difference.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format: no differences"
