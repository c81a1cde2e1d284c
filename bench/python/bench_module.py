#!/usr/bin/python3
"""The greylab module beside OpenCV's Python module and SciPy, at 6000 x 4000 in one run:
grey (cv2.cvtColor), threshold (cv2.threshold) and every mask (cv2.filter2D with the mask
scaled by 1/9, the unsharp mask unscaled; scipy.ndimage.correlate with the same weights).
Each is timed call by call; the smallest of the repetitions and their median are written in
Google Benchmark's JSON form (operation/size/implementation), so that scripts/run-bench.sh
lays them out in its table beside the C++ benchmarks.

Usage: bench_module.py OUTPUT.json [REPETITIONS]   (the greylab module on PYTHONPATH)
Environment: BENCH_FILTER, a regular expression the benchmarks' names must match."""

import json
import os
import re
import statistics
import sys
import time

import cv2
import numpy as np
from scipy import ndimage

import greylab

WIDTH, HEIGHT = 6000, 4000
SIZE = f"{WIDTH}x{HEIGHT}"
THRESHOLD = 128


def scene():
    """Smooth gradients with noise, like a photograph, in RGB; the same bytes every run."""
    rng = np.random.default_rng(20240601)
    y = np.linspace(0, 255, HEIGHT, dtype=np.float32)[:, None]
    x = np.linspace(0, 255, WIDTH, dtype=np.float32)[None, :]
    channels = [(x + y) / 2, (2 * x + y) / 3, 255 - (x + 2 * y) / 3]
    noise = rng.integers(-16, 16, (HEIGHT, WIDTH, 3), dtype=np.int16)
    rgb = np.stack(channels, axis=2) + noise
    return np.clip(rgb, 0, 255).astype(np.uint8)


def timed(call, repetitions):
    """(smallest, median) of each repetition's wall time and calling thread's CPU time, in
    ms; one call first, unmeasured, so that no repetition pays for first touches."""
    call()
    real, cpu = [], []
    for _ in range(repetitions):
        wall, own = time.perf_counter(), time.thread_time()
        call()
        cpu.append((time.thread_time() - own) * 1e3)
        real.append((time.perf_counter() - wall) * 1e3)
    return {"min": (min(real), min(cpu)),
            "median": (statistics.median(real), statistics.median(cpu))}


def opencv_kernel(mask):
    weights = mask.weights.astype(np.float32)
    return weights if mask.times_nine else weights / np.float32(9)


def operations(rgb, grey):
    """(operation, implementation, call)."""
    yield "python grey", "greylab", lambda: greylab.grey(rgb)
    yield "python grey", "opencv", lambda: cv2.cvtColor(rgb, cv2.COLOR_RGB2GRAY)
    # cv2.threshold sets what lies above its value, so t - 1 there is t here.
    yield "python threshold", "greylab", lambda: greylab.threshold(grey, THRESHOLD)
    yield "python threshold", "opencv", lambda: cv2.threshold(grey, THRESHOLD - 1, 255,
                                                              cv2.THRESH_BINARY)
    for mask in greylab.masks:
        name = f"python filter {mask.short_name}"
        kernel = opencv_kernel(mask)
        yield name, "greylab", lambda mask=mask: greylab.filter(grey, mask)
        yield name, "opencv", lambda kernel=kernel: cv2.filter2D(grey, -1, kernel)
        yield name, "scipy", lambda kernel=kernel: ndimage.correlate(grey, kernel,
                                                                      mode="constant")


def main():
    target = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    wanted = re.compile(os.environ.get("BENCH_FILTER", "."))
    default_threads = cv2.getNumThreads()
    rgb = scene()
    grey = greylab.grey(rgb)
    benchmarks = []
    for operation, implementation, call in operations(rgb, grey):
        runs = [(implementation, None)]
        if implementation == "opencv":
            runs = [("opencv_1_thread", 1), ("opencv_default", default_threads)]
        for label, threads in runs:
            name = f"{operation}/{SIZE}/{label}"
            if not wanted.search(name):
                continue
            if threads is not None:
                cv2.setNumThreads(threads)
            print(f"  {name}", file=sys.stderr)
            for aggregate, (real, cpu) in timed(call, repetitions).items():
                benchmarks.append({"name": f"{name}_{aggregate}", "run_name": name,
                                   "run_type": "aggregate", "aggregate_name": aggregate,
                                   "repetitions": repetitions, "real_time": real,
                                   "cpu_time": cpu, "time_unit": "ms"})
    cv2.setNumThreads(default_threads)
    context = {"date": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "num_cpus": os.cpu_count(),
               "opencv_default_threads": str(default_threads),
               "python_versions": f"Python {sys.version.split()[0]}, numpy {np.__version__}, "
                                  f"OpenCV {cv2.__version__}, greylab {greylab.__version__}"}
    with open(target, "w") as f:
        json.dump({"context": context, "benchmarks": benchmarks}, f, indent=2)


if __name__ == "__main__":
    main()
