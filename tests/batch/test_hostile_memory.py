#!/usr/bin/env python3
"""Small files that declare far more than they hold: text chunks of a gigabyte, pictures of
16384 x 16384 pixels with a few bytes of data (every format read, WebP, HEIF, GIF and
JPEG XL included), strips and segments reaching past the end,
arrays of a quarter of a billion entries; and files greylab does not read (a GIF of a wide
LZW code size, an AVIF sequence) or that would take more than the memory limit (a valid
AVIF grid of 16384 x 16384 pixels in some 40 KB). Each is at most 64 KiB. greylab-batch
must refuse each alone with one line naming its format, before it allocates what the file
declares: the process's peak resident set stays under 64 MB, file by file on either path
and for all of them in one run with two jobs.

The formats read whole (JPEG XL, HEIF, WebP, GIF) are held to the memory limit
(--memory-limit) by an estimate from their headers: a small valid file above the limit is
refused before decoding, and a small file of each within it peaks within the bound the
README states, 64 MB with the file, its picture's 3 bytes a pixel and the estimate.

The peak is the child's own maximum resident set (os.wait4), which counts what this Python
process held when it forked the child: an upper bound, some 17 MB above the program's own.
Skipped under the sanitizers (GREYLAB_SANITIZED=1), which add memory of their own.

Usage: test_hostile_memory.py PATH/TO/greylab-batch [unittest arguments]"""

import base64
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

import support
from support import BatchTest
from oracle import png

LIMIT_BYTES = 64 * 1000 * 1000
SIDE = 16384

# libpng's public crash reproducer: a 1 x 1 picture whose zTXt chunk declares 2^30 bytes.
ISSUE_PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABAQMAAAAl21bKP////3pUWHRreXvxAAAAA"
                             "ElFTkSuQmCC")


def lying_chunk(kind, length, payload=b"ky{"):
    """A chunk that declares `length` bytes and holds a few."""
    return struct.pack(">I", length) + kind + payload + b"\0\0\0\0"


def png_file(width, height, depth, colour, chunks, interlace=0):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return png.SIGNATURE + png.chunk(b"IHDR", header) + chunks + png.chunk(b"IEND", b"")


def png_cases():
    zero_rows = zlib.compress(bytes(40 * 1024 * 1024), 9)  # 40 MiB of rows in ~40 KiB
    return {
        "issue.png": ISSUE_PNG,
        "long-iccp.png": png_file(1, 1, 8, png.GREY, lying_chunk(b"iCCP", 0x7FFFFFFF)),
        "long-text.png": png_file(2, 2, 8, png.RGB, lying_chunk(b"tEXt", 0x7FFFFFF0) +
                                  png.chunk(b"IDAT", zlib.compress(bytes(14)))),
        "long-private.png": png_file(1, 1, 8, png.GREY, lying_chunk(b"prVt", 0x40000000)),
        "long-exif.png": png_file(1, 1, 8, png.GREY, lying_chunk(b"eXIf", 0x7FFFFFF0, b"MM\0*")),
        "side-16384.png": png_file(SIDE, SIDE, 8, png.GREY, png.chunk(b"IDAT", zero_rows)),
        "side-16384-adam7.png": png_file(SIDE, SIDE, 16, png.RGBA,
                                         png.chunk(b"IDAT", zero_rows), interlace=1),
    }


def jpeg_base(*options):
    ppm = support.as_ppm(support.smooth_picture(48, 32))
    return subprocess.run(["cjpeg", *options], input=ppm, stdout=subprocess.PIPE, check=True,
                          timeout=60).stdout


def with_frame(data, width, height):
    for marker in (b"\xff\xc0", b"\xff\xc2"):
        at = data.find(marker)
        if at >= 0:
            return data[:at + 5] + struct.pack(">HH", height, width) + data[at + 9:]
    raise AssertionError("no frame header")


