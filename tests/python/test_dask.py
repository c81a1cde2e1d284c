"""greylab.dask on a dask.distributed cluster of two worker processes (on 127.0.0.1, started
and closed here): on awkward chunkings (chunks of 1, 2 and 3 rows and columns, uneven last
chunks) every function gives exactly what the whole-array function gives for the whole
picture; write() gives write()'s bytes; failures are the whole-array functions'."""

import os
import signal

import numpy as np
import pytest

distributed = pytest.importorskip("distributed", reason="Dask (Debian: python3-distributed)")
dask = pytest.importorskip("dask")

import greylab  # noqa: E402
import greylab.dask as gd  # noqa: E402

from conftest import random_rgb  # noqa: E402

HEIGHT, WIDTH = 11, 7
# Rows per chunk, (rows, columns), and the default bands: 11 and 7 are multiples of none of
# them, so every chunking but the default ends in a shorter chunk.
CHUNKINGS = [1, 2, 3, (1, 1), (2, 3), (3, 2), (4, 5), None]
MASKS = range(len(greylab.masks))
FORMATS = ["bmp", "png", "ppm", "jpg", "tif"]
THRESHOLDS = [-5, 0, 1, 128, 255, 256]


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None)
    client = distributed.Client(cluster)
    workers = list(client.run(os.getpid).values())
    assert len(workers) == 2 and os.getpid() not in workers
    try:
        yield client
    finally:
        client.close()
        cluster.close()
        alive = []
        for pid in workers:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                continue
            alive.append(pid)
            os.kill(pid, signal.SIGKILL)
        assert not alive, f"worker processes {alive} outlived the cluster"


@pytest.fixture(scope="module")
def picture(tmp_path_factory):
    """A random picture with the extremes 0 and 255 in its middle rows, as a PNG."""
    rgb = random_rgb(HEIGHT, WIDTH, seed=71)
    rgb[4:8] = random_rgb(4, WIDTH, seed=72, extremes=True)
    path = tmp_path_factory.mktemp("dask") / "picture.png"
    greylab.write(path, rgb)
    return path, rgb


def computed(client, *arrays):
    results = client.compute(list(arrays), sync=True)
    return results


@pytest.mark.parametrize("fmt", FORMATS)
def test_read_gives_reads_pixels_chunk_for_chunk(client, tmp_path, picture, fmt):
    _, rgb = picture
    path = tmp_path / f"picture.{fmt}"
    greylab.write(path, rgb)
    whole = greylab.read(path)  # a JPEG's own pixels
    arrays = [gd.read(path, chunks) for chunks in CHUNKINGS]
    for chunks, array in zip(CHUNKINGS, arrays):
        assert array.shape == (HEIGHT, WIDTH, 3) and array.dtype == np.uint8
        rows = chunks[0] if isinstance(chunks, tuple) else chunks or HEIGHT
        assert array.chunks[0] == dask.array.core.normalize_chunks((rows,), (HEIGHT,))[0]
    for chunks, result in zip(CHUNKINGS, computed(client, *arrays)):
        assert np.array_equal(result, whole), (fmt, chunks)


def test_each_read_task_decodes_its_own_rows(picture):
    """No task reads the whole picture: the graph's read tasks ask for their rows alone."""
    path, _ = picture
    array = gd.read(path, chunks=3)
    reads = [task for task in dict(array.__dask_graph__()).values()
             if isinstance(task, tuple) and task and task[0] is gd._read_band]
    assert sorted((first, count) for _, _, first, count in reads) == [
        (first, min(3, HEIGHT - first)) for first in range(0, HEIGHT, 3)]


@pytest.mark.parametrize("chunks", CHUNKINGS)
def test_the_steps_equal_the_whole_array_functions(client, picture, chunks):
    path, rgb = picture
    grey = greylab.grey(rgb)
    lazy_grey = gd.grey(gd.read(path, chunks))
    lazy = [lazy_grey] + [gd.threshold(lazy_grey, t) for t in THRESHOLDS] + [
        gd.filter(lazy_grey, mask) for mask in MASKS]
    expected = [grey] + [greylab.threshold(grey, t) for t in THRESHOLDS] + [
        greylab.filter(grey, mask) for mask in MASKS]
    names = ["grey"] + [f"threshold={t}" for t in THRESHOLDS] + [f"filter={m}" for m in MASKS]
    for name, result, want in zip(names, computed(client, *lazy), expected):
        difference = np.argwhere(result != want)
        assert difference.size == 0, f"{name}, chunks {chunks}: first differing pixel " \
                                     f"(y, x) = {tuple(difference[0])}"


