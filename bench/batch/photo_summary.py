#!/usr/bin/env python3
"""The photo section of run.sh as a table: for the JPEG and the PNG picture, each command's
median wall time and processor time (user + system), and greylab-batch's ratios against
ImageMagick and vips on one thread each (the goals: at most 0.25 and 1.0) and against vips
on its default number of threads.

Usage: photo_summary.py PHOTO-JPG.json PHOTO-PNG.json"""

import json
import sys

COMMANDS = ("greylab-batch", "imagemagick-1", "vips-1", "vips-default")


def load(path):
    with open(path) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def cpu(result):
    return result["user"] + result["system"] if "user" in result else float("nan")


def main(paths):
    print("| input | " + " | ".join(COMMANDS) + " | vs ImageMagick (1 thread) | "
          "vs vips (1 thread) | vs vips (default) |")
    print("|---" * (len(COMMANDS) + 4) + "|")
    for label, path in zip(("JPEG", "PNG"), paths):
        results = load(path)
        cells = [f"{results[c]['median']:.2f} s (cpu {cpu(results[c]):.2f} s)" for c in COMMANDS]
        ours = results["greylab-batch"]["median"]
        ratios = []
        for other, goal in (("imagemagick-1", 0.25), ("vips-1", 1.0), ("vips-default", None)):
            ratio = ours / results[other]["median"]
            verdict = "" if goal is None else (" met" if ratio <= goal else " NOT met")
            ratios.append(f"{ratio:.2f}x{verdict}")
        print(f"| {label} 24 MP | " + " | ".join(cells + ratios) + " |")


if __name__ == "__main__":
    main(sys.argv[1:3])
