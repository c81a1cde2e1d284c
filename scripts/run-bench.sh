#!/usr/bin/env bash
# Runs the benchmarks of a build and prints one table: each operation with greylab's time,
# OpenCV's on one thread and on its default threads, and greylab / OpenCV-one-thread.
# Times are the best of BENCH_REPETITIONS runs (real time, ms; the median for benchmarks
# that do not report a best). A last column gives the
# same ratio in CPU time of the calling thread, which other work on a shared machine
# disturbs less (both sides run on one thread there). The table and every raw result also
# go to BUILD_DIR/results.json.
#
# The handlers' benchmarks run once per picture size (a process each, so that each size's
# session peak memory is its own), and a second table sets them beside their goals: a slider
# step and a list selection that cost the same at any size, and full passes close to a
# streaming copy of the bytes they move.
#
# The Python module's benchmarks (bench/python, with Debian's /usr/bin/python3 and the
# module of the same build) add their rows to the first table, with SciPy in a column of
# its own, and a line sets the masks beside their goal.
#
# Usage: scripts/run-bench.sh BUILD_DIR
#   BENCH_REPETITIONS  repetitions of each benchmark (default 5)
#   BENCH_FILTER       regular expression of the benchmarks to run (default: all)
#   BENCH_SIZES        picture sizes of the handlers' benchmarks (default "6000x4000 16384x16384")
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
repetitions=${BENCH_REPETITIONS:-5}
filter=${BENCH_FILTER:-.}
out="$build/bench"

sizes=${BENCH_SIZES:-6000x4000 16384x16384}

run_suite() {  # name binary
  echo "== $1" >&2
  rm -f "$out/$1.json"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$2" --benchmark_filter="$filter" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$1.json" --benchmark_out_format=json >&2
}

suites=(kernels codec buffer)
for suite in "${suites[@]}"; do
  binary="$out/${suite}_bench"
  [ -x "$binary" ] || { echo "missing $binary: build the bench preset first" >&2; exit 1; }
  run_suite "$suite" "$binary"
done
# The handlers' benchmarks exist only in builds with the windows.
if [ -x "$out/handlers_bench" ]; then
  for size in $sizes; do
    suites+=("handlers-$size")
    GREYLAB_BENCH_SIZE=$size run_suite "handlers-$size" "$out/handlers_bench"
  done
fi

# The module's benchmarks exist only in builds with the module.
module=$(ls "$build"/python/greylab.*.so 2>/dev/null | head -n 1 || true)
if [ -n "$module" ]; then
  suites+=(python)
  echo "== python" >&2
  rm -f "$out/python.json"
  BENCH_FILTER=$filter PYTHONPATH="$(dirname "$module")" \
    /usr/bin/python3 "$(dirname "$0")/../bench/python/bench_module.py" "$out/python.json" "$repetitions"
  # greylab.dask on a local cluster of two workers against scikit-image's apply_parallel: a
  # table of its own, printed after the first.
  rm -f "$out/python-dask.txt"
  if [[ python.dask =~ $filter ]] && /usr/bin/python3 -c 'import distributed, skimage' 2>/dev/null; then
    echo "== python dask" >&2
    PYTHONPATH="$(dirname "$module")" /usr/bin/python3 \
      "$(dirname "$0")/../bench/python/bench_dask.py" "$out/python-dask.json" "$repetitions" \
      >"$out/python-dask.txt"
  fi
fi

python3 - "$out" "$build/results.json" "$repetitions" "${suites[@]}" <<'PY'
import json, sys

folder, target, repetitions = sys.argv[1], sys.argv[2], sys.argv[3]
suites = sys.argv[4:]
columns = ["greylab", "opencv_1_thread", "opencv_default", "scipy"]
rows, raw, context = {}, {}, {}

# Per benchmark the smallest of its repetitions where it reports one, else its median.
preference = {"min": 0, "median": 1, "mean": 2, "": 3}
chosen = {}

for suite in suites:
    try:
        with open(f"{folder}/{suite}.json") as f:
            data = json.load(f)
    except (OSError, ValueError):  # the filter matched none of this suite
        continue
    raw[suite] = data
    context.update({k: v for k, v in data["context"].items()
                    if k in ("greylab_kernel_target", "opencv_default_threads", "num_cpus",
                             "mhz_per_cpu", "library_build_type", "date", "python_versions")})
    for b in data["benchmarks"]:
        rank = preference.get(b.get("aggregate_name", ""))
        name = b["run_name"]
        if rank is None or rank >= chosen.get(name, (99, None))[0]:
            continue
        chosen[name] = (rank, b)

for name, (_, b) in chosen.items():
    parts = name.split("/")
    if len(parts) < 3:
        continue
    operation, size, implementation = parts[:3]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    entry = rows.setdefault((operation, size), {})
    entry[implementation] = b["real_time"] * scale
    entry[implementation + "_cpu"] = b["cpu_time"] * scale

table = []
for (operation, size), times in rows.items():
    entry = {"operation": operation, "size": size}
    for column in columns:
        entry[column + "_ms"] = times.get(column)
    one = times.get("opencv_1_thread")
    entry["ratio"] = times["greylab"] / one if one and "greylab" in times else None
    one_cpu = times.get("opencv_1_thread_cpu")
    entry["greylab_cpu_ms"] = times.get("greylab_cpu")
    entry["opencv_1_thread_cpu_ms"] = one_cpu
    entry["cpu_ratio"] = times["greylab_cpu"] / one_cpu if one_cpu and "greylab_cpu" in times else None
    table.append(entry)