def jpeg_cases():
    baseline = jpeg_base("-quality", "90")
    progressive = jpeg_base("-progressive", "-grayscale")
    app1 = b"\xff\xe1" + struct.pack(">H", 0xFFF0) + b"Exif\0\0" + bytes(64)
    return {
        "side-16384.jpg": with_frame(baseline, SIDE, SIDE),
        "side-16384-progressive.jpg": with_frame(progressive, SIDE, SIDE),
        "long-app1.jpg": baseline[:2] + app1,
        "many-app1.jpg": baseline[:2] + (b"\xff\xe1\x00\x10" + bytes(14)) * 2000 + app1,
    }


def tiff_file(entries, data=b""):
    """A little-endian TIFF: the data at offset 8, then the directory of (tag, type, values);
    values of more than four bytes after it."""
    directory = 8 + len(data)
    extra_at = directory + 2 + 12 * len(entries) + 4
    table, extra = b"", b""
    for tag, kind, values in sorted(entries):
        packed = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in values)
        if len(packed) <= 4:
            table += struct.pack("<HHI", tag, kind, len(values)) + packed.ljust(4, b"\0")
        else:
            table += struct.pack("<HHII", tag, kind, len(values), extra_at + len(extra))
            extra += packed
    return (b"II*\0" + struct.pack("<I", directory) + data + struct.pack("<H", len(entries)) +
            table + b"\0\0\0\0" + extra)


def tiff_picture(width, height, compression, data, rows_per_strip=None, tile=None,
                 samples=3, strip_count=None):
    photometric = 2 if samples == 3 else 1
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [8] * samples),
               (259, 3, [compression]), (262, 3, [photometric]), (277, 3, [samples])]
    if tile:
        entries += [(322, 4, [tile]), (323, 4, [tile]), (324, 4, [8]), (325, 4, [len(data)])]
    else:
        entries += [(273, 4, [8] * (strip_count or 1)), (278, 4, [rows_per_strip or height]),
                    (279, 4, [len(data)] * (strip_count or 1))]
    return tiff_file(entries, data)


def tiff_cases():
    garbage = bytes((i * 131 + 7) % 256 for i in range(30000))
    # A quarter of a billion strips, one row each: the offsets' and counts' arrays would
    # take 1 GiB each, and are said to lie far past the end of the file.
    huge_arrays = tiff_file([(256, 4, [1]), (257, 4, [1 << 28]), (258, 3, [8]), (259, 3, [1]),
                             (262, 3, [1]), (277, 3, [1]), (278, 4, [1]), (273, 4, [0] * 2),
                             (279, 4, [0] * 2)])
    huge_arrays = bytearray(huge_arrays)
    # Let both arrays claim 2^28 entries, at an offset far beyond the file.
    directory = struct.unpack_from("<I", huge_arrays, 4)[0]
    count = struct.unpack_from("<H", huge_arrays, directory)[0]
    for i in range(count):
        at = directory + 2 + 12 * i
        tag = struct.unpack_from("<H", huge_arrays, at)[0]
        if tag in (273, 279):
            struct.pack_into("<II", huge_arrays, at + 4, 1 << 28, 0x7FFF0000)
    return {
        "side-16384.tif": tiff_picture(SIDE, SIDE, 1, garbage[:100]),
        "side-16384-lzw.tif": tiff_picture(SIDE, SIDE, 5, garbage),
        "side-16384-deflate-tiles.tif": tiff_picture(SIDE, SIDE, 8, garbage, tile=4096),
        "side-16384-zstd-tiles.tif": tiff_picture(SIDE, SIDE, 50000, garbage, tile=4096),
        "quarter-billion-strips.tif": bytes(huge_arrays),
    }


