#!/usr/bin/env bash
# clang-tidy (.clang-tidy at the root) over the production code, with the compile commands of
# a configured build. Fails on any finding.
# Usage: scripts/run-clang-tidy.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: run-clang-tidy.sh BUILD_DIR}
[[ -f $build/compile_commands.json ]] || { echo "no $build/compile_commands.json: configure first" >&2; exit 2; }
# The generated headers (window classes, moc) must exist for the windows' sources.
cmake --build "$build" --target greylab_ui_autogen greylab_widgets_autogen >/dev/null

mapfile -t sources < <(git ls-files 'pixels/*.cpp' 'imaging/*.cpp' 'session/*.cpp' \
    'platform/*.cpp' 'picturefiles/*.cpp' 'ui/*.cpp' 'batch/*.cpp' 'app/*.cpp' 'formats/*.cpp' 'python/*.cpp')
echo "clang-tidy: ${#sources[@]} files"
printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
echo "clang-tidy: no findings"
