#!/usr/bin/env python3
"""A stand-in for hyperfine where it is not installed: runs each shell command once to warm
up, then RUNS times, and writes the wall-clock times in hyperfine's JSON layout.

Usage: repeat_timer.py --runs N --json FILE NAME COMMAND [NAME COMMAND]..."""

import argparse
import json
import statistics
import subprocess
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--json", required=True)
    parser.add_argument("pairs", nargs="+")
    args = parser.parse_args()
    if len(args.pairs) % 2:
        parser.error("give NAME COMMAND pairs")

    results = []
    for name, command in zip(args.pairs[0::2], args.pairs[1::2]):
        subprocess.run(command, shell=True, check=True)
        times = []
        for _ in range(args.runs):
            start = time.perf_counter()
            subprocess.run(command, shell=True, check=True)
            times.append(time.perf_counter() - start)
        print(f"{name}: mean {statistics.mean(times):.3f} s, median {statistics.median(times):.3f} s"
              f" over {len(times)} runs")
        results.append({"command": name, "mean": statistics.mean(times),
                        "median": statistics.median(times), "times": times})
    with open(args.json, "w") as f:
        json.dump({"results": results}, f, indent=2)


if __name__ == "__main__":
    main()