def pnm_cases():
    return {
        "side-16384.ppm": b"P6\n16384 16384\n255\n" + bytes(100),
        "side-16384.pgm": b"P2\n16384 16384\n65535\n" + b"1 " * 100,
        "side-16384.pbm": b"P1\n16384 16384\n" + b"01" * 100,
        "side-16384-raw.pbm": b"P4\n16384 16384\n" + bytes(100),
        "side-16384.pam": (b"P7\nWIDTH 16384\nHEIGHT 16384\nDEPTH 4\nMAXVAL 65535\n"
                           b"TUPLTYPE RGB_ALPHA\nENDHDR\n" + bytes(100)),
        "one-long-row.pgm": b"P5\n268435456 1\n255\n" + bytes(100),
    }


GARBAGE = bytes((i * 131 + 7) % 256 for i in range(30000))


def riff_webp(chunks, claimed=None):
    body = b"WEBP" + chunks
    return b"RIFF" + struct.pack("<I", claimed or len(body)) + body


def riff_chunk(kind, payload, claimed=None):
    padding = b"\0" if len(payload) % 2 else b""
    return kind + struct.pack("<I", claimed or len(payload)) + payload + padding


def vp8l_header(width, height):
    """A lossless bitstream's signature and sizes (14 bits each, less one), alpha hinted."""
    return b"\x2f" + struct.pack("<I", (width - 1) | (height - 1) << 14 | 1 << 28)


def vp8_key_frame(width, height, data):
    """A lossy key frame's tag (shown, first partition of len(data) bytes), start code and
    sizes."""
    tag = 1 << 4 | len(data) << 5
    return (struct.pack("<I", tag)[:3] + b"\x9d\x01\x2a" + struct.pack("<HH", width, height) +
            data)


def webp_cases():
    return {
        "side-16384-lossless.webp": riff_webp(riff_chunk(b"VP8L", vp8l_header(SIDE, SIDE) +
                                                         GARBAGE)),
        "side-16383-lossy.webp": riff_webp(riff_chunk(b"VP8 ", vp8_key_frame(16383, 16383,
                                                                              GARBAGE))),
        "long-chunk.webp": riff_webp(riff_chunk(b"VP8L", vp8l_header(64, 64) + bytes(20),
                                                claimed=0x7FFFFFF0)),
        "long-riff.webp": riff_webp(riff_chunk(b"VP8L", vp8l_header(64, 64) + bytes(20)),
                                    claimed=0x7FFFFFF0),
    }


def heif_claiming(suffix):
    """A small picture from heif-enc whose every image size property (the grid's and its
    tiles') is changed to claim 16384 x 16384 pixels."""
    source = png.encode(support.random_picture(13, 7, 5), png.RGB, 8)
    with tempfile.TemporaryDirectory() as folder:
        src, out = Path(folder) / "in.png", Path(folder) / f"out.{suffix}"
        src.write_bytes(source)
        subprocess.run(["heif-enc", *(["-A"] if suffix == "avif" else []), "-q", "50", str(src),
                        "-o", str(out)], check=True, stdout=subprocess.DEVNULL, timeout=60)
        data = bytearray(out.read_bytes())
    for match in re.finditer(b"ispe", bytes(data)):
        struct.pack_into(">II", data, match.start() + 8, SIDE, SIDE)
    return bytes(data)


def heif_encoded(rows, *options):
    """heif-enc's file of an RGB picture given as (width, height, colour) of one colour."""
    width, height, colour = rows
    raw = b"".join(b"\0" + bytes(colour) * width for _ in range(height))
    source = png.SIGNATURE + png.chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8,
                                                             png.RGB, 0, 0, 0)) + \
        png.chunk(b"IDAT", zlib.compress(raw, 9)) + png.chunk(b"IEND", b"")
    suffix = "avif" if "-A" in options else "heic"
    with tempfile.TemporaryDirectory() as folder:
        src, out = Path(folder) / "in.png", Path(folder) / f"out.{suffix}"
        src.write_bytes(source)
        subprocess.run(["heif-enc", *options, str(src), "-o", str(out)], check=True,
                       stdout=subprocess.DEVNULL, timeout=120)
        return out.read_bytes()


