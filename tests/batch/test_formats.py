#!/usr/bin/env python3
"""Pictures in every format greylab-batch reads and writes: each PNG colour type and depth,
JPEG (baseline, progressive, grey, EXIF orientations), TIFF (compressions, strips, tiles,
grey, 16 bits, alpha), the orientations of TIFF, PNG and WebP, and PNM in, each format out. Every picture is compared with pixels
worked out here from the format's definition (the oracle), from the JPEG library's own
decoder (djpeg) for JPEG input, or read back by an outside decoder for JPEG and TIFF output.
Inputs run through the default path and the whole-picture path alike.

Usage: test_formats.py PATH/TO/greylab-batch [unittest arguments]"""

import io
import random
import struct
import subprocess
from pathlib import Path

import support
from support import BatchTest, read_picture, run_batch
from oracle import bmp, png, pnm
from oracle.rules import run_steps
from oracle.samples import bgr, expand_bits, grey_pixel, over_white, scale

WIDTH, HEIGHT = 13, 5
PATHS = (None, "whole")  # the default (streaming where it can) and the whole-picture path


def values(seed, count, top):
    rng = random.Random(seed)
    return [rng.randrange(top + 1) for _ in range(count)]


def grid(samples, width=WIDTH):
    return [samples[y * width:(y + 1) * width] for y in range(len(samples) // width)]


# --- PNG cases: (name, file bytes, expected rows of (blue, green, red)) --------------------

def png_grey(depth, interlace=False, height=HEIGHT):
    top = (1 << depth) - 1
    rows = grid(values(depth, WIDTH * height, top))
    expected = [[grey_pixel(expand_bits(v, depth) if depth < 8 else scale(v, top)) for v in row]
                for row in rows]
    data = png.encode([[(v,) for v in row] for row in rows], png.GREY, depth, interlace=interlace)
    return f"grey{depth}{'-interlaced' if interlace else ''}", data, expected


def png_grey_trns(depth):
    top = (1 << depth) - 1
    rows = grid(values(depth + 100, WIDTH * HEIGHT, top))
    key = rows[0][0]
    expected = [[grey_pixel(255 if v == key else
                            (expand_bits(v, depth) if depth < 8 else scale(v, top)))
                 for v in row] for row in rows]
    data = png.encode([[(v,) for v in row] for row in rows], png.GREY, depth,
                      trns=struct.pack(">H", key))
    return f"grey{depth}-trns", data, expected


def png_rgb(depth, trns=False, interlace=False, height=HEIGHT):
    top = (1 << depth) - 1
    rows = grid([tuple(values(depth * 1000 + i, 3, top)) for i in range(WIDTH * height)])
    if trns:
        rows[1][1] = rows[0][0]  # two transparent pixels
    key = rows[0][0]
    expected = [[(255, 255, 255) if trns and p == key else bgr(*(scale(s, top) for s in p))
                 for p in row] for row in rows]
    data = png.encode(rows, png.RGB, depth, interlace=interlace,
                      trns=struct.pack(">HHH", *key) if trns else None)
    return f"rgb{depth}{'-trns' if trns else ''}{'-interlaced' if interlace else ''}", data, expected


def png_palette(depth, trns=False):
    entries = 1 << depth
    palette = [tuple(values(entries * 7 + i, 3, 255)) for i in range(entries)]
    alphas = values(entries + 5, max(entries // 2, 1), 255) if trns else []
    rows = grid(values(depth + 50, WIDTH * HEIGHT, entries - 1))

    def colour(index):
        red, green, blue = palette[index]
        alpha = alphas[index] if index < len(alphas) else 255
        return bgr(*(over_white(c, alpha, 255) for c in (red, green, blue)))

    expected = [[colour(i) for i in row] for row in rows]
    data = png.encode([[(i,) for i in row] for row in rows], png.PALETTE, depth, palette=palette,
                      trns=bytes(alphas) if trns else None)
    return f"palette{depth}{'-trns' if trns else ''}", data, expected


def png_alpha(colour, depth):
    top = (1 << depth) - 1
    channels = 4 if colour else 2
    pixels = [tuple(values(depth * 31 + i + channels, channels, top))
              for i in range(WIDTH * HEIGHT)]
    pixels[0] = pixels[0][:-1] + (0,)  # fully transparent
    pixels[1] = pixels[1][:-1] + (top,)  # opaque
    rows = grid(pixels)
    if colour:
        expected = [[bgr(*(over_white(c, p[3], top) for c in p[:3])) for p in row] for row in rows]
    else:
        expected = [[grey_pixel(over_white(p[0], p[1], top)) for p in row] for row in rows]
    kind = png.RGBA if colour else png.GREY_ALPHA
    return f"{'rgba' if colour else 'grey-alpha'}{depth}", png.encode(rows, kind, depth), expected


PNG_CASES = [
    *(png_grey(depth) for depth in (1, 2, 4, 8, 16)),
    *(png_grey_trns(depth) for depth in (2, 8, 16)),
    png_rgb(8), png_rgb(16), png_rgb(8, trns=True), png_rgb(16, trns=True),
    *(png_palette(depth) for depth in (1, 2, 4, 8)),
    png_palette(4, trns=True), png_palette(8, trns=True),
    png_alpha(False, 8), png_alpha(False, 16), png_alpha(True, 8), png_alpha(True, 16),
    png_grey(2, interlace=True, height=9), png_rgb(8, interlace=True, height=9),
]


# --- JPEG, TIFF and PNM cases ------------------------------------------------------------

def exif_orientation(orientation):
    """An APP1 segment holding only the EXIF orientation tag, little-endian."""
    tiff = b"II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1,
                                                             orientation, 0) + b"\0" * 4
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def oriented(rows, orientation):
    """The upright picture of stored `rows` for an EXIF orientation: where stored row r,
    column c is seen (the standard's table of where row 0 and column 0 go)."""
    height, width = len(rows), len(rows[0])
    swapped = orientation >= 5
    out_w, out_h = (height, width) if swapped else (width, height)
    out = [[None] * out_w for _ in range(out_h)]
    for r in range(height):
        for c in range(width):
            x, y = {1: (c, r), 2: (width - 1 - c, r), 3: (width - 1 - c, height - 1 - r),
                    4: (c, height - 1 - r), 5: (r, c), 6: (height - 1 - r, c),
                    7: (height - 1 - r, width - 1 - c), 8: (r, width - 1 - c)}[orientation]
            out[y][x] = rows[r][c]
    return out


def djpeg_rows(data):
    return support.pnm_as_bgr(*pnm.decode(support.to_pnm(data, "djpeg")))


def jpeg_cases():
    picture = support.smooth_picture(21, 10)
    ppm = support.as_ppm(picture)
    baseline = support.convert(ppm, "-quality", "90", suffix="jpg")
    progressive = support.convert(ppm, "-quality", "90", "-interlace", "JPEG", suffix="jpg")
    grey = support.convert(ppm, "-colorspace", "Gray", "-quality", "90", suffix="jpg")
    cases = [("baseline", baseline, djpeg_rows(baseline)),
             ("progressive", progressive, djpeg_rows(progressive)),
             ("grey", grey, djpeg_rows(grey))]
    for orientation in range(1, 9):
        tagged = baseline[:2] + exif_orientation(orientation) + baseline[2:]
        cases.append((f"exif{orientation}", tagged, oriented(djpeg_rows(baseline), orientation)))
    return cases


def tiff_cases():
    picture = support.random_picture(WIDTH, 7, seed=40)
    ppm = support.as_ppm(picture)
    greys = grid(values(41, WIDTH * 7, 255))
    pgm = pnm.encode([[(v,) for v in row] for row in greys])
    rgba = [[tuple(values(i * 3 + j, 4, 255)) for j in range(WIDTH)] for i in range(7)]
    rgba_png = png.encode(rgba, png.RGBA, 8)
    flattened = [[bgr(*(over_white(c, p[3], 255) for c in p[:3])) for p in row] for row in rgba]
    options = {
        "none": ["-compress", "none"],
        "lzw": ["-compress", "lzw"],
        "deflate": ["-compress", "zip"],
        "packbits": ["-compress", "rle"],
        "strips-of-2": ["-compress", "zip", "-define", "tiff:rows-per-strip=2"],
        "tiles-16": ["-compress", "zip", "-define", "tiff:tile-geometry=16x16"],
        "16-bit": ["-depth", "16", "-compress", "zip"],
    }
    cases = [(name, support.convert(ppm, *opts, suffix="tif"), picture)
             for name, opts in options.items()]
    cases.append(("grey", support.convert(pgm, "-compress", "lzw", suffix="tif"),
                  [[grey_pixel(v) for v in row] for row in greys]))
    cases.append(("rgba", support.convert(rgba_png, "-define", "tiff:alpha=unassociated",
                                          suffix="tif"), flattened))
    return cases


# ImageMagick's names for the EXIF orientations 1 to 8.
ORIENTATION_NAMES = ("TopLeft", "TopRight", "BottomRight", "BottomLeft", "LeftTop", "RightTop",
                     "RightBottom", "LeftBottom")


def oriented_cases(kind):
    """One picture stored in each of the eight orientations and the upright picture it
    must give: TIFF in strips and in tiles (ImageMagick's -orient sets the Orientation
    tag), a PNG with an eXIf chunk and a lossless WebP with an EXIF chunk (Pillow)."""
    rows = support.random_picture(WIDTH, 7, seed=60)
    cases = []
    for orientation in range(1, 9):
        upright = oriented(rows, orientation)
        if kind == "tif":
            ppm = support.as_ppm(rows)
            orient = ["-orient", ORIENTATION_NAMES[orientation - 1]]
            cases.append((f"strips{orientation}", support.convert(
                ppm, "-compress", "zip", "-define", "tiff:rows-per-strip=2", *orient,
                suffix="tif"), upright))
            cases.append((f"tiles{orientation}", support.convert(
                ppm, "-compress", "zip", "-define", "tiff:tile-geometry=16x16", *orient,
                suffix="tif"), upright))
            continue
        from PIL import Image
        picture = Image.frombytes("RGB", (WIDTH, 7), bytes(
            v for row in rows for (b, g, r) in row for v in (r, g, b)))
        exif = Image.Exif()
        exif[0x0112] = orientation
        out = io.BytesIO()
        if kind == "png":
            picture.save(out, "PNG", exif=exif.tobytes())
        else:
            picture.save(out, "WEBP", lossless=True, exact=True, exif=exif.tobytes())
        cases.append((f"exif{orientation}", out.getvalue(), upright))
    return cases


def pnm_cases():
    cases = []
    for maxval in (255, 65535, 1000):
        colour = grid([tuple(values(maxval + i, 3, maxval)) for i in range(WIDTH * HEIGHT)])
        grey = grid(values(maxval, WIDTH * HEIGHT, maxval))
        cases.append((f"p6-{maxval}", pnm.encode(colour, maxval, comment=b"made by the tests"),
                      [[bgr(*(scale(s, maxval) for s in p)) for p in row] for row in colour]))
        cases.append((f"p5-{maxval}", pnm.encode([[(v,) for v in row] for row in grey], maxval),
                      [[grey_pixel(scale(v, maxval)) for v in row] for row in grey]))
    return cases


class FormatsInTest(BatchTest):
    STEPS = ["grey", "filter=3", "threshold=7"]

    def check_cases(self, cases, extension, exact=True):
        """Every case decoded to a pixmap as it is, and through a chain of steps, on both
        paths. All files of a table go through one run."""
        names = {}
        for name, data, _ in cases:
            names[name] = self.write(f"in/{name}.{extension}", data)
        for path in PATHS:
            for steps in ([], self.STEPS):
                with self.subTest(path=path or "default", steps=",".join(steps)):
                    out = self.dir / f"out-{path}-{len(steps)}"
                    args = ["--steps", ",".join(steps)] if steps else []
                    result = run_batch(*args, "--format", "ppm", "-d", out, *names.values(),
                                       path=path)
                    self.assert_exit(result, 0)
                    self.assertEqual(result.stderr, b"")
                    for name, _, expected in cases:
                        kind, rows = read_picture((out / f"{name}.ppm").read_bytes())
                        want = run_steps(expected, steps) if steps else expected
                        self.assertEqual(rows, want, f"{name} ({kind})")

    def test_png_colour_types_and_depths(self):
        self.check_cases(PNG_CASES, "png")

    def test_jpeg_baseline_progressive_grey_and_orientations(self):
        self.check_cases(jpeg_cases(), "jpg")

    def test_tiff_compressions_layouts_and_kinds(self):
        self.check_cases(tiff_cases(), "tif")

    def test_orientations_of_tiff_png_and_webp(self):
        for kind in ("tif", "png", "webp"):
            with self.subTest(kind=kind):
                self.check_cases(oriented_cases(kind), kind)

    def test_pnm_maxvals(self):
        self.check_cases(pnm_cases(), "pnm")

    def test_content_decides_not_the_name(self):
        rows = support.random_picture(6, 4, seed=3)
        inputs = {"png.dat": png.encode([[(r, g, b) for (b, g, r) in row] for row in rows],
                                        png.RGB, 8),
                  "bmp.txt": bmp.encode_24(rows),
                  "pnm.png": support.as_ppm(rows)}
        for name, data in inputs.items():
            with self.subTest(input=name):
                output = self.dir / f"{name}.out.ppm"
                self.assert_exit(run_batch("-o", output, self.write(name, data)), 0)
                self.assertEqual(read_picture(output.read_bytes())[1], rows)

    def test_a_name_ending_in_bmp_is_read_as_bmp_only(self):
        rows = support.random_picture(6, 4, seed=3)
        source = self.write("photo.BMP", support.as_ppm(rows))
        result = run_batch("-o", self.dir / "out.png", source)
        self.assert_exit(result, 1)
        self.assertEqual(result.stderr.decode(), f"{source}: Bitmap image is not valid.\n")


class FormatsOutTest(BatchTest):
    # (extension or --format, kind written for a colour result, kind for a grey one)
    LOSSLESS = [("bmp", "bmp24", "bmp24"), ("png", "png-rgb", "png-grey"),
                ("ppm", "ppm", "pgm"), ("pgm", "ppm", "pgm"), ("pnm", "ppm", "pgm"),
                ("tif", "tiff-rgb", "tiff-grey"), ("tiff", "tiff-rgb", "tiff-grey")]

    def test_each_format_out_colour_and_grey(self):
        rows = support.random_picture(11, 6, seed=21)
        source = self.write("in.bmp", bmp.encode_24(rows))
        for extension, colour_kind, grey_kind in self.LOSSLESS:
            for steps, kind in (([], colour_kind), (["grey", "filter=0"], grey_kind)):
                for path in PATHS:
                    with self.subTest(out=extension, steps=steps, path=path or "default"):
                        output = self.dir / f"out.{extension}"
                        args = ["--steps", ",".join(steps)] if steps else []
                        self.assert_exit(run_batch(*args, "-o", output, source, path=path), 0)
                        got_kind, got = read_picture(output.read_bytes())
                        self.assertEqual(got_kind, kind)
                        self.assertEqual(got, run_steps(rows, steps) if steps else rows)

    def test_tiff_is_deflated(self):
        source = self.write("in.bmp", bmp.encode_24(support.random_picture(8, 8, seed=2)))
        output = self.dir / "out.tif"
        self.assert_exit(run_batch("-o", output, source), 0)
        compression = subprocess.run([support.CONVERT.replace("convert", "identify"), "-format",
                                      "%C", str(output)], capture_output=True, check=True,
                                     timeout=60).stdout
        self.assertEqual(compression, b"Zip")

    def test_jpeg_within_the_quality_tolerance(self):
        colour = support.smooth_picture(48, 32)
        source = self.write("in.bmp", bmp.encode_24(colour))
        cases = [  # (steps, --quality, kind, largest difference allowed, mean allowed)
            ([], None, "jpeg-rgb", 12, 2.0),
            ([], "100", "jpeg-rgb", 6, 1.0),
            ([], "30", "jpeg-rgb", 40, 6.0),
            (["grey"], None, "jpeg-grey", 4, 1.0),
        ]
        sizes = {}
        for steps, quality, kind, largest, mean in cases:
            for path in PATHS:
                with self.subTest(steps=steps, quality=quality, path=path or "default"):
                    output = self.dir / "out.jpg"
                    args = (["--steps", ",".join(steps)] if steps else []) + (
                        ["--quality", quality] if quality else [])
                    self.assert_exit(run_batch(*args, "-o", output, source, path=path), 0)
                    data = output.read_bytes()
                    sizes[len(steps), quality] = len(data)
                    got_kind, got = read_picture(data)
                    self.assertEqual(got_kind, kind)
                    want = run_steps(colour, steps) if steps else colour
                    differences = [abs(a - b) for gr, wr in zip(got, want)
                                   for gp, wp in zip(gr, wr) for a, b in zip(gp, wp)]
                    self.assertLessEqual(max(differences), largest)
                    self.assertLessEqual(sum(differences) / len(differences), mean)
        self.assertLess(sizes[0, "30"], sizes[0, None])
        self.assertLess(sizes[0, None], sizes[0, "100"])

    def test_other_bmp_depths_written_as_other_formats(self):
        indices = [[0, 50, 100], [150, 200, 250]]
        source = self.write("grey8.bmp", bmp.encode_8(indices))
        output = self.dir / "out.png"
        self.assert_exit(run_batch("-o", output, source), 0)
        self.assertEqual(read_picture(output.read_bytes()),
                         ("png-grey", [[grey_pixel(v) for v in row] for row in indices]))


class OutputNamesTest(BatchTest):
    def kinds_in(self, folder):
        return {p.name: read_picture(p.read_bytes())[0] for p in sorted(folder.iterdir())}

    def test_output_file_by_extension_or_format(self):
        rows = support.random_picture(5, 3, seed=8)
        source = self.write("in.png", png.encode([[(r, g, b) for (b, g, r) in row]
                                                  for row in rows], png.RGB, 8))
        cases = [(["-o", "a.PNG"], "a.PNG", "png-rgb"),
                 (["-o", "b.Jpeg"], "b.Jpeg", "jpeg-rgb"),
                 (["-o", "c.tiff"], "c.tiff", "tiff-rgb"),
                 (["-o", "d"], "d", "bmp24"),  # no extension: BMP as ever
                 (["-o", "e.gif"], "e.gif", "bmp24"),  # unknown extension: BMP
                 (["-o", "f.bmp", "--format", "pnm"], "f.bmp", "ppm"),  # --format wins
                 (["-o", "g", "--format=jpg"], "g", "jpeg-rgb")]
        for args, name, kind in cases:
            with self.subTest(args=args):
                self.assert_exit(run_batch(*args, source, cwd=self.dir), 0)
                self.assertEqual(read_picture((self.dir / name).read_bytes())[0], kind)

    def test_folder_keeps_each_inputs_format_and_name(self):
        rows = support.random_picture(5, 3, seed=9)
        inputs = [self.write("in/a.bmp", bmp.encode_24(rows)),
                  self.write("in/b.png", png.encode([[(1, 2, 3)] * 4] * 2, png.RGB, 8)),
                  self.write("in/c.dat", support.as_ppm(rows)),
                  self.write("in/d.jpg", support.convert(support.as_ppm(rows), suffix="jpg"))]
        self.assert_exit(run_batch("-d", self.dir / "kept", *inputs), 0)
        self.assertEqual(self.kinds_in(self.dir / "kept"),
                         {"a.bmp": "bmp24", "b.png": "png-rgb", "c.dat": "ppm",
                          "d.jpg": "jpeg-rgb"})
        self.assert_exit(run_batch("-s", "grey", "--format", "png", "-d", self.dir / "as-png",
                                   *inputs), 0)
        self.assertEqual(self.kinds_in(self.dir / "as-png"),
                         {"a.png": "png-grey", "b.png": "png-grey", "c.png": "png-grey",
                          "d.png": "png-grey"})

    def test_names_that_collide_once_the_extension_is_replaced(self):
        a = self.write("a.png", png.encode([[(1, 2, 3)]], png.RGB, 8))
        b = self.write("a.tif", b"not even read")
        result = run_batch("--format", "bmp", "-d", self.dir / "out", a, b)
        self.assert_exit(result, 2)
        self.assertIn("would both be written", result.stderr.decode())


if __name__ == "__main__":
    support.main()
