"""The kernels release the GIL: four threads filtering at once give what one thread gives,
and their calls overlap in time (with the GIL held, each call would have to end before the
next thread could even begin its own)."""

import threading
import time

import numpy as np

import greylab
from conftest import random_grey, random_rgb

THREADS = 4
CALLS = 3  # per thread: a span long enough that a slow start on a busy machine still overlaps


def run_in_threads(work):
    """work(i) in THREADS threads started together; each thread's (start, end, results)."""
    barrier = threading.Barrier(THREADS)
    spans = [None] * THREADS

    def thread(i):
        barrier.wait()
        start = time.perf_counter()
        results = [work(i) for _ in range(CALLS)]
        spans[i] = (start, time.perf_counter(), results)

    threads = [threading.Thread(target=thread, args=(i,)) for i in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return spans


def test_four_threads_filtering_at_once_match_one_and_overlap():
    greys = [random_grey(1500, 2000, seed=60 + i) for i in range(THREADS)]
    masks = [5, 6, 9, 3]  # the extended-precision masks take longest
    alone = [greylab.filter(greys[i], masks[i]) for i in range(THREADS)]
    spans = run_in_threads(lambda i: greylab.filter(greys[i], masks[i]))
    for i, (_, _, results) in enumerate(spans):
        for result in results:
            assert np.array_equal(result, alone[i]), f"thread {i}"
    latest_start = max(start for start, _, _ in spans)
    earliest_end = min(end for _, end, _ in spans)
    assert latest_start < earliest_end, "the four threads' calls never ran at the same time"


def test_every_function_runs_beside_others():
    """Each function, in several threads at once, gives its single-thread result."""
    rgb = random_rgb(300, 400, seed=64)
    grey = greylab.grey(rgb)
    calls = [lambda: greylab.grey(rgb), lambda: greylab.threshold(grey, 77),
             lambda: greylab.filter(grey, "laplacian-2"),
             lambda: greylab.run(rgb, "grey,filter=frei-chen-y,threshold=9")]
    alone = [call() for call in calls]
    spans = run_in_threads(lambda i: calls[i]())
    for i, (_, _, results) in enumerate(spans):
        for result in results:
            assert np.array_equal(result, alone[i]), f"call {i}"