def iso_box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def full_box(kind, version, flags, payload):
    return iso_box(kind, struct.pack(">I", version << 24 | flags) + payload)


def iso_children(data):
    at = 0
    while at + 8 <= len(data):
        size, kind = struct.unpack_from(">I4s", data, at)
        yield kind, data[at + 8:at + size]
        at += size


def avif_tile(avif):
    """(av1C and pixi boxes, width, height, coded data) of heif-enc's one-picture AVIF, whose
    iloc has 4-byte offsets, lengths and base offset."""
    meta = dict(iso_children(dict(iso_children(avif))[b"meta"][4:]))
    ipco = dict(iso_children(dict(iso_children(meta[b"iprp"]))[b"ipco"]))
    properties = iso_box(b"av1C", ipco[b"av1C"]) + iso_box(b"pixi", ipco[b"pixi"])
    width, height = struct.unpack_from(">II", ipco[b"ispe"], 4)
    iloc = meta[b"iloc"]  # version and flags, sizes, one item, its data reference
    assert iloc[4:8] == b"\x44\x40\x00\x01", iloc[:8]
    (base,), (offset, length) = struct.unpack_from(">I", iloc, 12), struct.unpack_from(">II", iloc, 18)
    return properties, width, height, avif[base + offset:base + offset + length]


def avif_grid(tile, columns, rows):
    """A grid of columns x rows copies of a one-picture AVIF, every tile pointing at its one
    coded picture: a large picture in a few kilobytes."""
    properties, width, height, coded = avif_tile(tile)
    count = columns * rows
    tiles = range(2, count + 2)
    grid = struct.pack(">BBBBII", 0, 1, rows - 1, columns - 1, width * columns, height * rows)
    infe = full_box(b"infe", 2, 0, struct.pack(">HH4s", 1, 0, b"grid") + b"\0") + b"".join(
        full_box(b"infe", 2, 1, struct.pack(">HH4s", i, 0, b"av01") + b"\0") for i in tiles)
    ipco = iso_box(b"ipco", full_box(b"ispe", 0, 0, struct.pack(">II", width * columns,
                                                                  height * rows)) +
                   full_box(b"ispe", 0, 0, struct.pack(">II", width, height)) + properties)
    ipma = full_box(b"ipma", 0, 0, struct.pack(">IHBB", 1 + count, 1, 1, 1) + b"".join(
        struct.pack(">HBBBB", i, 3, 2, 0x83, 4) for i in tiles))

    def meta(grid_at):
        iloc = full_box(b"iloc", 0, 0, struct.pack(">BBH", 0x44, 0, 1 + count) +
                        struct.pack(">HHHII", 1, 0, 1, grid_at, len(grid)) + b"".join(
                            struct.pack(">HHHII", i, 0, 1, grid_at + len(grid), len(coded))
                            for i in tiles))
        return full_box(b"meta", 0, 0, full_box(b"hdlr", 0, 0, bytes(4) + b"pict" + bytes(13)) +
                        full_box(b"pitm", 0, 0, struct.pack(">H", 1)) + iloc +
                        full_box(b"iinf", 0, 0, struct.pack(">H", 1 + count) + infe) +
                        full_box(b"iref", 0, 0, iso_box(b"dimg", struct.pack(">HH", 1, count) +
                                                        b"".join(struct.pack(">H", i)
                                                                 for i in tiles))) +
                        iso_box(b"iprp", ipco + ipma))
    ftyp = iso_box(b"ftyp", b"avif" + bytes(4) + b"avifmif1miaf")
    grid_at = len(ftyp) + len(meta(0)) + 8
    return ftyp + meta(grid_at) + iso_box(b"mdat", grid + coded)