@pytest.mark.parametrize("shape", [(1, 1), (2, 3), (3, 2), (1, 7), (4, 3)])
def test_filters_of_small_pictures_in_one_pixel_chunks(client, shape):
    """Pictures too small to filter, and a chunk of one pixel everywhere."""
    grey = random_rgb(*shape, seed=73)[:, :, 0].copy()
    lazy = dask.array.from_array(grey, chunks=1)
    results = computed(client, *[gd.filter(lazy, mask) for mask in MASKS])
    for mask, result in zip(MASKS, results):
        assert np.array_equal(result, greylab.filter(grey, mask)), (shape, mask)


CHAINS = [
    [],
    "grey",
    "grey,threshold=100",
    "grey,filter=sobel-x",
    "grey,filter=laplacian-1,threshold=20",
    "grey,filter=smooth,filter=unsharp,filter=prewitt-y",
    "grey,threshold=128,filter=frei-chen-x,grey",
    ["grey", "filter=3", "threshold=20"],
]


@pytest.mark.parametrize("steps", CHAINS, ids=str)
def test_chains_equal_run(client, picture, steps):
    path, rgb = picture
    grey = greylab.grey(rgb)
    lazy = [gd.run(path, steps, chunks=(3, 2)),
            gd.run(dask.array.from_array(rgb, chunks=(2, 3, 3)), steps),
            gd.run(dask.array.from_array(grey, chunks=(4, 5)), ["grey"] + list(
                steps.split(",") if isinstance(steps, str) and steps else steps))]
    expected = [greylab.run(path, steps), greylab.run(rgb, steps),
                greylab.run(grey, ["grey"] + list(
                    steps.split(",") if isinstance(steps, str) and steps else steps))]
    for source, result, want in zip(["file", "rgb", "grey"], computed(client, *lazy), expected):
        assert result.shape == want.shape and np.array_equal(result, want), (source, steps)


def test_no_steps_on_a_grey_array_gives_its_rgb_picture(client):
    grey = random_rgb(5, 4, seed=74)[:, :, 0].copy()
    result = gd.run(dask.array.from_array(grey, chunks=2), []).compute()
    assert np.array_equal(result, greylab.run(grey, []))


@pytest.mark.parametrize("fmt", ["bmp", "png", "jpg", "tif", "pgm", "ppm", "pnm"])
def test_write_writes_writes_bytes(client, tmp_path, picture, fmt):
    """Grey, colour and colour-but-grey arrays, in awkward chunks: the bytes of write()."""
    _, rgb = picture
    grey = greylab.grey(rgb)
    arrays = {"grey": (grey, (3, 2)), "rgb": (rgb, (2, 3, 3)),
              "rgb-of-grey": (np.repeat(grey[:, :, None], 3, axis=2), (5, 4, 1))}
    for name, (pixels, chunks) in arrays.items():
        ours, theirs = tmp_path / f"ours-{name}.{fmt}", tmp_path / f"theirs-{name}.{fmt}"
        gd.write(ours, dask.array.from_array(pixels, chunks=chunks))
        greylab.write(theirs, pixels)
        assert ours.read_bytes() == theirs.read_bytes(), (fmt, name)
    named = tmp_path / "named.out"
    gd.write(named, dask.array.from_array(rgb, chunks=(3, 2, 3)), format="jpeg", quality=40)
    greylab.write(tmp_path / "named-theirs.out", rgb, format="jpeg", quality=40)
    assert named.read_bytes() == (tmp_path / "named-theirs.out").read_bytes()


def test_a_chain_from_file_to_file(client, tmp_path, picture):
    path, _ = picture
    steps = "grey,filter=sobel-y,threshold=30"
    gd.write(tmp_path / "ours.png", gd.run(path, steps, chunks=2))
    greylab.write(tmp_path / "theirs.png", greylab.run(path, steps))
    assert (tmp_path / "ours.png").read_bytes() == (tmp_path / "theirs.png").read_bytes()


def _fails_on_its_third_band(block, block_info=None):
    if block_info[0]["chunk-location"][0] == 2:
        raise RuntimeError("a band that fails")
    return block


def test_a_failed_write_leaves_the_file_as_it_was(client, tmp_path):
    target = tmp_path / "picture.png"
    target.write_bytes(b"an older file")
    grey = random_rgb(12, 5, seed=75)[:, :, 0].copy()
    failing = dask.array.from_array(grey, chunks=(2, 5)).map_blocks(_fails_on_its_third_band, dtype=np.uint8)
    with pytest.raises(RuntimeError, match="a band that fails"):
        gd.write(target, failing)
    assert target.read_bytes() == b"an older file"
    assert os.listdir(tmp_path) == ["picture.png"]


def failure_of(call):
    with pytest.raises(Exception) as caught:
        call()
    return type(caught.value), str(caught.value)


