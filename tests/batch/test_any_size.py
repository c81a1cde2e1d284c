#!/usr/bin/env python3
"""Pictures beyond the windows' limit of 2^28 pixels through the streamed path: a 20000 x
20000 picture (400 million pixels) as PNG, interlaced PNG, TIFF in strips, tiled BigTIFF,
JPEG (also one stored turned, by its EXIF orientation), BMP and PNM, each through grey, the
unsharp and the smoothing mask, written as PNG and as TIFF; a BMP and a PNG also from a pipe
on standard input to standard output, a pipe too. Every run must succeed with its peak
resident set under 64 MB and give the exact result.

The picture is one 80 x 80 tile repeated. Each result is then known from a small picture of
the same tile, 3 x 3 tiles, run the same way and checked against the oracle: a pixel of the
large result has the neighbourhood of a pixel of the small one (the same position within
the tile, and the same border when it lies within a tile of one), so whole rows of the
large result, the first and last included, are compared with rows of the small one. JPEG's
blocks and the tile line up, so its large and small files decode to the same tiles.

The inputs are written by the test in a temporary folder, streamed (zlib for PNG and the
tiles; cjpeg, fed a pixmap through a pipe, for JPEG), and deleted afterwards. Under the
sanitizers (GREYLAB_SANITIZED=1) the picture is 2400 x 2400 and no memory is measured.

Usage: test_any_size.py PATH/TO/greylab-batch [unittest arguments]"""

import os
import random
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib
from pathlib import Path

import support
from oracle import png, pnm, tiff

SANITIZED = os.environ.get("GREYLAB_SANITIZED") == "1"
SIDE = 2400 if SANITIZED else 20000
TILE = 80  # divides SIDE; a multiple of JPEG's 16 x 16 blocks
SMALL = 3 * TILE
STEPS = ["grey", "filter=unsharp", "filter=smooth"]
LIMIT_BYTES = 64 * 1000 * 1000
TIFF_TILE = 240  # a multiple of TILE: every tile of the tiled TIFF holds the same pixels


def make_tile():
    rng = random.Random(2026)
    return [bytes(rng.randrange(256) for _ in range(3 * TILE)) for _ in range(TILE)]


def rgb_rows(tile, side):
    """The picture's distinct rows, each side pixels of red, green, blue: row y is
    rows[y % TILE]."""
    return [row * (side // TILE) for row in tile]


def write_pnm(path, tile, side):
    rows = rgb_rows(tile, side)
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (side, side))
        for y in range(side):
            f.write(rows[y % TILE])


def write_bmp(path, tile, side):
    stride = (3 * side + 3) // 4 * 4
    rows = [bytes(bgr_of(row)) + bytes(stride - 3 * side) for row in rgb_rows(tile, side)]
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 54 + stride * side, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, stride * side, 0, 0, 0, 0))
        for k in range(side):  # bottom-up
            f.write(rows[(side - 1 - k) % TILE])


def bgr_of(rgb):
    out = bytearray(rgb)
    out[0::3], out[2::3] = rgb[2::3], rgb[0::3]
    return out


