#!/usr/bin/env bash
# Runs the benchmarks of a build and prints one table: each operation with greylab's time,
# OpenCV's on one thread and on its default threads, and greylab / OpenCV-one-thread.
# Times are the best of BENCH_REPETITIONS runs (real time, ms; the median for benchmarks
# that do not report a best). A last column gives the
# same ratio in CPU time of the calling thread, which other work on a shared machine
# disturbs less (both sides run on one thread there). The table and every raw result also
# go to BUILD_DIR/results.json.
#
# Usage: scripts/run-bench.sh BUILD_DIR
#   BENCH_REPETITIONS  repetitions of each benchmark (default 5)
#   BENCH_FILTER       regular expression of the benchmarks to run (default: all)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
repetitions=${BENCH_REPETITIONS:-5}
filter=${BENCH_FILTER:-.}
out="$build/bench"

# The handlers' benchmarks exist only in builds with the windows.
suites=(kernels codec buffer)
[ -x "$out/handlers_bench" ] && suites+=(handlers)

for suite in "${suites[@]}"; do
  binary="$out/${suite}_bench"
  [ -x "$binary" ] || { echo "missing $binary: build the bench preset first" >&2; exit 1; }
  echo "== $suite" >&2
  rm -f "$out/$suite.json"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$binary" --benchmark_filter="$filter" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$suite.json" --benchmark_out_format=json >&2
done

python3 - "$out" "$build/results.json" "$repetitions" <<'PY'
import json, sys

folder, target, repetitions = sys.argv[1], sys.argv[2], sys.argv[3]
columns = ["greylab", "opencv_1_thread", "opencv_default"]
rows, raw, context = {}, {}, {}

# Per benchmark the smallest of its repetitions where it reports one, else its median.
preference = {"min": 0, "median": 1, "mean": 2, "": 3}
chosen = {}

for suite in ["kernels", "codec", "buffer", "handlers"]:
    try:
        with open(f"{folder}/{suite}.json") as f:
            data = json.load(f)
    except (OSError, ValueError):  # the filter matched none of this suite
        continue
    raw[suite] = data
    context.update({k: v for k, v in data["context"].items()
                    if k in ("greylab_kernel_target", "opencv_default_threads", "num_cpus",
                             "mhz_per_cpu", "library_build_type", "date")})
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
widths = [max(len(r[i]) for r in [header] + lines) for i in range(len(header))]
print(f"kernel target: {context.get('greylab_kernel_target', '?')}, "
      f"OpenCV default threads: {context.get('opencv_default_threads', '?')}, "
      f"best of {repetitions} runs, real time")
for r in [header, ["-" * w for w in widths]] + lines:
    print("  ".join(v.ljust(w) if i < 2 else v.rjust(w) for i, (v, w) in enumerate(zip(r, widths))))

# Peak resident memory of a whole session, from the first run (later ones open over a
# picture already held, which is not the session being measured).
memory = None
for b in raw.get("handlers", {}).get("benchmarks", []):
    if (b["run_name"].startswith("session_peak_memory") and "peak_MB" in b
            and b.get("aggregate_name", "median") == "median"):
        memory = {k: b[k] for k in ("peak_MB", "buffers_MB", "peak_over_buffers")}
        break
if memory:
    print(f"\nsession peak memory: {memory['peak_MB']:.0f} MB for {memory['buffers_MB']:.0f} MB of "
          f"views, previews and matrices ({memory['peak_over_buffers']:.2f} x)")

with open(target, "w") as f:
    json.dump({"context": context, "repetitions": int(repetitions), "table": table,
               "session_memory": memory, "raw": raw}, f, indent=2)
print(f"\nwritten to {target}")
PY
