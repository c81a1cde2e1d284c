#!/usr/bin/env python3
"""Reads the two timing files of run.sh and states each ratio against its goal.

Usage: summary.py LARGE.json MANY.json"""

import json
import sys


def medians(path):
    with open(path) as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}


def main(large_path, many_path):
    large = medians(large_path)
    many = medians(many_path)
    ratio = large["greylab-batch"] / large["imagemagick"]
    speedup = many["jobs-1"] / many["jobs-2"]
    print(f"6000 x 4000: greylab-batch {large['greylab-batch']:.3f} s, ImageMagick "
          f"{large['imagemagick']:.3f} s (medians): ratio {ratio:.3f} "
          f"(goal <= 0.25: {'met' if ratio <= 0.25 else 'NOT met'})")
    print(f"100 x 2 MP: --jobs 1 {many['jobs-1']:.3f} s, --jobs 2 {many['jobs-2']:.3f} s "
          f"(medians): speed-up {speedup:.2f}x (goal >= 1.8: {'met' if speedup >= 1.8 else 'NOT met'})")


if __name__ == "__main__":
    main(*sys.argv[1:3])
