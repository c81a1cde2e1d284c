"""What the greylab-batch tests share: running the program, pictures to feed it, and its
outputs read back by content with decoders that share nothing with it (the oracle's BMP,
PNG and PNM readers; djpeg and ImageMagick for JPEG and TIFF)."""

import os
import random
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source tree free of __pycache__
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from oracle import bmp, png, pnm  # noqa: E402
from oracle.rules import MASKS, run_steps  # noqa: E402

EXE = None  # set by main()
# The real ImageMagick binary, not a wrapper that may stand first on the PATH.
CONVERT = next((c for c in ("/usr/bin/convert-im6.q16", "/usr/bin/convert") if os.path.exists(c)),
               "convert")


def random_picture(width, height, seed):
    rng = random.Random(seed)
    return [[(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(width)]
            for _ in range(height)]


def smooth_picture(width, height):
    """Gentle gradients in blue, green, red: what a lossy format keeps well."""
    return [[(40 + 150 * x // max(width - 1, 1), 60 + 120 * y // max(height - 1, 1),
              200 - 100 * (x + y) // max(width + height - 2, 1)) for x in range(width)]
            for y in range(height)]


def expected(rows, steps):
    """The oracle's result of steps as the command line spells them (masks by short name or
    row number)."""
    rows_of = {mask.short_name: str(mask.row) for mask in MASKS}
    spelled = []
    for step in steps:
        name, _, value = step.partition("=")
        spelled.append(f"filter={rows_of.get(value, value)}" if name == "filter" else step)
    return run_steps(rows, spelled) if spelled else rows


def run_batch(*args, path=None, row_threads=None, stdin=subprocess.DEVNULL, cwd=None,
              timeout=300, environment=None):
    """Runs greylab-batch; `path` chooses the processing path (whole, streamed) and
    `row_threads` how many threads a streamed file's rows get (1, 2), by the environment
    variables the program reads for its tests; `environment` adds variables of its own."""
    env = dict(os.environ)
    env.pop("GREYLAB_BATCH_PATH", None)
    env.pop("GREYLAB_BATCH_ROW_THREADS", None)
    env.update(environment or {})
    if path is not None:
        env["GREYLAB_BATCH_PATH"] = path
    if row_threads is not None:
        env["GREYLAB_BATCH_ROW_THREADS"] = str(row_threads)
    kwargs = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
    return subprocess.run([EXE, *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          cwd=cwd, env=env, timeout=timeout, **kwargs)


def to_pnm(data, tool):
    """A JPEG or TIFF file decoded by an outside tool to binary PNM bytes."""
    command = (["djpeg", "-pnm"] if tool == "djpeg" else [CONVERT, "-", "pnm:-"])
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, check=True,
                          timeout=60).stdout


def pnm_as_bgr(magic, maxval, rows):
    if maxval != 255:
        raise ValueError(f"maxval {maxval}")
    if magic == "P5":
        return [[(v, v, v) for (v,) in row] for row in rows]
    return [[(b, g, r) for (r, g, b) in row] for row in rows]


def read_picture(data):
    """(kind, rows of (blue, green, red)) of a file the program wrote, told by its content.
    kind: "bmp24", "png-grey", "png-rgb", "pgm", "ppm", "jpeg-grey", "jpeg-rgb",
    "tiff-grey", "tiff-rgb"."""
    if data[:2] == b"BM":
        info = bmp.decode(data)
        assert info.bits == 24, info
        return "bmp24", info.rows
    if data[:8] == png.SIGNATURE:
        colour_type, depth, rows = png.decode(data)
        assert depth == 8, depth
        if colour_type == png.GREY:
            return "png-grey", [[(v, v, v) for (v,) in row] for row in rows]
        assert colour_type == png.RGB, colour_type
        return "png-rgb", [[(b, g, r) for (r, g, b) in row] for row in rows]
    if data[:2] in (b"P5", b"P6"):
        magic, maxval, rows = pnm.decode(data)
        return ("pgm" if magic == "P5" else "ppm"), pnm_as_bgr(magic, maxval, rows)
    if data[:3] == b"\xff\xd8\xff":
        magic, maxval, rows = pnm.decode(to_pnm(data, "djpeg"))
        return ("jpeg-grey" if magic == "P5" else "jpeg-rgb"), pnm_as_bgr(magic, maxval, rows)
    if data[:4] in (b"II*\0", b"MM\0*"):
        magic, maxval, rows = pnm.decode(to_pnm(data, "convert"))
        return ("tiff-grey" if magic == "P5" else "tiff-rgb"), pnm_as_bgr(magic, maxval, rows)
    raise AssertionError(f"unknown output {data[:8]!r}")


def as_ppm(rows):
    """Rows of (blue, green, red) as a binary pixmap, for tools that make fixtures."""
    return pnm.encode([[(r, g, b) for (b, g, r) in row] for row in rows])


def convert(source_bytes, *options, suffix):
    """ImageMagick's conversion of a picture file, for fixtures in formats the tests do not
    write themselves."""
    with tempfile.TemporaryDirectory() as folder:
        target = Path(folder) / f"out.{suffix}"
        subprocess.run([CONVERT, "-", *options, str(target)], input=source_bytes, check=True,
                       timeout=60)
        return target.read_bytes()


class BatchTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, data):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def assert_exit(self, result, code):
        self.assertEqual(result.returncode, code,
                         f"stderr: {result.stderr.decode(errors='replace')}")


def main():
    global EXE
    if len(sys.argv) < 2:
        sys.exit("usage: TEST.py PATH/TO/greylab-batch [unittest arguments]")
    EXE = os.path.abspath(sys.argv.pop(1))
    unittest.main(module="__main__", verbosity=1)
