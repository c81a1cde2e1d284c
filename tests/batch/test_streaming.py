#!/usr/bin/env python3
"""The streaming path against the whole-picture path: the same files, byte for byte, on
awkward sizes (one to three rows or columns, sizes a 3x3 mask cannot filter), for every
mask, for chains of several masks and thresholds, from 24-bit BMP (bottom-up, top-down,
core header), PNG, PNM and upright JPEG, into every output format; and the same messages for refused
steps. GREYLAB_BATCH_PATH=streamed makes the program fail any file the streaming path does
not take, so a run that succeeds has streamed every file.

Usage: test_streaming.py PATH/TO/greylab-batch [unittest arguments]"""

import filecmp

import support
from support import BatchTest, read_picture, run_batch
from oracle import bmp, png
from oracle.rules import MASKS

WIDTHS = (1, 2, 3, 4, 5, 17)
HEIGHTS = (1, 2, 3, 4, 6)

CHAINS = [
    [],
    ["grey"],
    ["grey", "threshold=100"],
    *(["grey", f"filter={mask.row}"] for mask in MASKS),
    ["grey", "filter=sobel-x", "threshold=20", "filter=smooth"],
    ["grey", "filter=0", "filter=9", "filter=5", "threshold=128", "filter=7"],
    ["grey", "threshold=0", "filter=laplacian-1", "threshold=-3"],  # all white, then edges
    ["grey", "filter=unsharp", "grey", "filter=laplacian-2", "filter=frei-chen-y"],
]


def png_rgb(rows):
    return png.encode([[(r, g, b) for (b, g, r) in row] for row in rows], png.RGB, 8)


def png_grey(rows):
    return png.encode([[(b,) for (b, _, _) in row] for row in rows], png.GREY, 8)


class StreamingTest(BatchTest):
    def setUp(self):
        super().setUp()
        self.pictures = {}  # input name → its rows as the program decodes them
        for width in WIDTHS:
            for height in HEIGHTS:
                rows = support.random_picture(width, height, seed=width * 10 + height)
                grey = [[(b, b, b) for (b, _, _) in row] for row in rows]
                stem = f"{width}x{height}"
                self.add(f"{stem}-up.bmp", bmp.encode_24(rows), rows)
                self.add(f"{stem}-rgb.png", png_rgb(rows), rows)
                self.add(f"{stem}-grey.png", png_grey(grey), grey)
                self.add(f"{stem}.ppm", support.as_ppm(rows), rows)
        for name, options in (("down", {"top_down": True}), ("core", {"core_header": True}),
                              ("filler", {"filler": b"\xee"})):
            rows = support.random_picture(7, 5, seed=len(name))
            self.add(f"7x5-{name}.bmp", bmp.encode_24(rows, **options), rows)
        grey = [[(v, v, v) for v in range(9)] for _ in range(4)]
        self.add("9x4-grey-content.bmp", bmp.encode_24(grey), grey)
        # JPEG streams as well when it is stored upright; its pixels are the library's own.
        for width, height, options in ((1, 1, ()), (2, 3, ()), (17, 6, ()), (5, 4, ()),
                                       (6, 5, ("-colorspace", "Gray"))):
            rows = support.smooth_picture(width, height)
            data = support.convert(support.as_ppm(rows), *options, suffix="jpg")
            self.add(f"{width}x{height}-{'grey' if options else 'colour'}.jpg", data,
                     support.read_picture(data)[1])

    def add(self, name, data, rows):
        self.write(f"in/{name}", data)
        self.pictures[name] = rows

    def run_both(self, steps, *output_args):
        """Both paths over every input; returns the two output folders."""
        inputs = [self.dir / "in" / name for name in self.pictures]
        folders = []
        for path in ("streamed", "whole"):
            out = self.dir / f"out-{path}"
            args = ["--steps", ",".join(steps)] if steps else []
            result = run_batch(*args, *output_args, "-j", "2", "-d", out, *inputs, path=path)
            self.assert_exit(result, 0)
            self.assertEqual(result.stderr, b"")
            folders.append(out)
        return folders

    def assert_same_files(self, streamed, whole):
        names = sorted(p.name for p in whole.iterdir())
        self.assertEqual(sorted(p.name for p in streamed.iterdir()), names)
        match, mismatch, errors = filecmp.cmpfiles(streamed, whole, names, shallow=False)
        self.assertEqual((mismatch, errors), ([], []))

    def test_every_chain_every_size_same_bytes_as_the_whole_picture(self):
        for steps in CHAINS:
            for output_args in ([], ["--format", "bmp"], ["--format", "png"],
                                ["--format", "pnm"]):
                with self.subTest(steps=",".join(steps), output=output_args):
                    streamed, whole = self.run_both(steps, *output_args)
                    self.assert_same_files(streamed, whole)
                    if output_args == ["--format", "bmp"]:
                        for name, rows in self.pictures.items():
                            got = read_picture((streamed / name).with_suffix(".bmp").read_bytes())
                            self.assertEqual(got[1], support.expected(rows, steps), name)

    def test_lossy_and_assembled_formats_too(self):
        for steps in ([], ["grey", "filter=sobel-y", "threshold=9"]):
            for output_args in (["--format", "jpeg", "--quality", "75"], ["--format", "tiff"]):
                with self.subTest(steps=",".join(steps), output=output_args):
                    self.assert_same_files(*self.run_both(steps, *output_args))

    def test_refusals_say_the_same_on_both_paths(self):
        inputs = [self.dir / "in" / name for name in self.pictures]
        for steps in (["threshold=5"], ["filter=smooth", "grey"], ["grey", "grey", "filter=1"]):
            with self.subTest(steps=",".join(steps)):
                messages = []
                for path in ("streamed", "whole"):
                    out = self.dir / f"refused-{path}"
                    result = run_batch("--steps", ",".join(steps), "-d", out, *inputs, path=path)
                    messages.append((result.returncode, sorted(result.stderr.decode().splitlines()),
                                     sorted(p.name for p in out.iterdir())))
                self.assertEqual(messages[0], messages[1])


if __name__ == "__main__":
    support.main()