def heif_cases():
    flat_tile = heif_encoded((512, 512, (40, 90, 200)), "-A", "-q", "60")
    return {
        # Valid: 32 x 32 tiles of 512 x 512, which libheif would decode in some 4 GB.
        "grid-16384.avif": avif_grid(flat_tile, 32, 32),
        "sequence.avif": (iso_box(b"ftyp", b"avis" + bytes(4) + b"avismsf1miafMA1B") +
                          iso_box(b"moov", iso_box(b"mvhd", bytes(100)))),
        "ispe-16384.heic": heif_claiming("heic"),
        "ispe-16384.avif": heif_claiming("avif"),
        "long-meta.heic": (struct.pack(">I4s", 24, b"ftyp") + b"heic\0\0\0\0mif1heic" +
                           struct.pack(">I4s", 0x7FFFFFF0, b"meta") + bytes(64)),
    }


def gif_screen(width, height):
    return b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"


def gif_cases():
    one_pixel = b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00;"
    big_frame = (b"," + struct.pack("<HHHHB", 0, 0, 16383, 16383, 0) + b"\x02" +
                 (b"\xff" + bytes(255)) * 100 + b"\x00;")
    # Picture data of LZW code size 11, beyond giflib's 8: a clear code and the end code, 12
    # bits each.
    wide_codes = (b"," + struct.pack("<HHHHB", 0, 0, 100, 100, 0) + b"\x0b\x03" +
                  (2048 | 2049 << 12).to_bytes(3, "little") + b"\x00;")
    return {
        "lzw-code-size-11.gif": gif_screen(100, 100) + wide_codes,
        "screen-16383.gif": gif_screen(16383, 16383) + one_pixel,
        "frame-16383.gif": gif_screen(16383, 16383) + big_frame,
        "frame-past-screen.gif": gif_screen(4, 4) + big_frame,
    }