def write_png(path, tile, side, interlaced=False):
    with open(path, "wb") as f:
        f.write(png.SIGNATURE)
        f.write(png.chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, png.RGB, 0, 0,
                                               int(interlaced))))
        packer = zlib.compressobj(1)
        pending = []

        def put(data):
            pending.append(packer.compress(data))
            if sum(map(len, pending)) > 1 << 20:
                f.write(png.chunk(b"IDAT", b"".join(pending)))
                pending.clear()

        if not interlaced:
            rows = [b"\0" + row for row in rgb_rows(tile, side)]
            for y in range(side):
                put(rows[y % TILE])
        else:
            # Adam7: (first column, first row, column step, row step) of each pass. The
            # steps divide TILE, so a pass's row is one period of the tile's row repeated.
            for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                                   (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
                if x0 >= side or y0 >= side:
                    continue
                period = [b"".join(row[3 * x:3 * x + 3] for x in range(x0, TILE, dx))
                          for row in tile]
                rows = [b"\0" + p * (side // TILE) for p in period]
                for y in range(y0, side, dy):
                    put(rows[y % TILE])
        pending.append(packer.flush())
        f.write(png.chunk(b"IDAT", b"".join(pending)))
        f.write(png.chunk(b"IEND", b""))


def write_tiff_strips(path, tile, side):
    """Classic TIFF, uncompressed, 16 rows a strip."""
    rows = rgb_rows(tile, side)
    per_strip = 16
    strips = (side + per_strip - 1) // per_strip
    row_bytes = 3 * side
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 0))
        offsets, counts = [], []
        for s in range(strips):
            first, last = s * per_strip, min(side, (s + 1) * per_strip)
            offsets.append(f.tell())
            counts.append((last - first) * row_bytes)
            f.write(b"".join(rows[y % TILE] for y in range(first, last)))
        arrays = f.tell()
        f.write(struct.pack("<3H", 8, 8, 8))
        f.write(struct.pack(f"<{strips}I", *offsets))
        f.write(struct.pack(f"<{strips}I", *counts))
        ifd = f.tell()
        entries = [(256, 4, 1, side), (257, 4, 1, side), (258, 3, 3, arrays), (259, 3, 1, 1),
                   (262, 3, 1, 2), (273, 4, strips, arrays + 6), (277, 3, 1, 3),
                   (278, 4, 1, per_strip), (279, 4, strips, arrays + 6 + 4 * strips)]
        f.write(struct.pack("<H", len(entries)))
        for tag, kind, count, value in entries:
            packed = struct.pack("<H", value) + b"\0\0" if kind == 3 and count == 1 else \
                struct.pack("<I", value)
            f.write(struct.pack("<HHI", tag, kind, count) + packed)
        f.write(struct.pack("<I", 0))
        f.seek(4)
        f.write(struct.pack("<I", ifd))


def write_bigtiff_tiles(path, tile, side):
    """BigTIFF, 240 x 240 tiles compressed with deflate, every one holding the same pixels."""
    tile_pixels = b"".join(tile[y % TILE] * (TIFF_TILE // TILE) for y in range(TIFF_TILE))
    tiff.write_repeated_tiles(path, tile_pixels, TIFF_TILE, side)


def exif_orientation(orientation):
    """An APP1 segment whose EXIF block holds one entry: the orientation."""
    payload = (b"Exif\0\0II*\0" + struct.pack("<IH", 8, 1) +
               struct.pack("<HHIHxx", 0x0112, 3, 1, orientation) + struct.pack("<I", 0))
    return b"\xff\xe1" + struct.pack(">H", 2 + len(payload)) + payload


def write_jpeg(path, tile, side, orientation=1):
    """cjpeg's JPEG of the picture, fed through a pipe; with an EXIF orientation (other than
    1) right after the start of the file, saying that the picture is stored turned."""
    rows = rgb_rows(tile, side)
    coder = subprocess.Popen(["cjpeg", "-quality", "90"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE)

    def feed():
        coder.stdin.write(b"P6\n%d %d\n255\n" % (side, side))
        for y in range(side):
            coder.stdin.write(rows[y % TILE])
        coder.stdin.close()

    feeder = threading.Thread(target=feed)
    feeder.start()
    with open(path, "wb") as out:
        start = coder.stdout.read(2)
        out.write(start + (exif_orientation(orientation) if orientation != 1 else b""))
        shutil.copyfileobj(coder.stdout, out, 1 << 20)
    feeder.join()
    coder.stdout.close()
    if coder.wait() != 0:
        raise RuntimeError("cjpeg failed")


def turned_upright(pixels, orientation):
    """Rows as EXIF orientation 6 puts them upright: stored column u, read from the bottom,
    is upright row u."""
    assert orientation == 6
    return [[pixels[len(pixels) - 1 - c][u] for c in range(len(pixels))]
            for u in range(len(pixels[0]))]


INPUTS = {  # name → writer
    "plain.png": write_png,
    "interlaced.png": lambda path, tile, side: write_png(path, tile, side, interlaced=True),
    "strips.tif": write_tiff_strips,
    "tiles.tif": write_bigtiff_tiles,
    "photo.jpg": write_jpeg,
    # Stored turned: set aside in a temporary file, and given upright from it.
    "turned.jpg": lambda path, tile, side: write_jpeg(path, tile, side, orientation=6),
    "picture.bmp": write_bmp,
    "picture.ppm": write_pnm,
}


def run_measured(folder, *args):
    """Runs greylab-batch; (exit code, standard error, peak resident bytes of that run).
    GNU time starts it: a process keeps the peak of the one it was forked from across exec,
    and this test's own is not small."""
    measure = Path(folder) / "peak"
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(measure), support.EXE,
                             *map(str, args)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            timeout=600)
    return result.returncode, result.stderr.decode(), int(measure.read_text().split()[-1]) * 1024


def grey_rows_of_png(path, wanted):
    """The rows `wanted` of a large grey PNG, decoded by netpbm's pngtopnm as it streams."""
    rows = {}
    with subprocess.Popen(["pngtopnm", str(path)], stdout=subprocess.PIPE) as decoder:
        stream = decoder.stdout
        header = [stream.readline() for _ in range(3)]
        assert header[0] == b"P5\n", header
        width, height = map(int, header[1].split())
        for y in range(height):
            row = stream.read(width)
            if y in wanted:
                rows[y] = row
        stream.read()
    return rows


def grey_rows_of_tiff(path, wanted):
    """The rows `wanted` of a large grey TIFF as greylab writes it (classic or BigTIFF,
    deflate strips with horizontal differencing), read strip by strip."""
    data = Path(path).read_bytes()
    big = data[2] == 43
    ifd = struct.unpack_from("<Q" if big else "<I", data, 8 if big else 4)[0]
    count = struct.unpack_from("<Q" if big else "<H", data, ifd)[0]
    entry_size, at = (20, ifd + 8) if big else (12, ifd + 2)
    sizes = {1: 1, 3: 2, 4: 4, 16: 8}
    codes = {3: "H", 4: "I", 16: "Q"}
    tags = {}
    for i in range(count):
        entry = at + i * entry_size
        tag, kind = struct.unpack_from("<HH", data, entry)
        n = struct.unpack_from("<Q" if big else "<I", data, entry + 4)[0]
        inline = entry + (12 if big else 8)
        where = inline if n * sizes[kind] <= (8 if big else 4) else \
            struct.unpack_from("<Q" if big else "<I", data, inline)[0]
        tags[tag] = struct.unpack_from(f"<{n}{codes[kind]}", data, where)
    width, per_strip = tags[256][0], tags[278][0]
    assert tags[277] == (1,) and tags[259] == (8,) and tags[317] == (2,), tags
    rows = {}
    for y in sorted(wanted):
        strip = y // per_strip
        raw = zlib.decompress(data[tags[273][strip]:tags[273][strip] + tags[279][strip]])
        start = (y - strip * per_strip) * width
        row, total = bytearray(width), 0
        for x, delta in enumerate(raw[start:start + width]):
            total = (total + delta) & 0xFF
            row[x] = total
        rows[y] = bytes(row)
    return rows


def small_position(v):
    """Where the small picture has the neighbourhood of position v of the large one."""
    if v < TILE:
        return v
    if v >= SIDE - TILE:
        return 2 * TILE + v % TILE
    return TILE + v % TILE


class AnySizeTest(support.BatchTest):
    def setUp(self):
        super().setUp()
        if shutil.disk_usage(self.dir).free < 4 * 10**9:
            self.skipTest("no room for the inputs of 1.2 GB and their results")
        self.tile = make_tile()
        self.oracle = {}  # a JPEG's name, or False → the oracle's result for the small picture

    def small_results(self, name):
        """The small picture of the tile in the input's format, run through the steps to
        PNG, checked against the oracle; its grey rows."""
        source = self.dir / f"small-{name}"
        INPUTS[name](source, self.tile, SMALL)
        output = self.dir / "small-result.png"
        code, stderr, _ = run_measured(self.dir, "-s", STEPS[0], "-s", STEPS[1], "-s", STEPS[2],
                                       "-o", output, source)
        self.assertEqual(code, 0, stderr)
        kind, rows = support.read_picture(output.read_bytes())
        self.assertEqual(kind, "png-grey")
        # Every lossless format holds the tile's own pixels: the oracle runs once for them.
        lossy = name if name.endswith(".jpg") else False
        if lossy not in self.oracle:
            if lossy:
                _, _, decoded = pnm.decode(support.to_pnm(source.read_bytes(), "djpeg"))
                pixels = [[(b, g, r) for (r, g, b) in row] for row in decoded]
                if name == "turned.jpg":
                    pixels = turned_upright(pixels, 6)
            else:
                pixels = [[tuple(bgr_of(row[3 * x:3 * x + 3])) for x in range(SMALL)]
                          for row in rgb_rows(self.tile, SMALL) * (SMALL // TILE)]
            self.oracle[lossy] = support.expected(pixels, STEPS)
        self.assertEqual(rows, self.oracle[lossy], name)
        return [bytes(b for (b, _, _) in row) for row in rows]

    def test_every_format_beyond_the_limit(self):
        report = []
        for name, writer in INPUTS.items():
            small = self.small_results(name)
            source = self.dir / name
            writer(source, self.tile, SIDE)
            # The turned JPEG's spill file is the costliest run: once, to PNG.
            for target in ("result.png",) if name == "turned.jpg" else ("result.png", "result.tif"):
                with self.subTest(input=name, output=target):
                    output = self.dir / target
                    start = time.monotonic()
                    code, stderr, peak = run_measured(self.dir, "-s", STEPS[0], "-s", STEPS[1],
                                                      "-s", STEPS[2], "-o", output, source)
                    seconds = time.monotonic() - start
                    self.assertEqual(code, 0, stderr)
                    report.append(f"{name} -> {target}: {peak / 1e6:.1f} MB, {seconds:.1f} s")
                    if not SANITIZED:
                        self.assertLess(peak, LIMIT_BYTES, report[-1])
                    self.check_sampled_rows(output, small)
                    output.unlink()
            source.unlink()
        print(f"\n{SIDE} x {SIDE}, {','.join(STEPS)}:\n  " + "\n  ".join(report))

    def test_through_pipes_beyond_the_limit(self):
        """Standard input from a pipe is copied to a temporary file before it is read, and a
        result for standard output waits in one until it is complete: a bottom-up BMP, which
        must be read from its end, and a PNG come through pipes in bounded memory."""
        report = []
        for name in ("picture.bmp", "plain.png"):
            small = self.small_results(name)
            source = self.dir / name
            INPUTS[name](source, self.tile, SIDE)
            with self.subTest(input=name):
                output, peak_file = self.dir / "result.png", self.dir / "peak"
                steps = " ".join(f"-s {step}" for step in STEPS)
                script = (f"set -o pipefail; cat '{source}' | /usr/bin/time -f %M -o "
                          f"'{peak_file}' '{support.EXE}' {steps} --format png -o - - "
                          f"| cat > '{output}'")
                start = time.monotonic()
                result = subprocess.run(["bash", "-c", script], stderr=subprocess.PIPE,
                                        timeout=600)
                seconds = time.monotonic() - start
                self.assertEqual(result.returncode, 0, result.stderr)
                peak = int(peak_file.read_text().split()[-1]) * 1024
                report.append(f"{name} | greylab-batch - -o - | : {peak / 1e6:.1f} MB, "
                              f"{seconds:.1f} s")
                if not SANITIZED:
                    self.assertLess(peak, LIMIT_BYTES, report[-1])
                self.check_sampled_rows(output, small)
                output.unlink()
            source.unlink()
        print(f"\n{SIDE} x {SIDE} through pipes:\n  " + "\n  ".join(report))

    def check_sampled_rows(self, output, small):
        """Rows across the large result, its first and last included, against the rows of
        the small result `small` with the same neighbourhoods."""
        wanted = {0, 1, 2, TILE - 1, TILE, 12345 % SIDE, SIDE // 2, SIDE - TILE - 1,
                  SIDE - 3, SIDE - 2, SIDE - 1}
        columns = [small_position(x) for x in range(SIDE)]
        read = grey_rows_of_png if str(output).endswith(".png") else grey_rows_of_tiff
        for y, row in read(output, wanted).items():
            expected_row = small[small_position(y)]
            self.assertEqual(row, bytes(expected_row[x] for x in columns), f"row {y}")


if __name__ == "__main__":
    support.main()
