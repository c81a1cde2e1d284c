#!/usr/bin/env python3
"""Damaged and hostile files of every format: truncated, sizes that disagree with the data,
huge declared sizes, broken checksums, unknown content. Each fails alone with one line
"FILE: message" whose message names the format, writes nothing (an existing output stays as
it was), and says the same on the default path and on the whole-picture path; damage is
reported before a refused step, as when the picture is read whole first.

Usage: test_hostile.py PATH/TO/greylab-batch [unittest arguments]"""

import struct
import zlib
from pathlib import Path

import support
from support import BatchTest, read_picture, run_batch
from oracle import bmp, png, pnm

ROWS = support.random_picture(13, 6, seed=77)
LIMIT = "is larger than the limit of 268435456 pixels."


def png_rgb():
    return png.encode([[(r, g, b) for (b, g, r) in row] for row in ROWS], png.RGB, 8)


def png_with_header(width, height, depth=8, colour=png.RGB):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    return (png.SIGNATURE + png.chunk(b"IHDR", header) +
            png.chunk(b"IDAT", zlib.compress(b"\0" * 64)) + png.chunk(b"IEND", b""))


def png_bad_crc():
    data = bytearray(png_rgb())
    data[29] ^= 0xFF  # the IHDR chunk's CRC
    return bytes(data)


def png_garbage_idat():
    header = struct.pack(">IIBBBBB", 13, 6, 8, png.RGB, 0, 0, 0)
    return (png.SIGNATURE + png.chunk(b"IHDR", header) + png.chunk(b"IDAT", b"\x12\x34" * 40) +
            png.chunk(b"IEND", b""))


def png_short_idat():
    header = struct.pack(">IIBBBBB", 13, 6, 8, png.RGB, 0, 0, 0)
    rows = b"".join(b"\0" + bytes(39) for _ in range(2))  # two rows of six
    return (png.SIGNATURE + png.chunk(b"IHDR", header) + png.chunk(b"IDAT", zlib.compress(rows)) +
            png.chunk(b"IEND", b""))


def jpeg():
    return support.convert(support.as_ppm(ROWS), "-quality", "90", suffix="jpg")


def jpeg_with_size(width, height):
    data = bytearray(jpeg())
    at = data.index(b"\xff\xc0")  # the baseline frame header: length, precision, height, width
    data[at + 5:at + 9] = struct.pack(">HH", height, width)
    return bytes(data)


def tiff():
    return support.convert(support.as_ppm(ROWS), "-compress", "none", suffix="tif")


def tiff_with(values):
    """The TIFF with tags of its first directory set, each {code: value}, as LONG."""
    data = bytearray(tiff())
    order = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack_from(order + "I", data, 4)
    (count,) = struct.unpack_from(order + "H", data, ifd)
    found = set()
    for i in range(count):
        entry = ifd + 2 + 12 * i
        (code,) = struct.unpack_from(order + "H", data, entry)
        if code in values:
            struct.pack_into(order + "HII", data, entry + 2, 4, 1, values[code])
            found.add(code)
    assert found == set(values), found
    return bytes(data)


def tiff_bad_directory():
    data = bytearray(tiff())
    struct.pack_into("<I" if data[:2] == b"II" else ">I", data, 4, 10**8)
    return bytes(data)


