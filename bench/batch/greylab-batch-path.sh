# Sourced by the batch benchmarks. Prints the greylab-batch to time, as an absolute path:
# the one given, else $GREYLAB_BATCH, else the release or batch build's under ROOT; fails
# with a line naming SCRIPT when there is none.
greylab_batch_path() {  # SCRIPT ROOT [PATH]
  local script="$1" root="$2" batch="${3:-${GREYLAB_BATCH:-}}" candidate
  if [ -z "$batch" ]; then
    for candidate in "$root"/build/{release,batch}/batch/greylab-batch; do
      [ -x "$candidate" ] && batch="$candidate" && break
    done
  fi
  [ -x "$batch" ] || { echo "$script: build greylab-batch first or pass its path" >&2; return 2; }
  echo "$(cd "$(dirname "$batch")" && pwd)/$(basename "$batch")"
}
