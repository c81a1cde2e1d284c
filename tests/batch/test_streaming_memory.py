#!/usr/bin/env python3
"""The streaming path's peak memory: a 16384 x 16384 24-bit BMP (768 MiB of pixels)
through grey, a Sobel mask, a threshold and the smoothing mask, written as a BMP, must keep
the process's resident set at or below 64 MB. The picture is written by the test into a
temporary folder and deleted afterwards; pixels sampled across the result, borders
included, are checked against the oracle on the neighbourhood they depend on.

Skipped under the sanitizers (GREYLAB_SANITIZED=1), which add memory of their own, and when
the temporary folder has no room for the input and the output (about 1.7 GB).

Usage: test_streaming_memory.py PATH/TO/greylab-batch [unittest arguments]"""

import os
import random
import resource
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import support

SIDE = 16384
STEPS = ["grey", "filter=sobel-x", "threshold=20", "filter=smooth"]
LIMIT_BYTES = 64 * 1000 * 1000
PERIOD = 16  # the picture repeats every 16 rows


def pixel(x, y):
    """The generated picture: bands and ramps that give every mask edges to find."""
    return ((x * 7 + y * 53) % 256, (x // 5 + 97 * y) % 256, (x * x // 31 + 29 * y) % 256)


def write_picture(path):
    stride = (SIDE * 3 + 3) // 4 * 4
    header = struct.pack("<2sIHHI", b"BM", 54 + stride * SIDE, 0, 0, 54) + struct.pack(
        "<IiiHHIIiiII", 40, SIDE, SIDE, 1, 24, 0, stride * SIDE, 0, 0, 0, 0)
    padding = bytes(stride - 3 * SIDE)
    # Bottom-up: stored row k is picture row SIDE - 1 - k, and rows repeat every PERIOD.
    rows = {y: b"".join(bytes(pixel(x, y)) for x in range(SIDE)) + padding
            for y in range(PERIOD)}
    block = b"".join(rows[(SIDE - 1 - k) % PERIOD] for k in range(PERIOD))
    with open(path, "wb") as f:
        f.write(header)
        for _ in range(SIDE // PERIOD):
            f.write(block)


@unittest.skipIf(os.environ.get("GREYLAB_SANITIZED") == "1", "sanitizers add their own memory")
class StreamingMemoryTest(unittest.TestCase):
    def test_sixteen_thousand_square_in_bounded_memory(self):
        folder = tempfile.mkdtemp(prefix="greylab-memory-")
        try:
            if shutil.disk_usage(folder).free < 2 * 10**9:
                self.skipTest("no room for a 768 MiB picture and its result")
            source, output = Path(folder) / "big.bmp", Path(folder) / "out.bmp"
            write_picture(source)
            start = time.monotonic()
            result = subprocess.run([support.EXE, "--steps", ",".join(STEPS), "-o", output,
                                     source], capture_output=True, timeout=600)
            seconds = time.monotonic() - start
            self.assertEqual(result.returncode, 0, result.stderr)
            # Only this child has been waited for: its peak resident set, in KiB.
            peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
            print(f"\n16384 x 16384, {','.join(STEPS)}: peak resident set "
                  f"{peak / 1e6:.1f} MB (limit {LIMIT_BYTES / 1e6:.0f} MB), {seconds:.1f} s")
            self.assertLessEqual(peak, LIMIT_BYTES)
            self.check_samples(output)
        finally:
            shutil.rmtree(folder)

    def test_tiny_arithmetic_jpeg_of_a_blank_page_to_jpeg(self):
        """A blank 16000 x 16000 page arithmetic-coded into a few hundred bytes, written as a
        grey JPEG: beyond 16 MP the encoder uses the standard Huffman tables, so it keeps no
        picture-sized table of coefficients."""
        side = 16000
        folder = tempfile.mkdtemp(prefix="greylab-memory-")
        try:
            source, output = Path(folder) / "blank.jpg", Path(folder) / "out.jpg"
            with open(source, "wb") as jpeg:
                encoder = subprocess.Popen(["cjpeg", "-arithmetic", "-grayscale"],
                                           stdin=subprocess.PIPE, stdout=jpeg)
                encoder.stdin.write(b"P5 %d %d 255\n" % (side, side))
                row = b"\xff" * side
                for _ in range(side):
                    encoder.stdin.write(row)
                encoder.stdin.close()
                self.assertEqual(encoder.wait(), 0)
            self.assertLess(source.stat().st_size, 1024)
            # Waited for by itself, so that the figure is greylab-batch's alone.
            process = subprocess.Popen([support.EXE, "-s", "grey", "-o", output, source],
                                       stderr=subprocess.PIPE)
            errors = process.stderr.read()
            process.stderr.close()
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
            self.assertEqual(process.returncode, 0, errors)
            peak = usage.ru_maxrss * 1024
            print(f"\n{source.stat().st_size}-byte JPEG of {side} x {side} to JPEG: peak "
                  f"resident set {peak / 1e6:.1f} MB (limit {LIMIT_BYTES / 1e6:.0f} MB)")
            self.assertLessEqual(peak, LIMIT_BYTES)
            # Every pixel of the result is white again.
            decoder = subprocess.Popen(["djpeg", "-pnm", output], stdout=subprocess.PIPE)
            header = decoder.stdout.read(len(b"P5\n%d %d\n255\n" % (side, side)))
            self.assertEqual(header.split(), [b"P5", b"16000", b"16000", b"255"])
            samples = 0
            while chunk := decoder.stdout.read(1 << 24):
                self.assertEqual(chunk.count(b"\xff"), len(chunk))
                samples += len(chunk)
            decoder.stdout.close()
            self.assertEqual(decoder.wait(), 0)
            self.assertEqual(samples, side * side)
        finally:
            shutil.rmtree(folder)

    def check_samples(self, output):
        stride = (SIDE * 3 + 3) // 4 * 4
        with open(output, "rb") as f:
            header = f.read(54)
            self.assertEqual(header[:2], b"BM")
            self.assertEqual(struct.unpack_from("<Iii", header, 14)[:3], (40, SIDE, SIDE))
            self.assertEqual(os.fstat(f.fileno()).st_size, 54 + stride * SIDE)
            edges = [(0, 0), (5, 0), (0, 9), (SIDE - 1, 77), (1, 1), (2, 2), (3, 1000),
                     (SIDE - 2, SIDE - 2), (SIDE - 3, SIDE - 4), (4097, SIDE - 1)]
            rng = random.Random(16384)
            inside = [(rng.randrange(SIDE), rng.randrange(SIDE)) for _ in range(300)]
            seen = set()
            for x, y in edges + inside:
                f.seek(54 + (SIDE - 1 - y) * stride + 3 * x)
                blue, green, red = f.read(3)
                want = self.expected(x, y)
                seen.add(want)
                with self.subTest(x=x, y=y):
                    self.assertEqual((blue, green, red), (want, want, want))
            self.assertGreaterEqual(len(seen), 4, "the samples should not all be alike")

    def expected(self, x, y):
        """The oracle's steps on the picture around (x, y), cut out with the picture's own
        borders where they are near: a window that starts at the picture's edge keeps the
        edge's zero rows and columns exactly as the whole picture would."""
        radius = 3
        x0, x1 = max(0, x - radius), min(SIDE, x + radius + 1)
        y0, y1 = max(0, y - radius), min(SIDE, y + radius + 1)
        window = [[pixel(xx, yy % PERIOD) for xx in range(x0, x1)] for yy in range(y0, y1)]
        # Away from the picture's edge, the window's own border is not the picture's: only
        # cells at least two masks deep inside the window are valid, which (x, y) is.
        return support.expected(window, STEPS)[y - y0][x - x0][0]


if __name__ == "__main__":
    support.main()
