#!/usr/bin/env python3
"""WebP, HEIF (HEIC and AVIF), GIF and JPEG XL in: one file of each kind and feature, made
here with the Debian encoders, read by greylab-batch and compared with what the format's
own command-line decoder (dwebp, heif-convert, djxl) or Pillow gives for the same file,
turned to 8-bit blue, green, red by the oracle's rules (alpha over white, high depths
rounded to nearest, grey as three equal channels). WebP and AVIF out: read back by dwebp
and heif-convert.

Usage: test_webp_heif_gif_jxl.py PATH/TO/greylab-batch [unittest arguments]"""

import random
import re
import subprocess
import tempfile
from pathlib import Path

import support
from support import BatchTest, run_batch
from oracle import png, pnm
from oracle.samples import bgr, over_white, scale

WIDTH, HEIGHT = 19, 11


def random_rgba(seed, alpha):
    """Rows of (red, green, blue, alpha), 8 bits; alpha takes clear, opaque and partial
    values when asked for, 255 otherwise."""
    rng = random.Random(seed)
    return [[(rng.randrange(256), rng.randrange(256), rng.randrange(256),
              rng.choice((0, 255, rng.randrange(256))) if alpha else 255)
             for _ in range(WIDTH)] for _ in range(HEIGHT)]


def png_of(rows, alpha, depth=8):
    """An RGB or RGBA PNG of 8-bit rows; at 16 bits each sample is spread over the range
    with some low bits set, so that a 10-bit encoder has something to keep."""
    def sample(v):
        return v if depth == 8 else v * 257 ^ (v & 0x3F)
    pixels = [[tuple(sample(v) for v in (p if alpha else p[:3])) for p in row] for row in rows]
    return png.encode(pixels, png.RGBA if alpha else png.RGB, depth)


