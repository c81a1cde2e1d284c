#!/usr/bin/env python3
"""Reads the two timing files of run.sh and states each ratio against its goal. Wall-clock
medians decide the goals; the processor times (user + system, means) are printed beside
them because on a shared machine they say how much of the wall time was our own work.

Usage: summary.py LARGE.json [MANY.json [MANY-IN-MEMORY.json]]"""

import json
import sys


def load(path):
    with open(path) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def cpu(result):
    """User plus system time, when the timer recorded them (hyperfine does)."""
    if "user" in result and "system" in result:
        return f"{result['user'] + result['system']:.3f} s"
    return "n/a"


def verdict(met):
    return "met" if met else "NOT met"


def jobs_line(label, path):
    many = load(path)
    one, two = many["jobs-1"], many["jobs-2"]
    speedup = one["median"] / two["median"]
    print(f"{label}: --jobs 1 {one['median']:.3f} s (cpu {cpu(one)}), --jobs 2 "
          f"{two['median']:.3f} s (cpu {cpu(two)}): speed-up {speedup:.2f}x, "
          f"goal >= 1.8 {verdict(speedup >= 1.8)}")


def main(large_path, many_path=None, memory_path=None):
    large = load(large_path)
    ours, magick = large["greylab-batch"], large["imagemagick"]
    ratio = ours["median"] / magick["median"]
    print(f"6000 x 4000: greylab-batch {ours['median']:.3f} s (cpu {cpu(ours)}), ImageMagick "
          f"{magick['median']:.3f} s (cpu {cpu(magick)}): ratio {ratio:.3f}, "
          f"goal <= 0.25 {verdict(ratio <= 0.25)}")
    if many_path:
        jobs_line("100 x 2 MP on disk", many_path)
    if memory_path:
        jobs_line("100 x 2 MP in memory", memory_path)


if __name__ == "__main__":
    main(*sys.argv[1:4])