def jxl_size_header(width, height):
    """A bare codestream's signature and size header (sizes of 1 + 18 bits, no ratio), then
    the all-default metadata bit."""
    fields = [(0, 1), (2, 2), (height - 1, 18), (0, 3), (2, 2), (width - 1, 18), (1, 1)]
    value, count = 0, 0
    for v, bits in fields:
        value |= v << count
        count += bits
    return b"\xff\x0a" + value.to_bytes((count + 7) // 8, "little")


def jxl_cases():
    return {
        "side-16384.jxl": jxl_size_header(SIDE, SIDE) + bytes(2000),
        "long-box.jxl": (b"\0\0\0\x0cJXL \r\n\x87\n" + struct.pack(">I4s", 0x7FFFFFF0, b"jxlc") +
                         jxl_size_header(64, 64)),
    }


CASES = {**png_cases(), **jpeg_cases(), **tiff_cases(), **pnm_cases(), **webp_cases(),
         **heif_cases(), **gif_cases(), **jxl_cases()}
FORMAT = {"png": "PNG: ", "jpg": "JPEG: ", "tif": "TIFF: ", "ppm": "PNM: ", "pgm": "PNM: ",
          "pbm": "PNM: ", "pam": "PNM: ", "webp": "WebP: ", "heic": "HEIF: ", "avif": "HEIF: ",
          "gif": "GIF: ", "jxl": "JPEG XL: "}


def run_measured(*args, path=None):
    """Runs greylab-batch; (exit code, standard error, peak resident bytes of that process)."""
    env = dict(os.environ)
    env.pop("GREYLAB_BATCH_PATH", None)
    if path is not None:
        env["GREYLAB_BATCH_PATH"] = path
    process = subprocess.Popen([support.EXE, *map(str, args)], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=env)
    stderr = process.stderr.read()
    process.stderr.close()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return process.returncode, stderr.decode(), usage.ru_maxrss * 1024


@unittest.skipIf(os.environ.get("GREYLAB_SANITIZED") == "1", "sanitizers add their own memory")
class HostileMemoryTest(BatchTest):
    def setUp(self):
        super().setUp()
        self.inputs = {name: self.write(f"in/{name}", data) for name, data in CASES.items()}
        for name, data in CASES.items():
            self.assertLessEqual(len(data), 64 * 1024, name)

    def check_line(self, name, line):
        source, _, message = line.partition(": ")
        self.assertEqual(source, str(self.inputs[name]))
        self.assertTrue(message.startswith(FORMAT[name.rsplit(".", 1)[1]]), line)

    def test_each_file_alone_within_the_limit(self):
        peaks = {}
        for path in (None, "whole"):
            for name, source in self.inputs.items():
                with self.subTest(path=path or "default", file=name):
                    code, stderr, peak = run_measured("-s", "grey", "-d", self.dir / "out",
                                                      source, path=path)
                    self.assertEqual(code, 1, stderr)
                    lines = stderr.splitlines()
                    self.assertEqual(len(lines), 1, stderr)
                    self.check_line(name, lines[0])
                    peaks[(path or "default", name)] = peak
                    self.assertLess(peak, LIMIT_BYTES, f"{name}: {lines[0]}")
        worst = max(peaks, key=peaks.get)
        print(f"\n{len(peaks)} runs; highest peak resident set {peaks[worst] / 1e6:.1f} MB "
              f"({worst[1]}, {worst[0]} path; limit {LIMIT_BYTES / 1e6:.0f} MB)")

    def test_all_at_once_each_fails_alone(self):
        code, stderr, peak = run_measured("-s", "grey", "-j", "2", "-d", self.dir / "out",
                                          *self.inputs.values())
        self.assertEqual(code, 1)
        lines = stderr.splitlines()
        self.assertEqual(len(lines), len(CASES), stderr)
        by_source = {line.partition(": ")[0]: line for line in lines}
        for name, source in self.inputs.items():
            self.check_line(name, by_source[str(source)])
        self.assertLess(peak, LIMIT_BYTES)


# What greylab-batch itself may hold besides a held picture's file, rows and library: the
# README states some 16 MB.
PROGRAM_BYTES = 32 * 1000 * 1000

# What the README states a held format's library may take, in bytes, before decoding:
# (bytes a pixel of the picture, bytes a pixel of a grid tile, bytes whatever the size).
HELD_ESTIMATES = {
    "jxl": (40, 0, 4 << 20),            # one frame, no extra channel
    "avif": (14, 6, 8 << 20),           # 8 bits, no alpha
    "heic": (14, 6, 8 << 20),
    "webp-lossless": (4 + 3, 0, 1 << 20),
    "webp-lossy": (1 + 3, 0, 1 << 20),
    "gif": (0, 0, 0),
}


def flat_ppm(width, height, colour=(90, 140, 200)):
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(colour) * (width * height)


def encoded(command, source, source_suffix, target_suffix):
    """A command-line encoder's file of `source`, from a file to a file."""
    with tempfile.TemporaryDirectory() as folder:
        src, out = Path(folder) / f"in.{source_suffix}", Path(folder) / f"out.{target_suffix}"
        src.write_bytes(source)
        subprocess.run([part.format(src=src, dst=out) for part in command], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        return out.read_bytes()


def flat_gif(width, height):
    """Pillow's GIF of one colour, made in a process of its own: what this one holds is
    counted in every peak it measures (see run_measured)."""
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "flat.gif"
        subprocess.run([sys.executable, "-c", "import sys; from PIL import Image; "
                        "Image.new('P', (int(sys.argv[1]), int(sys.argv[2])), 3).save(sys.argv[3])",
                        str(width), str(height), str(path)], check=True, timeout=120)
        return path.read_bytes()


def small_held_files():
    """name: (file of at most 64 KiB, its picture's pixels, its kind in HELD_ESTIMATES,
    pixels of its largest grid tile)."""
    side = 2048
    tile = heif_encoded((512, 512, (40, 90, 200)), "-A", "-q", "60")
    return {
        "flat-2048.jxl": (encoded(["cjxl", "{src}", "{dst}", "-d", "0", "-e", "1"],
                                  flat_ppm(side, side), "ppm", "jxl"), side * side, "jxl", 0),
        "grid-2048.avif": (avif_grid(tile, 4, 4), side * side, "avif", 512 * 512),
        "flat-1024.heic": (heif_encoded((1024, 1024, (40, 90, 200)), "-q", "60"), 1024 * 1024,
                           "heic", 0),
        "flat-2048-lossless.webp": (encoded(["cwebp", "-quiet", "-lossless", "{src}", "-o",
                                             "{dst}"], flat_ppm(side, side), "ppm", "webp"),
                                    side * side, "webp-lossless", 0),
        "flat-2048-lossy.webp": (encoded(["cwebp", "-quiet", "-q", "80", "{src}", "-o", "{dst}"],
                                          flat_ppm(side, side), "ppm", "webp"),
                                 side * side, "webp-lossy", 0),
        "flat-2048.gif": (flat_gif(side, side), side * side, "gif", 0),
    }


def run_timed(folder, *args):
    """Runs greylab-batch under GNU time; (exit code, standard error, peak resident bytes of
    greylab-batch alone), not counting what this process holds (see run_measured)."""
    measure = Path(folder) / "peak"
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(measure), support.EXE,
                             *map(str, args)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            timeout=300)
    return result.returncode, result.stderr.decode(), int(measure.read_text().split()[-1]) * 1024


@unittest.skipIf(os.environ.get("GREYLAB_SANITIZED") == "1", "sanitizers add their own memory")
class HeldMemoryLimitTest(BatchTest):
    def test_valid_files_above_the_limit_are_refused_before_decoding(self):
        jxl = self.write("flat-4096.jxl", encoded(["cjxl", "{src}", "{dst}", "-d", "0", "-e", "1"],
                                                  b"P5\n4096 4096\n255\n" + bytes(4096 * 4096),
                                                  "pgm", "jxl"))
        avif = self.write("grid-8192.avif", avif_grid(
            heif_encoded((512, 512, (40, 90, 200)), "-A", "-q", "60"), 16, 16))
        for source, prefix, limit in [(jxl, "JPEG XL", "64M"), (avif, "HEIF", "256M")]:
            with self.subTest(source.name):
                self.assertLessEqual(source.stat().st_size, 64 * 1024)
                code, stderr, peak = run_timed(self.dir, "--memory-limit", limit, "-s", "grey",
                                               "-d", self.dir / "out", source)
                self.assertEqual(code, 1, stderr)
                limit_bytes = int(limit[:-1]) << 20
                self.assertRegex(stderr, rf"^{re.escape(str(source))}: {prefix}: decoding needs "
                                         rf"an estimated \d+ bytes, more than the memory limit "
                                         rf"of {limit_bytes} bytes\.\n$")
                self.assertLess(peak, PROGRAM_BYTES)
        # Under the default limit, the same JPEG XL is read.
        code, stderr, _ = run_timed(self.dir, "--format", "pgm", "-s", "grey", "-d",
                                    self.dir / "out", jxl)
        self.assertEqual(code, 0, stderr)

    def test_small_files_peak_within_the_stated_bound(self):
        for name, (data, pixels, kind, tile) in small_held_files().items():
            with self.subTest(name):
                self.assertLessEqual(len(data), 64 * 1024)
                source = self.write(f"in/{name}", data)
                per_pixel, per_tile_pixel, fixed = HELD_ESTIMATES[kind]
                estimate = per_pixel * pixels + per_tile_pixel * tile + fixed
                bound = PROGRAM_BYTES + len(data) + 3 * pixels + estimate
                code, stderr, peak = run_timed(self.dir, "--format", "pgm", "-s", "grey",
                                               "-o", self.dir / "out.pgm", source)
                self.assertEqual(code, 0, stderr)
                print(f"\n{name}: {len(data)} bytes, {pixels / 1e6:.1f} MP, peak "
                      f"{peak / 1e6:.1f} MB, bound {bound / 1e6:.1f} MB")
                self.assertLess(peak, bound)


if __name__ == "__main__":
    support.main()
