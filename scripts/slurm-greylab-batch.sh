#!/usr/bin/env bash
# greylab-batch as the worker of a Slurm array job: each task of the array takes its share
# of a list of pictures and processes it on the processors Slurm gave it.
#
# Usage:
#   sbatch --array=0-9 scripts/slurm-greylab-batch.sh LIST OUTDIR [OPTION]...
#
#   LIST     one picture a line (absolute, or relative to the folder sbatch was run in)
#   OUTDIR   each result goes to OUTDIR/<the picture's own folder>/<its name>, so that
#            pictures of the same name in different folders never overwrite each other
#   OPTION   greylab-batch's own options: --steps ..., --format ..., --quality ...
#
# Task k of n takes lines k+1, k+1+n, k+1+2n, ... of LIST (empty lines are skipped). Its
# exit status is the worst of its runs, as greylab-batch's own: 0 every picture written,
# 1 some failed (each has its line in the task's output file), 2 a usage error; Slurm keeps
# it for each task (scontrol show job JOB, or sacct -j JOB --format=JobID,State,ExitCode
# where Slurm keeps accounting), and sbatch --wait ends with the highest of them.
# Environment: GREYLAB_BATCH, the program (default: greylab-batch from the PATH). Outside
# Slurm the script runs as task 0 of 1: the whole list.
#SBATCH --job-name=greylab-batch
#SBATCH --cpus-per-task=2
#SBATCH --output=greylab-batch-%A_%a.out
set -uo pipefail

list=${1:?usage: slurm-greylab-batch.sh LIST OUTDIR [OPTION]...}
outdir=${2:?usage: slurm-greylab-batch.sh LIST OUTDIR [OPTION]...}
shift 2
batch=${GREYLAB_BATCH:-greylab-batch}
# An array may start at any index and count in steps (--array=1-10, --array=0-30:10): task
# k is the k-th of them. A list of indices (--array=1,5,7) tells no task which of them it
# is, and some shares would be left to no task: refused.
first=${SLURM_ARRAY_TASK_MIN:-0}
step=${SLURM_ARRAY_TASK_STEP:-1}
tasks=${SLURM_ARRAY_TASK_COUNT:-1}
last=${SLURM_ARRAY_TASK_MAX:-$((first + (tasks - 1) * step))}
if (((last - first) / step + 1 != tasks)); then
  echo "slurm-greylab-batch.sh: the array must be one range (--array=A-B or A-B:STEP)," \
    "not a list of indices" >&2
  exit 2
fi
task=$(((${SLURM_ARRAY_TASK_ID:-0} - first) / step))
jobs=${SLURM_CPUS_PER_TASK:-$(nproc)}

# This task's pictures, grouped by folder: one run a folder, whose -d keeps the folder's
# names apart from every other folder's.
declare -A folders=()
while IFS= read -r picture; do
  folder=$(dirname -- "$picture")
  folders[$folder]+="$picture"$'\n'
done < <(awk -v n="$tasks" -v k="$task" 'length($0) > 0 && (NR - 1) % n == k' "$list")

status=0
for folder in "${!folders[@]}"; do
  printf '%s' "${folders[$folder]}" |
    "$batch" "$@" --jobs "$jobs" --output-dir "$outdir/${folder#/}" --files-from -
  code=$?
  ((code > status)) && status=$code
done
exit "$status"
