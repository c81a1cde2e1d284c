"""greylab's steps on Dask arrays: pictures larger than one array in memory, on one
machine's processors or on a cluster (dask.distributed), with exactly the pixels of the
whole-array functions.

    import greylab.dask

    picture = greylab.dask.read("scan.png", chunks=1024)       # lazy (H, W, 3) uint8
    edges = greylab.dask.run(picture, "grey,filter=sobel-x,threshold=20")
    greylab.dask.write("edges.png", edges)                    # band by band, in order

read() reads each chunk of rows through the format's row reader (24-bit BMP, PNG, PNM,
JPEG), so no task holds the whole picture; other files are read whole by each task that
needs them. The filters overlap neighbouring chunks by one row and one column, and set the
picture's outermost rows and columns to 0, never a chunk's edges. write() computes the
bands a few at a time and writes them in order through one writer, in the calling
process, which replaces the file once it is complete.

On a cluster every worker needs the same greylab version as the client, and the files
must be on a path that every worker and the client see alike.
"""

import operator
import os

import dask
import dask.array as da
import numpy as np
from dask.base import tokenize
from dask.highlevelgraph import HighLevelGraph

import greylab

__all__ = ["read", "write", "grey", "threshold", "filter", "run"]

# The default band: about this many bytes of RGB pixels, whole rows.
DEFAULT_BAND_BYTES = 16 << 20


def _read_band(path, first, count, memory_limit=None):
    return greylab._read_rows(path, first, count, memory_limit)


