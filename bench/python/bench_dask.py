#!/usr/bin/python3
"""greylab.dask on a local dask.distributed cluster of two single-threaded worker processes,
at 6000 x 4000, beside scikit-image's apply_parallel over SciPy's ndimage.correlate (the
usual way to filter a Dask array by chunks) on the same cluster, and beside greylab's own
whole-array call in this process. Each runs the Sobel-x mask on a grey picture held by the
client, in bands of 1000 rows, and is timed from the array in memory to the result in
memory (apply_parallel's chunks overlap by reflection, its choice for the picture's edge;
the cost is the same); greylab.dask also runs the whole step list "grey,filter=sobel-x,threshold=20" from
the RGB picture. The smallest and the median of the repetitions are written in Google
Benchmark's JSON form, and a table with the ratios is printed.

Usage: bench_dask.py OUTPUT.json [REPETITIONS]   (the greylab module on PYTHONPATH)"""

import json
import os
import statistics
import sys
import time

import dask.array as da
import numpy as np
from dask.distributed import Client, LocalCluster
from scipy import ndimage
from skimage.util import apply_parallel

import greylab
import greylab.dask

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_module import HEIGHT, SIZE, WIDTH, opencv_kernel, scene  # noqa: E402

BAND_ROWS = 1000
MASK = "sobel-x"
STEPS = "grey,filter=sobel-x,threshold=20"


def timed(call, repetitions):
    call()  # the workers import what they need, the first time
    real = []
    for _ in range(repetitions):
        start = time.perf_counter()
        call()
        real.append((time.perf_counter() - start) * 1e3)
    return min(real), statistics.median(real)


def main():
    target = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    rgb = scene()
    grey = greylab.grey(rgb)
    mask = next(m for m in greylab.masks if m.short_name == MASK)
    kernel = opencv_kernel(mask)

    def correlate(block):
        return ndimage.correlate(block, kernel, mode="constant")

    results = {}
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster):
        lazy_grey = da.from_array(grey, chunks=(BAND_ROWS, WIDTH))
        lazy_rgb = da.from_array(rgb, chunks=(BAND_ROWS, WIDTH, 3))
        calls = {
            "greylab.dask filter": lambda: greylab.dask.filter(lazy_grey, MASK).compute(),
            "apply_parallel correlate": lambda: apply_parallel(
                correlate, grey, chunks=(BAND_ROWS, WIDTH), depth=1, mode="reflect",
                dtype=np.uint8),
            "greylab.dask run": lambda: greylab.dask.run(lazy_rgb, STEPS).compute(),
        }
        for name, call in calls.items():
            print(f"  {name}", file=sys.stderr)
            results[name] = timed(call, repetitions)
    for name, call in {"greylab.filter whole": lambda: greylab.filter(grey, MASK),
                       "greylab.run whole": lambda: greylab.run(rgb, STEPS)}.items():
        print(f"  {name}", file=sys.stderr)
        results[name] = timed(call, repetitions)

    # The same pixels from both: greylab.dask is the whole-array result exactly.
    assert np.array_equal(greylab.dask.filter(lazy_grey, MASK).compute(scheduler="threads"),
                          greylab.filter(grey, MASK))

    benchmarks = []
    for name, (best, median) in results.items():
        run_name = f"python dask {name}/{SIZE}"
        for aggregate, value in (("min", best), ("median", median)):
            benchmarks.append({"name": f"{run_name}_{aggregate}", "run_name": run_name,
                               "run_type": "aggregate", "aggregate_name": aggregate,
                               "repetitions": repetitions, "real_time": value,
                               "cpu_time": value, "time_unit": "ms"})
    with open(target, "w") as f:
        json.dump({"context": {"date": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
                               "num_cpus": os.cpu_count(), "workers": 2,
                               "band_rows": BAND_ROWS},
                   "benchmarks": benchmarks}, f, indent=2)

    best = {name: value[0] for name, value in results.items()}
    print(f"\ngreylab.dask at {WIDTH} x {HEIGHT}, two worker processes of one thread, bands "
          f"of {BAND_ROWS} rows, best of {repetitions} runs:")
    rows = [
        ("filter sobel-x: greylab.dask", best["greylab.dask filter"], None),
        ("filter sobel-x: apply_parallel + ndimage.correlate", best["apply_parallel correlate"],
         best["greylab.dask filter"] / best["apply_parallel correlate"]),
        ("filter sobel-x: greylab.filter, whole array, 1 thread", best["greylab.filter whole"],
         best["greylab.dask filter"] / best["greylab.filter whole"]),
        (f"{STEPS}: greylab.dask.run", best["greylab.dask run"], None),
        (f"{STEPS}: greylab.run, whole array, 1 thread", best["greylab.run whole"],
         best["greylab.dask run"] / best["greylab.run whole"]),
    ]
    width = max(len(r[0]) for r in rows)
    print(f"  {'':{width}}  {'ms':>9}  greylab.dask / this")
    for label, ms, ratio in rows:
        print(f"  {label:{width}}  {ms:9.1f}  {'' if ratio is None else f'{ratio:.2f}'}")


if __name__ == "__main__":
    main()
