#!/usr/bin/env python3
"""The streaming path against the whole-picture path: the same files, byte for byte, on
awkward sizes (one to three rows or columns, sizes a 3x3 mask cannot filter), for every
mask, for chains of several masks and thresholds, from 24-bit BMP (bottom-up, top-down,
core header), PNG, PNM and upright JPEG, into every output format, named or through standard
input and output; and the same messages for refused steps and damaged rows. GREYLAB_BATCH_PATH=streamed makes the program fail any file the
streaming path does not take, so a run that succeeds has streamed every file. The streaming
path runs with its rows on one thread and on two (GREYLAB_BATCH_ROW_THREADS), whatever the
number of processors.

Usage: test_streaming.py PATH/TO/greylab-batch [unittest arguments]"""

import filecmp

import support
from support import BatchTest, read_picture, run_batch
from oracle import bmp, png
from oracle.rules import MASKS

# (processing path, threads a streamed file's rows get) of each run compared.
RUNS = (("streamed", 1), ("streamed", 2), ("whole", None))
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
        """Both paths over every input, the streaming one with one and with two threads a
        file; returns the output folders, the whole path's last."""
        inputs = [self.dir / "in" / name for name in self.pictures]
        folders = []
        for path, threads in RUNS:
            out = self.dir / f"out-{path}-{threads}"
            args = ["--steps", ",".join(steps)] if steps else []
            result = run_batch(*args, *output_args, "-j", "2", "-d", out, *inputs, path=path,
                               row_threads=threads)
            self.assert_exit(result, 0)
            self.assertEqual(result.stderr, b"")
            folders.append(out)
        return folders

    def assert_all_same_files(self, folders):
        *streamed, whole = folders
        for folder in streamed:
            self.assert_same_files(folder, whole)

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
                    folders = self.run_both(steps, *output_args)
                    self.assert_all_same_files(folders)
                    streamed = folders[0]
                    if output_args == ["--format", "bmp"]:
                        for name, rows in self.pictures.items():
                            got = read_picture((streamed / name).with_suffix(".bmp").read_bytes())
                            self.assertEqual(got[1], support.expected(rows, steps), name)

    def test_lossy_and_assembled_formats_too(self):
        for steps in ([], ["grey", "filter=sobel-y", "threshold=9"]):
            for output_args in (["--format", "jpeg", "--quality", "75"], ["--format", "tiff"]):
                with self.subTest(steps=",".join(steps), output=output_args):
                    self.assert_all_same_files(self.run_both(steps, *output_args))

    def test_refusals_say_the_same_on_both_paths(self):
        inputs = [self.dir / "in" / name for name in self.pictures]
        for steps in (["threshold=5"], ["filter=smooth", "grey"], ["grey", "grey", "filter=1"]):
            with self.subTest(steps=",".join(steps)):
                messages = []
                for path, threads in RUNS:
                    out = self.dir / f"refused-{path}-{threads}"
                    result = run_batch("--steps", ",".join(steps), "-d", out, *inputs, path=path,
                                       row_threads=threads)
                    messages.append((result.returncode, sorted(result.stderr.decode().splitlines()),
                                     sorted(p.name for p in out.iterdir())))
                self.assertEqual(messages[1:], messages[:-1])

    def test_rows_damaged_late_fail_as_on_the_whole_path_and_write_nothing(self):
        """A picture tall enough for several bands, cut or spoilt after most of its rows:
        the rows before the damage have already gone to the encoder when it is found, yet
        the message is the whole path's and the earlier result under that name stays."""
        rows = support.random_picture(16, 1200, seed=5)
        whole_png = png_rgb(rows)
        spoilt = bytearray(whole_png)
        spoilt[-40] ^= 0xFF  # inside the last IDAT's data: its checksum no longer matches
        damaged = {
            "cut.png": whole_png[:len(whole_png) * 9 // 10],
            "spoilt.png": bytes(spoilt),
            "cut.ppm": support.as_ppm(rows)[:-1000],
        }
        for name, data in damaged.items():
            source = self.write(f"damaged/{name}", data)
            for steps in (["grey", "filter=smooth", "threshold=128"], []):
                outcomes = []
                for path, threads in RUNS:
                    with self.subTest(file=name, steps=steps, path=path, threads=threads):
                        folder = f"out-damaged/{name}-{len(steps)}-{path}-{threads}"
                        target = self.write(f"{folder}/{name}", b"previous")
                        args = ["--steps", ",".join(steps)] if steps else []
                        result = run_batch(*args, "-o", target, source, path=path,
                                           row_threads=threads)
                        self.assertEqual(result.returncode, 1, result.stderr)
                        # Nothing half written is left beside it either.
                        self.assertEqual(target.read_bytes(), b"previous")
                        self.assertEqual([p.name for p in target.parent.iterdir()], [name])
                        outcomes.append(result.stderr.decode().replace(str(source), "INPUT"))
                self.assertEqual(outcomes[1:], outcomes[:-1], (name, steps))

    def test_standard_input_and_output_stream_too(self):
        """A picture piped in on standard input and written to standard output takes the
        streaming path as well (GREYLAB_BATCH_PATH=streamed succeeds), with the whole path's
        bytes, also where the grey form of the result must be looked for first; one damaged
        late gives standard output nothing, with the whole path's message."""
        names = ["17x6-up.bmp", "7x5-down.bmp", "5x4-rgb.png", "17x6.ppm", "17x6-colour.jpg"]
        for name in names:
            data = (self.dir / "in" / name).read_bytes()
            for steps in ([], ["grey", "filter=sobel-x"]):
                for fmt in ("bmp", "png", "tiff", "jpeg"):
                    with self.subTest(input=name, steps=steps, format=fmt):
                        args = ["--steps", ",".join(steps)] if steps else []
                        outputs = []
                        for path, threads in RUNS:
                            result = run_batch(*args, "--format", fmt, "-o", "-", "-", stdin=data,
                                               path=path, row_threads=threads)
                            self.assert_exit(result, 0)
                            outputs.append(result.stdout)
                        self.assertEqual(outputs[1:], outputs[:-1])
        cut = png_rgb(support.random_picture(16, 1200, seed=5))[:-3000]
        outcomes = []
        for path, threads in RUNS:
            result = run_batch("--steps", "grey", "--format", "png", "-o", "-", "-", stdin=cut,
                               path=path, row_threads=threads)
            outcomes.append((result.returncode, result.stdout, result.stderr))
        self.assertEqual(outcomes[0][:2], (1, b""))
        self.assertEqual(outcomes[1:], outcomes[:-1])


if __name__ == "__main__":
    support.main()
