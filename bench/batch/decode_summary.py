#!/usr/bin/env python3
"""Reads run.sh's decoding timings (a 24-megapixel HEIC and WebP) and states greylab-batch's
wall-clock median against vips's on one thread and on its default number of threads.

Usage: decode_summary.py DECODE-HEIC.json DECODE-WEBP.json"""

import json
import sys
from pathlib import Path


def main(*paths):
    for path in paths:
        with open(path) as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        ours = results["greylab-batch"]["median"]
        kind = Path(path).stem.removeprefix("decode-")
        others = ", ".join(f"{name} {results[name]['median']:.3f} s (ratio "
                           f"{ours / results[name]['median']:.2f})"
                           for name in ("vips-1", "vips-default"))
        print(f"24 MP {kind} decoded: greylab-batch {ours:.3f} s, {others}")


if __name__ == "__main__":
    main(*sys.argv[1:])