@pytest.mark.parametrize("ours, theirs", [
    (lambda a, g: gd.threshold(g, 2**31), lambda r, g: greylab.threshold(g, 2**31)),
    (lambda a, g: gd.threshold(g, "128"), lambda r, g: greylab.threshold(g, "128")),
    (lambda a, g: gd.filter(g, "sobel"), lambda r, g: greylab.filter(g, "sobel")),
    (lambda a, g: gd.filter(g, 10), lambda r, g: greylab.filter(g, 10)),
    (lambda a, g: gd.run(a, "grey,blur"), lambda r, g: greylab.run(r, "grey,blur")),
    (lambda a, g: gd.run(a, "threshold=3"), lambda r, g: greylab.run(r, "threshold=3")),
    (lambda a, g: gd.run(g, "filter=1"), lambda r, g: greylab.run(g, "filter=1")),
    (lambda a, g: gd.read("missing.png"), lambda r, g: greylab.read("missing.png")),
    (lambda a, g: gd.write("no-folder/x.png", g), lambda r, g: greylab.write("no-folder/x.png", g)),
    (lambda a, g: gd.write("x.png", g, format="gif"), lambda r, g: greylab.write("x.png", g, format="gif")),
], ids=range(10))
def test_failures_are_the_whole_array_functions_and_come_at_once(tmp_path, monkeypatch, ours,
                                                                theirs):
    monkeypatch.chdir(tmp_path)
    rgb = random_rgb(4, 3, seed=76)
    grey = greylab.grey(rgb)
    lazy_rgb, lazy_grey = dask.array.from_array(rgb, chunks=2), dask.array.from_array(grey, chunks=2)
    assert failure_of(lambda: ours(lazy_rgb, lazy_grey)) == failure_of(lambda: theirs(rgb, grey))
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("call, kind, words", [
    (lambda path: gd.grey([[1, 2]]), TypeError, ["grey()", "'rgb'", "list"]),
    (lambda path: gd.grey(dask.array.zeros((2, 2, 3), dtype=np.float32)), TypeError,
     ["uint8", "float32"]),
    (lambda path: gd.grey(dask.array.zeros((2, 2), dtype=np.uint8)), ValueError,
     ["(H, W, 3)", "(2, 2)"]),
    (lambda path: gd.filter(dask.array.zeros((2, 2, 3), dtype=np.uint8), 1), ValueError,
     ["filter()", "(H, W)"]),
    (lambda path: gd.write("x.png", dask.array.zeros((0, 2), dtype=np.uint8)), ValueError,
     ["write()", "no pixels"]),
    (lambda path: gd.read(path, chunks=(2, 2, 1)), ValueError, ["channels", "one chunk"]),
], ids=range(6))
def test_arrays_of_another_kind_are_refused_at_once(tmp_path, monkeypatch, picture, call, kind,
                                                    words):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(kind) as caught:
        call(picture[0])
    assert all(word in str(caught.value) for word in words), str(caught.value)
    assert os.listdir(tmp_path) == []


def test_a_picture_damaged_after_its_header_fails_as_read_fails(client, tmp_path, picture):
    _, rgb = picture
    whole = tmp_path / "whole.png"
    greylab.write(whole, random_rgb(64, 64, seed=77))
    cut = tmp_path / "cut.png"
    cut.write_bytes(whole.read_bytes()[:300])
    lazy = gd.read(cut, chunks=8)
    assert failure_of(lambda: lazy.compute()) == failure_of(lambda: greylab.read(cut))


def test_dasks_threads_give_the_same(picture):
    """The threaded scheduler: the kernels release the GIL, the results are the same."""
    path, rgb = picture
    steps = "grey,filter=sobel-x,threshold=20"
    result = gd.run(path, steps, chunks=(2, 3)).compute(scheduler="threads", num_workers=4)
    assert np.array_equal(result, greylab.run(rgb, steps))


# A picture of 20000 x 20000 pixels, beyond the windows' pixel cap, read, filtered and
# written through a cluster whose workers each stay under 256 MB.
BIG = 20000


def test_a_20000_pixel_square_passes_through_workers_of_256_mb(tmp_path):
    source = tmp_path / "big.bmp"
    writer = greylab._PictureWriter(source, BIG, BIG)
    band = random_rgb(500, BIG, seed=78)
    for _ in range(BIG // 500):
        writer.write_rows(band)
    writer.commit()
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  memory_limit="256MB") as cluster, \
            distributed.Client(cluster) as client:
        gd.write(tmp_path / "out.png", gd.run(source, "grey,filter=sobel-x", chunks=250))
        peaks = client.run(lambda: int(open("/proc/self/status").read().split("VmHWM:")[1]
                                       .split()[0]) * 1024)
    assert all(peak < 256 << 20 for peak in peaks.values()), peaks
    expected_band = greylab.filter(greylab.grey(band[:3]), "sobel-x")[1]
    assert np.array_equal(gd.read(tmp_path / "out.png", chunks=1000)[1, :, 0].compute(),
                          expected_band)