def tool(command, source, source_suffix, target_suffix):
    """Runs a command-line converter from a file to a file, returning the target's bytes."""
    with tempfile.TemporaryDirectory() as folder:
        src = Path(folder) / f"in.{source_suffix}"
        dst = Path(folder) / f"out.{target_suffix}"
        src.write_bytes(source)
        subprocess.run([part.format(src=src, dst=dst) for part in command], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        return dst.read_bytes()


def decode_pam(data):
    """A P7 file of RGB_ALPHA or RGB tuples as (maxval, rows of sample tuples)."""
    match = re.match(rb"P7\n(.*?)ENDHDR\n", data, re.S)
    fields = dict(line.split(b" ", 1) for line in match.group(1).splitlines() if b" " in line)
    width, height, depth, maxval = (int(fields[k]) for k in (b"WIDTH", b"HEIGHT", b"DEPTH",
                                                             b"MAXVAL"))
    size = 2 if maxval > 255 else 1
    body = data[match.end():]
    samples = [int.from_bytes(body[i:i + size], "big") for i in range(0, len(body), size)]
    return maxval, [[tuple(samples[(y * width + x) * depth:(y * width + x + 1) * depth])
                     for x in range(width)] for y in range(height)]


def as_bgr(rows, maxval):
    """Sample tuples (grey, grey + alpha, RGB or RGBA) as the program delivers them."""
    def pixel(p):
        colour, alpha = (p[:3], p[3:]) if len(p) in (3, 4) else (p[:1] * 3, p[1:])
        if alpha:
            return bgr(*(over_white(c, alpha[0], maxval) for c in colour))
        return bgr(*(scale(c, maxval) for c in colour))
    return [[pixel(p) for p in row] for row in rows]


def png_reference(data):
    _, depth, rows = png.decode(data)
    return as_bgr(rows, (1 << depth) - 1)


def webp_case(name, options, alpha):
    source = png_of(random_rgba(len(name), alpha), alpha)
    data = tool(["cwebp", "-quiet", *options, "{src}", "-o", "{dst}"], source, "png", "webp")
    maxval, rows = decode_pam(tool(["dwebp", "-quiet", "{src}", "-pam", "-o", "{dst}"], data,
                                   "webp", "pam"))
    return name, "webp", data, as_bgr(rows, maxval)


def heif_case(name, options, alpha=False, bits=8):
    source = png_of(random_rgba(len(name) + 50, alpha), alpha, 8 if bits == 8 else 16)
    suffix = "avif" if "-A" in options else "heic"
    data = tool(["heif-enc", *options, "{src}", "-o", "{dst}"], source, "png", suffix)
    reference = tool(["heif-convert", "{src}", "{dst}"], data, suffix, "png")
    return name, suffix, data, heif_reference(reference, bits)


def heif_reference(data, bits):
    """heif-convert writes a picture of more than 8 bits as a 16-bit PNG whose samples are
    the file's own moved to the top bits, and says nothing of how many bits are real."""
    _, depth, rows = png.decode(data)
    if bits == 8:
        assert depth == 8, depth
        return as_bgr(rows, 255)
    shift = 16 - bits
    assert depth == 16 and all(v % (1 << shift) == 0 for row in rows for p in row for v in p)
    return as_bgr([[tuple(v >> shift for v in p) for p in row] for row in rows], (1 << bits) - 1)


def jxl_case(name, options, alpha):
    source = png_of(random_rgba(len(name) + 90, alpha), alpha)
    data = tool(["cjxl", *options, "{src}", "{dst}"], source, "png", "jxl")
    reference = tool(["djxl", "{src}", "{dst}"], data, "jxl", "png")
    return name, "jxl", data, png_reference(reference)


def gif_case():
    """A palette picture with one transparent index, written and read back by Pillow."""
    from PIL import Image
    rng = random.Random(7)
    picture = Image.new("P", (WIDTH, HEIGHT))
    picture.putpalette([rng.randrange(256) for _ in range(3 * 32)])
    picture.putdata([rng.randrange(32) for _ in range(WIDTH * HEIGHT)])
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "t.gif"
        picture.save(path, transparency=5)
        data = path.read_bytes()
        with Image.open(path) as read:
            rows = list(read.convert("RGBA").getdata())
    return "gif transparent", "gif", data, as_bgr(
        [rows[y * WIDTH:(y + 1) * WIDTH] for y in range(HEIGHT)], 255)


def cases():
    return [
        webp_case("webp lossless", ["-lossless"], alpha=False),
        webp_case("webp lossless alpha", ["-lossless", "-exact"], alpha=True),
        webp_case("webp lossy", ["-q", "80"], alpha=False),
        webp_case("webp lossy alpha", ["-q", "80", "-exact"], alpha=True),
        heif_case("heic", ["-q", "90"]),
        heif_case("avif", ["-A", "-q", "90"]),
        # Debian's libaom stops on a 10-bit 4:2:0 picture from heif-enc; 4:2:2 encodes.
        heif_case("avif 10-bit", ["-A", "-q", "90", "-b", "10", "-p", "chroma=422"], bits=10),
        heif_case("avif alpha", ["-A", "-q", "90"], alpha=True),
        jxl_case("jxl lossless alpha", ["-d", "0"], alpha=True),
        jxl_case("jxl lossy", ["-d", "1"], alpha=False),
        gif_case(),
    ]


class WebpHeifGifJxlTest(BatchTest):
    def test_each_kind_matches_an_independent_decoder(self):
        for name, suffix, data, expected in cases():
            with self.subTest(name):
                source = self.write(f"{name.replace(' ', '_')}.{suffix}", data)
                for path in (None, "whole"):
                    output = self.dir / "out.ppm"
                    self.assert_exit(run_batch("-o", output, source, path=path), 0)
                    magic, maxval, rows = pnm.decode(output.read_bytes())
                    self.assertEqual((magic, maxval), ("P6", 255))
                    got = [[bgr(*p) for p in row] for row in rows]
                    self.assertEqual(len(got), len(expected))
                    for y, (got_row, want_row) in enumerate(zip(got, expected)):
                        self.assertEqual(got_row, want_row, f"row {y}")

    def test_content_not_name_tells_the_format(self):
        name, _, data, expected = webp_case("webp misnamed", ["-lossless"], alpha=False)
        source = self.write("photo.jpg", data)
        output = self.dir / "out.ppm"
        self.assert_exit(run_batch("-o", output, source), 0)
        _, _, rows = pnm.decode(output.read_bytes())
        self.assertEqual([[bgr(*p) for p in row] for row in rows], expected)


def read_back(data):
    """A WebP or AVIF file the program wrote, decoded by the format's own tool, as rows of
    (blue, green, red), and for AVIF whether the file holds one grey channel."""
    if data[8:12] == b"WEBP":
        maxval, rows = decode_pam(tool(["dwebp", "-quiet", "{src}", "-pam", "-o", "{dst}"], data,
                                       "webp", "pam"))
        return as_bgr(rows, maxval), False
    assert data[4:12] == b"ftypavif", data[:12]
    _, _, rows = png.decode(tool(["heif-convert", "{src}", "{dst}"], data, "avif", "png"))
    # heif-convert writes colour PNGs alone; the AV1 configuration box says whether the
    # stream is monochrome (the fourth bit of its third byte).
    config = data.index(b"av1C") + 4
    return as_bgr(rows, 255), bool(data[config + 2] & 0x10)


def largest_difference(a, b):
    return max(abs(x - y) for row_a, row_b in zip(a, b) for p, q in zip(row_a, row_b)
               for x, y in zip(p, q))


class WebpAvifOutTest(BatchTest):
    def source(self, grey):
        rows = support.smooth_picture(WIDTH, HEIGHT) if grey else support.random_picture(
            WIDTH, HEIGHT, 11)
        if grey:
            rows = [[(g, g, g) for (_, g, _) in row] for row in rows]
        return rows, self.write("in.ppm", support.as_ppm(rows))

    def test_lossless_by_default_and_read_back_by_the_formats_tools(self):
        # (how the output is asked for, grey picture, largest difference allowed). AVIF
        # colour is coded as red, green, blue losslessly, but Debian's libheif turns it
        # back through its luma-chroma arithmetic, which moves a channel by one at most.
        for ask, grey, tolerance in [(["-o", "out.webp"], False, 0), (["-o", "out.webp"], True, 0),
                                     (["--format", "webp", "-o", "out"], False, 0),
                                     (["-o", "out.AVIF"], True, 0),
                                     (["--format", "avif", "-o", "out"], False, 1)]:
            with self.subTest(ask=ask, grey=grey):
                rows, source = self.source(grey)
                output = self.dir / ask[-1]
                self.assert_exit(run_batch(*ask[:-1], output, source), 0)
                back, grey_file = read_back(output.read_bytes())
                self.assertLessEqual(largest_difference(back, rows), tolerance)
                if output.read_bytes()[8:12] == b"WEBP":
                    self.assertIn(b"VP8L", output.read_bytes(), "not the lossless coder")
                else:
                    self.assertEqual(grey_file, grey)

    def test_quality_makes_lossy_files(self):
        rows = support.smooth_picture(64, 48)
        source = self.write("in.ppm", support.as_ppm(rows))
        for name in ("out.webp", "out.avif"):
            with self.subTest(name):
                sizes = {}
                for quality in ("90", "20"):
                    output = self.dir / name
                    self.assert_exit(run_batch("--quality", quality, "-o", output, source), 0)
                    data = output.read_bytes()
                    sizes[quality] = len(data)
                    back, _ = read_back(data)
                    tolerance = 40 if quality == "20" else 12
                    self.assertLessEqual(largest_difference(back, rows), tolerance)
                    if name.endswith("webp"):
                        self.assertIn(b"VP8 ", data, "not the lossy coder")
                self.assertLess(sizes["20"], sizes["90"])

    def test_folder_outputs_take_the_formats_extension(self):
        _, source = self.source(False)
        for fmt in ("webp", "avif"):
            with self.subTest(fmt):
                folder = self.dir / fmt
                self.assert_exit(run_batch("--format", fmt, "-d", folder, source), 0)
                self.assertEqual([p.name for p in folder.iterdir()], [f"in.{fmt}"])


if __name__ == "__main__":
    support.main()