HOSTILE = {  # name → (content, the message's beginning, or the whole message)
    "signature-only.png": (png.SIGNATURE, "PNG: "),
    "truncated-header.png": (png_rgb()[:20], "PNG: file is truncated."),
    "truncated-rows.png": (png_rgb()[:70], "PNG: file is truncated."),
    "bad-crc.png": (png_bad_crc(), "PNG: "),
    "huge.png": (png_with_header(100000, 100000), f"PNG: picture of 100000 x 100000 pixels {LIMIT}"),
    "zero-width.png": (png_with_header(0, 5), "PNG: "),
    "bad-depth.png": (png_with_header(5, 5, depth=3, colour=png.GREY), "PNG: "),
    "garbage-idat.png": (png_garbage_idat(), "PNG: "),
    "short-idat.png": (png_short_idat(), "PNG: "),
    "truncated.jpg": (jpeg()[:len(jpeg()) // 2], "JPEG: file is truncated."),
    "huge.jpg": (jpeg_with_size(60000, 60000), f"JPEG: picture of 60000 x 60000 pixels {LIMIT}"),
    "garbage.jpg": (b"\xff\xd8\xff\xe0" + bytes(range(256)) * 4, "JPEG: "),
    "truncated.tif": (tiff()[:len(tiff()) // 3], "TIFF: "),
    "header-only.tif": (b"II*\0\x08\0\0\0", "TIFF: "),
    "huge.tif": (tiff_with({256: 70000, 257: 70000}), f"TIFF: picture of 70000 x 70000 pixels {LIMIT}"),
    "wide.tif": (tiff_with({256: 4000000}), "TIFF: "),
    "bad-directory.tif": (tiff_bad_directory(), "TIFF: "),
    "truncated.ppm": (support.as_ppm(ROWS)[:-5], "PNM: file is truncated."),
    "huge.ppm": (b"P6\n100000 100000\n255\n" + bytes(300), f"PNM: picture of 100000 x 100000 pixels {LIMIT}"),
    "maxval-zero.pgm": (b"P5\n2 2\n0\n" + bytes(4),
                        "PNM: not a valid PNM file: maxval 0 is outside 1 to 65535."),
    "maxval-big.pgm": (b"P5\n2 2\n70000\n" + bytes(8),
                       "PNM: not a valid PNM file: maxval 70000 is outside 1 to 65535."),
    "above-maxval.pgm": (pnm.encode([[(2000,), (3,)]], 1000),
                         "PNM: not a valid PNM file: sample 2000 is above the maxval 1000."),
    "ascii.ppm": (b"P3\n1 1\n255\n1 2 300\n",
                  "PNM: not a valid PNM file: sample 300 is above the maxval 255."),
    "ascii-cut.ppm": (b"P3\n2 1\n255\n1 2 3 4", "PNM: file is truncated."),
    "no-number.pgm": (b"P5\nwide 2\n255\n",
                      "PNM: not a valid PNM file: the header's width is not a number."),
    "digits.pgm": (b"P5\n" + b"9" * 60 + b" 2\n255\n", "PNM: the header's width is too large."),
    "truncated.dib": (bmp.encode_24(ROWS)[:-40], "Bitmap image is not valid: "),
    "huge.dib": (bmp.encode_24([[(1, 2, 3)]])[:18] + struct.pack("<ii", 70000, 70000) +
                 bmp.encode_24([[(1, 2, 3)]])[26:], "Bitmap image is not valid: "),
    "words.txt": (b"just some words",
                  "Picture: not a PNG, JPEG, TIFF, PNM, BMP, WebP, HEIF, GIF or JPEG XL file."),
    "empty.dat": (b"", "Picture: file is empty."),
}

# The default path takes a picture of any size, so a header that claims more pixels than the
# file's bytes can hold is refused there as truncated; the whole path refuses the size first.
STREAMED = {name: HOSTILE[name][1].split(":")[0] + ": file is truncated."
            for name in ("huge.png", "huge.jpg", "huge.tif", "huge.ppm")}


def wanted(path, name):
    return STREAMED[name] if path is None and name in STREAMED else HOSTILE[name][1]


def tiff_grey_strips(width, strips):
    """A little-endian 8-bit grey TIFF of deflate strips given compressed, 3 rows each."""
    data = b"".join(strips)
    offsets = [8 + sum(len(s) for s in strips[:i]) for i in range(len(strips))]
    arrays = 8 + len(data)
    ifd = arrays + 8 * len(strips)
    entries = [(256, 4, 1, width), (257, 4, 1, 3 * len(strips)), (258, 3, 1, 8), (259, 3, 1, 8),
               (262, 3, 1, 1), (273, 4, len(strips), arrays), (277, 3, 1, 1), (278, 4, 1, 3),
               (279, 4, len(strips), arrays + 4 * len(strips))]
    directory = struct.pack("<H", len(entries)) + b"".join(
        struct.pack("<HHII", *entry) for entry in entries) + b"\0\0\0\0"
    return (b"II*\0" + struct.pack("<I", ifd) + data + struct.pack(f"<{len(strips)}I", *offsets) +
            struct.pack(f"<{len(strips)}I", *map(len, strips)) + directory)


class StaleMemoryTest(BatchTest):
    """A strip or tile that a codec stops short of (a deflate block whose data runs on past
    the block's end, taken whole with its tail unwritten) gives the same picture on every
    run, whatever fresh memory holds (MALLOC_PERTURB_ fills it), on both paths."""

    def test_a_block_cut_short_gives_the_same_picture_on_every_run(self):
        found = Path(__file__).resolve().parents[1] / "unit" / "formats" / "data"
        width = 13
        first = bytes(range(40, 40 + 3 * width))
        runs_on = zlib.compress(bytes((7 * i + 1) % 256 for i in range(3 * width + 64)), 0)
        inputs = {name: (found / name).read_bytes()
                  for name in ("deflate-16bit-grey-a.tif", "deflate-16bit-grey-b.tif")}
        inputs["runs-on.tif"] = tiff_grey_strips(width, [zlib.compress(first), runs_on])
        paths = {name: self.write(f"in/{name}", data) for name, data in inputs.items()}
        results = {}
        for path in (None, "whole"):
            for fill in ("0", "17", "170"):
                out = self.dir / f"out-{path}-{fill}"
                result = run_batch("--format", "ppm", "-d", out, *paths.values(), path=path,
                                   environment={"MALLOC_PERTURB_": fill})
                self.assert_exit(result, 0)
                for name in inputs:
                    picture = (out / Path(name).with_suffix(".ppm")).read_bytes()
                    results.setdefault(name, {})[(path or "default", fill)] = picture
        for name, pictures in results.items():
            with self.subTest(file=name):
                self.assertEqual(len(set(pictures.values())), 1, list(pictures))
        # What was written is the first strip; the strip that runs on is left black.
        _, rows = read_picture(results["runs-on.tif"][("default", "0")])
        self.assertEqual(rows[:3], [[(v, v, v) for v in first[y * width:(y + 1) * width]]
                                    for y in range(3)])
        self.assertEqual(rows[3:], [[(0, 0, 0)] * width] * 3)


class HostileFilesTest(BatchTest):
    def run_all(self, path, steps=("grey",)):
        inputs = [self.write(f"in/{name}", data) for name, (data, _) in HOSTILE.items()]
        good = self.write("in/good.png", png_rgb())
        out = self.dir / f"out-{path}-{len(steps)}"
        out.mkdir()
        # An output of each name already there must stay as it was.
        for name in HOSTILE:
            (out / name).write_bytes(b"previous")
        result = run_batch("--steps", ",".join(steps), "-d", out, good, *inputs, path=path)
        self.assert_exit(result, 1)
        lines = result.stderr.decode().splitlines()
        by_name = {}
        for line in lines:
            source, _, message = line.partition(": ")
            by_name[source.rsplit("/", 1)[-1]] = message
        refused = "grey" not in steps
        self.assertEqual(len(lines), len(HOSTILE) + refused, lines)
        for name in HOSTILE:
            self.assertEqual((out / name).read_bytes(), b"previous", name)
        # The good file beside them is written, or refused like any picture.
        self.assertEqual((out / "good.png").exists(), not refused)
        if refused:
            self.assertEqual(by_name["good.png"], "The image needs to be converted to grey tone!")
        return by_name

    def test_each_fails_alone_with_its_format_named(self):
        messages = {}
        for path in (None, "whole"):
            messages[path] = self.run_all(path)
            for name in HOSTILE:
                with self.subTest(path=path or "default", file=name):
                    message = messages[path][name]
                    self.assertTrue(message.startswith(wanted(path, name)), message)
                    self.assertTrue(message.endswith(".") or message.endswith("!"), message)
        for name in STREAMED:
            del messages[None][name], messages["whole"][name]
        self.assertEqual(messages[None], messages["whole"])

    def test_damage_is_reported_before_a_refused_step(self):
        for path in (None, "whole"):
            with self.subTest(path=path or "default"):
                messages = self.run_all(path, steps=("threshold=9",))
                for name in HOSTILE:
                    self.assertTrue(messages[name].startswith(wanted(path, name)),
                                    (name, messages[name]))


if __name__ == "__main__":
    support.main()