def cell(value, digits=2):
    return "-" if value is None else f"{value:.{digits}f}"

header = ["operation", "size", "greylab ms", "OpenCV 1 thread ms", "OpenCV default ms", "ratio",
          "ratio (CPU)"]
lines = [[e["operation"], e["size"], cell(e["greylab_ms"]), cell(e["opencv_1_thread_ms"]),
          cell(e["opencv_default_ms"]), cell(e["ratio"]), cell(e["cpu_ratio"])] for e in table]
# SciPy has rows only in the Python module's benchmarks.
if any(e["scipy_ms"] is not None for e in table):
    for e in table:
        e["scipy_ratio"] = e["greylab_ms"] / e["scipy_ms"] if e["scipy_ms"] else None
    header += ["SciPy ms", "ratio to SciPy"]
    for line, e in zip(lines, table):
        line += [cell(e["scipy_ms"]), cell(e["scipy_ratio"], 3)]
widths = [max(len(r[i]) for r in [header] + lines) for i in range(len(header))]
print(f"kernel target: {context.get('greylab_kernel_target', '?')}, "
      f"OpenCV default threads: {context.get('opencv_default_threads', '?')}, "
      f"best of {repetitions} runs, real time")
for r in [header, ["-" * w for w in widths]] + lines:
    print("  ".join(v.ljust(w) if i < 2 else v.rjust(w) for i, (v, w) in enumerate(zip(r, widths))))

# The Python module's masks beside their goal: at most half OpenCV's time, one thread each.
masks = [e for e in table if e["operation"].startswith("python filter ") and e["ratio"]]
if masks:
    worst = max(masks, key=lambda e: e["ratio"])
    worst_cpu = max(masks, key=lambda e: e["cpu_ratio"] or 0)
    print(f"\npython masks: greylab / OpenCV on one thread at most {worst['ratio']:.2f} "
          f"({worst['operation']}), in CPU time at most {worst_cpu['cpu_ratio']:.2f} "
          f"({worst_cpu['operation']}); goal <= 0.5")
if "python_versions" in context:
    print(f"python benchmarks: {context['python_versions']}")

# Peak resident memory of a whole session at each size, from the first run (later ones open
# over a picture already held, which is not the session being measured).
memory = {}
for suite in suites:
    for b in raw.get(suite, {}).get("benchmarks", []):
        if (b["run_name"].startswith("session_peak_memory") and "peak_MB" in b
                and b.get("aggregate_name", "median") == "median"):
            memory[b["run_name"].split("/")[1]] = {
                k: b[k] for k in ("peak_MB", "views_and_grey_MB", "peak_over_views_and_grey")}
for size, m in memory.items():
    print(f"\nsession peak memory at {size}: {m['peak_MB']:.0f} MB for {m['views_and_grey_MB']:.0f} MB "
          f"of source view, result view and GreyMatrix ({m['peak_over_views_and_grey']:.3f} x, goal 1.15)")

# The handlers beside their goals.
handlers = []
goals_ms = {"slider_step": 0.5, "list_selection": 1.0}
copy_goal = {"grey_tone_command": 1.3, "threshold_ok": 1.3, "filter_ok": 1.3}
sizes_seen = sorted({size for (_, size) in rows if "x" in size},
                    key=lambda s: int(s.split("x")[0]) * int(s.split("x")[1]))
for operation in ["slider_step", "list_selection", "threshold_ok", "filter_ok", "grey_tone_command",
                  "open_command", "save_command"]:
    for size in sizes_seen:
        times = rows.get((operation, size))
        if not times or "greylab" not in times:
            continue
        entry = {"operation": operation, "size": size, "greylab_ms": times["greylab"]}
        if "copy_bound" in times:
            entry["copy_bound_ms"] = times["copy_bound"]
            entry["over_copy"] = times["greylab"] / times["copy_bound"]
            entry["goal_over_copy"] = copy_goal.get(operation)
        if operation in goals_ms:
            entry["goal_ms"] = goals_ms[operation]
            own = [s for s in sizes_seen if "greylab" in rows.get((operation, s), {})]
            if own and size != own[0]:
                entry["over_smallest_size"] = times["greylab"] / rows[(operation, own[0])]["greylab"]
                entry["smallest_size"] = own[0]
                entry["goal_over_smallest_size"] = 1.2
        handlers.append(entry)
if handlers:
    print("\nhandlers (ms, best or median of the repetitions) beside their goals")
    for e in handlers:
        extra = []
        if "goal_ms" in e:
            extra.append(f"goal <= {e['goal_ms']} ms")
        if "over_smallest_size" in e:
            extra.append(f"{e['over_smallest_size']:.2f} x the {e['smallest_size']} time (goal <= 1.2)")
        if "copy_bound_ms" in e:
            extra.append(f"copy {e['copy_bound_ms']:.2f} ms, {e['over_copy']:.2f} x"
                         + (f" (goal <= {e['goal_over_copy']})" if e.get("goal_over_copy") else ""))
        print(f"  {e['operation']:<18} {e['size']:<12} {e['greylab_ms']:9.3f}   " + "; ".join(extra))

with open(target, "w") as f:
    json.dump({"context": context, "repetitions": int(repetitions), "table": table,
               "handlers": handlers, "session_memory": memory, "raw": raw}, f, indent=2)
print(f"\nwritten to {target}")
PY

# greylab.dask's own table, when it ran.
if [ -s "$out/python-dask.txt" ] && [[ python.dask =~ $filter ]]; then
  cat "$out/python-dask.txt"
fi