def _band_rows(width):
    return max(1, DEFAULT_BAND_BYTES // (3 * width))


def _chunks_for(chunks, height, width):
    """Dask chunks of an (H, W, 3) picture: rows, columns and the three channels whole.
    `chunks` is None (bands of whole rows of about DEFAULT_BAND_BYTES), rows per chunk, a
    (rows, columns) pair or chunk sizes of all three axes as Dask takes them."""
    if chunks is None:
        chunks = (_band_rows(width), -1, -1)
    elif isinstance(chunks, (int, np.integer)) or chunks == "auto":
        chunks = (chunks, -1, -1)
    elif isinstance(chunks, (tuple, list)) and len(chunks) == 2:
        chunks = (chunks[0], chunks[1], -1)
    elif isinstance(chunks, dict):
        chunks = {1: -1, 2: -1, **chunks}
    normal = da.core.normalize_chunks(chunks, shape=(height, width, 3), dtype=np.uint8)
    if len(normal[2]) != 1:
        raise ValueError("greylab.dask.read() argument 'chunks': the three channels must be "
                         f"one chunk, not {normal[2]}")
    return normal


def read(path, chunks=None, memory_limit=None):
    """The picture file at `path` as a lazy (H, W, 3) uint8 Dask array, red, green, blue.

    The size is read now, the pixels when a chunk is computed: each chunk of rows by the
    format's row reader, the rows above it decoded and dropped, so that a task holds its
    own rows only. The pixels and failures are greylab.read()'s. `chunks` as in
    _chunks_for: None, rows per chunk, (rows, columns) or chunk sizes as Dask takes them.
    `memory_limit` is greylab.read()'s, for every task that reads the file.
    """
    # With read()'s failures for the name and the limit given.
    height, width = greylab._picture_size(path, memory_limit)
    # The tasks may run in another folder, on another machine that sees the same path.
    path = os.path.abspath(os.fspath(path))
    rows, columns, channels = _chunks_for(chunks, height, width)
    stat = os.stat(path)
    name = "greylab-read-" + tokenize(path, stat.st_mtime_ns, stat.st_size, rows, memory_limit)
    graph = {}
    first = 0
    for index, count in enumerate(rows):
        # The limit travels with a task only when one is given.
        limit = () if memory_limit is None else (memory_limit,)
        graph[(name, index, 0, 0)] = (_read_band, path, first, count, *limit)
        first += count
    bands = da.Array(HighLevelGraph.from_collections(name, graph, dependencies=()), name,
                     chunks=(rows, (width,), (3,)), dtype=np.uint8,
                     meta=np.empty((0, 0, 0), np.uint8))
    if columns != (width,):
        bands = bands.rechunk((rows, columns, channels))
    return bands


def _pixels(array, function, parameter, layouts):
    """`array` as a Dask array, checked as the whole-array function checks its argument:
    uint8, of an (H, W) or (H, W, 3) shape as `layouts` allows, with pixels."""
    if isinstance(array, np.ndarray):
        array = da.from_array(array, chunks=array.shape)
    if not isinstance(array, da.Array):
        raise TypeError(f"greylab.dask.{function}() argument '{parameter}' must be a Dask or "
                        f"numpy array, not {type(array).__name__}")
    if array.dtype != np.uint8:
        raise TypeError(f"greylab.dask.{function}() argument '{parameter}' must be an array "
                        f"of uint8, not {array.dtype}")
    shapes = {"grey": array.ndim == 2,
              "rgb": array.ndim == 3 and array.shape[2] == 3}
    if not any(shapes[layout] for layout in layouts):
        wanted = " or ".join({"grey": "(H, W)", "rgb": "(H, W, 3)"}[layout] for layout in layouts)
        raise ValueError(f"greylab.dask.{function}() argument '{parameter}' must be of shape "
                         f"{wanted}, not {array.shape}")
    if 0 in array.shape:
        raise ValueError(f"greylab.dask.{function}() argument '{parameter}' has no pixels: "
                         f"{array.shape}")
    return array


def _grey_block(rgb):
    return greylab.grey(rgb)


def _threshold_block(grey, t):
    return greylab.threshold(grey, t)


def grey(rgb):
    """The grey tone of an (H, W, 3) uint8 Dask array: (H, W) of (R + G + B) // 3, chunk
    for chunk greylab.grey()."""
    rgb = _pixels(rgb, "grey", "rgb", ["rgb"]).rechunk({2: -1})
    return rgb.map_blocks(_grey_block, drop_axis=2, dtype=np.uint8,
                          meta=np.empty((0, 0), np.uint8))


def threshold(grey, t):
    """An (H, W) uint8 Dask array binarised at t, chunk for chunk greylab.threshold()."""
    grey = _pixels(grey, "threshold", "grey", ["grey"])
    greylab.threshold(np.zeros((1, 1), np.uint8), t)  # t's failures, now rather than later
    return grey.map_blocks(_threshold_block, operator.index(t), dtype=np.uint8,
                           meta=np.empty((0, 0), np.uint8))


def _offsets(sizes):
    return tuple(np.cumsum((0,) + tuple(sizes[:-1])).tolist())


def _filter_block(block, mask, height, width, tops, lefts, block_id=None):
    """One chunk with a border of one pixel from its neighbours (or zeros outside the
    picture) filtered whole: the chunk's own pixels are exact. The picture's outermost rows
    and columns are 0, as greylab.filter() makes them; the chunk's are not."""
    filtered = greylab.filter(block, mask)
    top, left = tops[block_id[0]], lefts[block_id[1]]
    rows, columns = block.shape[0] - 2, block.shape[1] - 2
    if top == 0:
        filtered[1, :] = 0
    if top + rows == height:
        filtered[rows, :] = 0
    if left == 0:
        filtered[:, 1] = 0
    if left + columns == width:
        filtered[:, columns] = 0
    return filtered


def _mask_value(mask):
    """The mask as a task can carry it to another process: a row number or a name."""
    greylab.filter(np.zeros((1, 1), np.uint8), mask)  # the mask's failures, now
    if isinstance(mask, greylab.Mask):
        return mask.row
    return mask if isinstance(mask, str) else operator.index(mask)


def filter(grey, mask):
    """An (H, W) uint8 Dask array filtered by one of the ten masks, chunk for chunk exactly
    greylab.filter() of the whole array: each chunk overlaps its neighbours by one row and
    one column, and only the picture's outermost rows and columns are 0."""
    grey = _pixels(grey, "filter", "grey", ["grey"])
    height, width = grey.shape
    return grey.map_overlap(_filter_block, depth=1, boundary=0, dtype=np.uint8,
                            meta=np.empty((0, 0), np.uint8), mask=_mask_value(mask),
                            height=height, width=width, tops=_offsets(grey.chunks[0]),
                            lefts=_offsets(grey.chunks[1]))


def run(source, steps, chunks=None, memory_limit=None):
    """greylab-batch's steps on a picture file (read by read() with `chunks` and
    `memory_limit`) or a Dask array: the steps of greylab.run(), with its failures, raised
    now; the result a lazy Dask array equal to greylab.run()'s, (H, W) grey after any step,
    (H, W, 3) RGB for no step."""
    plan = greylab._step_plan(steps)
    if isinstance(source, (str, bytes, os.PathLike)):
        opened = read(source, chunks, memory_limit)
    else:
        opened = _pixels(source, "run", "source", ["grey", "rgb"])
    pixels = opened
    for step in plan:
        if step[0] == "grey":
            # As the windows' Grey Tone, always of the picture as it was opened; that of a
            # grey picture (three equal channels) is its grey values.
            pixels = grey(opened) if opened.ndim == 3 else opened
        elif step[0] == "threshold":
            pixels = threshold(pixels, step[1])
        else:
            pixels = filter(pixels, step[1])
    if not plan and pixels.ndim == 2:
        pixels = da.stack([pixels] * 3, axis=2)
    return pixels


def _bands_at_once():
    """How many bands write() computes together: the cluster's threads when a
    dask.distributed client is the default, otherwise this machine's processors."""
    try:
        from distributed import default_client
        return max(1, sum(default_client().nthreads().values()))
    except (ImportError, ValueError):
        return os.cpu_count() or 1


def write(path, array, format=None, quality=None):
    """Writes an (H, W) grey or (H, W, 3) RGB uint8 Dask array as a picture file: the bytes
    greylab.write() writes for the same pixels, with its format and quality rules.

    The array is computed in bands of whole rows, a few at a time, and each band is written
    in order through one writer in this process; the file replaces `path` only once
    complete, so a failure anywhere leaves an existing file as it was. An RGB array is
    computed once more first when the format has a grey form, to find out whether every
    pixel is grey, as greylab.write() does.
    """
    array = _pixels(array, "write", "array", ["grey", "rgb"])
    height, width = array.shape[:2]
    grey_pixels = array.ndim == 2
    if not grey_pixels and greylab._has_grey_form(path, format):
        equal = (array[:, :, 0] == array[:, :, 1]) & (array[:, :, 1] == array[:, :, 2])
        grey_pixels = bool(equal.all().compute())
    writer = greylab._PictureWriter(path, height, width, format, grey=grey_pixels,
                                    quality=quality)
    try:
        whole_rows = {1: -1, 2: -1} if array.ndim == 3 else {1: -1}
        pieces = array.rechunk(whole_rows).to_delayed().ravel()
        step = _bands_at_once()
        for start in range(0, len(pieces), step):
            for band in dask.compute(*pieces[start:start + step]):
                writer.write_rows(band)
        writer.commit()
    finally:
        writer.discard()

