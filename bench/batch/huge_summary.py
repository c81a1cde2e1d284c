#!/usr/bin/env python3
"""The results of huge.sh as a table: for each kind of input, greylab-batch's wall time and
peak resident set beside the libvips pipeline's, the ratios, and whether the goals are met:
at most 0.8x the pipeline's time and at most its memory. vips's command line (its steps'
times added, the largest of their peaks) and a baseline greylab-batch, when one was timed,
are shown with their ratios too.

Usage: huge_summary.py RESULTS.tsv   (lines: name, kind, seconds, peak KiB)"""

import sys
from collections import defaultdict

TIME_GOAL = 0.8
MEMORY_GOAL = 1.0


def load(path):
    runs = defaultdict(dict)
    with open(path) as f:
        for line in f:
            name, kind, seconds, kib = line.split("\t")
            runs[kind][name] = (float(seconds), int(kib) * 1024)
    return runs


def vips_commands(run):
    steps = [v for k, v in run.items() if k.startswith("vips-") and k != "vips-pipeline"]
    return sum(s for s, _ in steps), max(m for _, m in steps)


def verdict(met):
    return "met" if met else "NOT met"


def main(path):
    print("| input | command | wall time | peak memory | time vs vips | memory vs vips |")
    print("|---|---|---|---|---|---|")
    verdicts = []
    for kind, run in load(path).items():
        if any(k.startswith("vips-") and k != "vips-pipeline" for k in run):
            run["vips commands"] = vips_commands(run)
        vips_seconds, vips_bytes = run["vips-pipeline"]
        for name in ("greylab-batch", "baseline", "vips commands"):
            if name not in run:
                continue
            seconds, peak = run[name]
            time_ratio, memory_ratio = seconds / vips_seconds, peak / vips_bytes
            print(f"| {kind} | {name} | {seconds:.2f} s | {peak / 1e6:.1f} MB | "
                  f"{time_ratio:.2f}x | {memory_ratio:.2f}x |")
            if name == "greylab-batch":
                verdicts.append(f"{kind}: time {time_ratio:.2f}x (goal <= {TIME_GOAL}): "
                                f"{verdict(time_ratio <= TIME_GOAL)}; memory "
                                f"{memory_ratio:.2f}x (goal <= {MEMORY_GOAL}): "
                                f"{verdict(memory_ratio <= MEMORY_GOAL)}")
        print(f"| {kind} | vips pipeline | {vips_seconds:.2f} s | {vips_bytes / 1e6:.1f} MB | "
              "1.00x | 1.00x |")
    print()
    for line in verdicts:
        print(line)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
