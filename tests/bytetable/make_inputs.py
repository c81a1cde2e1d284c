"""Makes the small input pictures of the byte table (tests/bytetable/inputs/): one file for
each way a picture can enter greylab, in every format it reads. Run once by hand when the
table gains an input; the files are committed, so that the table does not depend on the
encoders of the machine that runs it.

    /usr/bin/python3 tests/bytetable/make_inputs.py
"""

import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
from oracle import bmp, png, pnm  # noqa: E402

INPUTS = HERE / "inputs"
CONVERT = "/usr/bin/convert-im6.q16"
WIDTH, HEIGHT = 37, 23


def scene(width=WIDTH, height=HEIGHT):
    """Gradients with a few hard edges, as (blue, green, red) rows: something every mask
    answers to and every lossy codec keeps recognisably."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            edge = 90 if (x // 7 + y // 5) % 2 else 0
            row.append(((30 + 5 * x + edge) % 256, (200 - 6 * y + edge // 2) % 256,
                        (17 * x + 11 * y) % 256))
        rows.append(row)
    return rows


def as_ppm(rows, maxval=255):
    return pnm.encode([[(r, g, b) for (b, g, r) in row] for row in rows], maxval)


def convert(data, *options, suffix):
    with tempfile.TemporaryDirectory() as folder:
        target = Path(folder) / f"out.{suffix}"
        subprocess.run([CONVERT, "-", *options, str(target)], input=data, check=True)
        return target.read_bytes()


def tool(command, data, in_suffix, out_suffix):
    with tempfile.TemporaryDirectory() as folder:
        source = Path(folder) / f"in.{in_suffix}"
        target = Path(folder) / f"out.{out_suffix}"
        source.write_bytes(data)
        subprocess.run([c.format(src=source, dst=target) for c in command], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return target.read_bytes()


# --- BMP of every depth and header form ----------------------------------------------------

def bmp_file(width, height, bits, pixels, palette=b"", compression=0, masks=b"",
             header_size=40, top_down=False):
    image_size = len(pixels)
    extra = masks if compression == 3 else b""
    offset = 14 + header_size + len(extra) + len(palette)
    if header_size == 12:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1,
                             bits, compression, image_size, 2835, 2835,
                             len(palette) // 4 if palette else 0, 0)
    return (b"BM" + struct.pack("<IHHI", offset + image_size, 0, 0, offset) + header + extra
            + palette + pixels)


def packed_rows(indices, bits):
    out = b""
    for row in reversed(indices):
        value, count, data = 0, 0, bytearray()
        for i in row:
            value = (value << bits) | i
            count += bits
            if count == 8:
                data.append(value)
                value, count = 0, 0
        if count:
            data.append(value << (8 - count))
        data += b"\0" * (-len(data) % 4)
        out += bytes(data)
    return out


def palette_of(count):
    return b"".join(struct.pack("<BBBB", (i * 53) % 256, (i * 97) % 256, (i * 29) % 256, 0)
                    for i in range(count))


def rle8(indices):
    out = bytearray()
    for row in reversed(indices):
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes([run, row[x]])
            x += run
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def bmp_inputs():
    rows = scene()
    w, h = WIDTH, HEIGHT
    indices = [[(x // 5 + y // 3) % 256 for x in range(w)] for y in range(h)]
    yield "bmp-24.bmp", bmp.encode_24(rows)
    yield "bmp-24-top-down.bmp", bmp.encode_24(rows, top_down=True)
    yield "bmp-24-core.bmp", bmp.encode_24(rows, core_header=True)
    yield "bmp-8.bmp", bmp_file(w, h, 8, packed_rows(indices, 8), palette_of(256))
    yield "bmp-8-rle.bmp", bmp_file(w, h, 8, rle8(indices), palette_of(256), compression=1)
    yield "bmp-4.bmp", bmp_file(w, h, 4, packed_rows([[i % 16 for i in r] for r in indices], 4),
                                palette_of(16))
    yield "bmp-1.bmp", bmp_file(w, h, 1, packed_rows([[i % 2 for i in r] for r in indices], 1),
                                palette_of(2))
    pixels16 = b""
    for row in reversed(rows):
        data = b"".join(struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                        for (b, g, r) in row)
        pixels16 += data + b"\0" * (-len(data) % 4)
    yield "bmp-16.bmp", bmp_file(w, h, 16, pixels16)
    pixels32 = b"".join(bytes([b, g, r, 0]) for row in reversed(rows) for (b, g, r) in row)
    yield "bmp-32.bmp", bmp_file(w, h, 32, pixels32)
    masks = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    yield "bmp-32-bitfields.bmp", bmp_file(w, h, 32, pixels32, compression=3, masks=masks)


# --- PNG ----------------------------------------------------------------------------------

def png_inputs():
    rows = scene()
    rgb = [[(r, g, b) for (b, g, r) in row] for row in rows]
    grey = [[((b + g + r) // 3,) for (b, g, r) in row] for row in rows]
    yield "png-rgb8.png", png.encode(rgb, png.RGB, 8)
    yield "png-rgb8-interlaced.png", png.encode(rgb, png.RGB, 8, interlace=True)
    yield "png-grey8.png", png.encode(grey, png.GREY, 8)
    yield "png-grey1.png", png.encode([[(v[0] >> 7,) for v in row] for row in grey], png.GREY, 1)
    wide = [[(r * 257, g * 257 + 1, b * 250) for (r, g, b) in row] for row in rgb]
    yield "png-rgb16.png", png.encode(wide, png.RGB, 16)
    rgba = [[(r, g, b, (x * 7) % 256) for x, (r, g, b) in enumerate(row)] for row in rgb]
    yield "png-rgba8.png", png.encode(rgba, png.RGBA, 8)
    palette = [((i * 53) % 256, (i * 97) % 256, (i * 29) % 256) for i in range(16)]
    indices = [[((x // 5 + y // 3) % 16,) for x in range(WIDTH)] for y in range(HEIGHT)]
    yield "png-palette4-trns.png", png.encode(indices, png.PALETTE, 4, palette=palette,
                                               trns=bytes(range(0, 256, 16)))


# --- JPEG ---------------------------------------------------------------------------------

def exif_orientation(orientation):
    tiff = (b"II*\0" + struct.pack("<IH", 8, 1)
            + struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0) + b"\0" * 4)
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def jpeg_inputs():
    ppm = as_ppm(scene())
    baseline = convert(ppm, "-quality", "90", suffix="jpg")
    yield "jpeg-baseline.jpg", baseline
    yield "jpeg-progressive.jpg", convert(ppm, "-quality", "85", "-interlace", "JPEG",
                                          suffix="jpg")
    yield "jpeg-grey.jpg", convert(ppm, "-colorspace", "Gray", "-quality", "90", suffix="jpg")
    yield "jpeg-444.jpg", convert(ppm, "-quality", "95", "-sampling-factor", "1x1",
                                  suffix="jpg")
    for orientation in (3, 6):
        yield (f"jpeg-exif{orientation}.jpg",
               baseline[:2] + exif_orientation(orientation) + baseline[2:])


# --- TIFF ---------------------------------------------------------------------------------

def tiff_inputs():
    ppm = as_ppm(scene())
    grey = pnm.encode([[((b + g + r) // 3,) for (b, g, r) in row] for row in scene()])
    yield "tiff-deflate.tif", convert(ppm, "-compress", "zip", suffix="tif")
    yield "tiff-lzw-strips-of-4.tif", convert(ppm, "-compress", "lzw", "-define",
                                              "tiff:rows-per-strip=4", suffix="tif")
    yield "tiff-packbits.tif", convert(ppm, "-compress", "rle", suffix="tif")
    yield "tiff-none.tif", convert(ppm, "-compress", "none", suffix="tif")
    yield "tiff-tiles-16.tif", convert(ppm, "-compress", "zip", "-define",
                                       "tiff:tile-geometry=16x16", suffix="tif")
    yield "tiff-16bit.tif", convert(ppm, "-depth", "16", "-compress", "zip", suffix="tif")
    yield "tiff-grey.tif", convert(grey, "-compress", "lzw", suffix="tif")
    yield "tiff-bilevel-g4.tif", convert(grey, "-threshold", "50%", "-compress", "group4",
                                         suffix="tif")
    yield "tiff-palette.tif", convert(ppm, "-colors", "16", "-type", "Palette", suffix="tif")
    yield "tiff-planar.tif", convert(ppm, "-interlace", "plane", "-compress", "zip",
                                     suffix="tif")
    yield "tiff-big-tiles.tif", big_tiled_tiff(scene(32, 32))


def big_tiled_tiff(rows):
    """A 64 x 64 BigTIFF of four 32 x 32 deflate tiles, each the same `rows`."""
    tile = b"".join(bytes([r, g, b]) for row in rows for (b, g, r) in row)
    compressed = zlib.compress(tile, 6)
    out = bytearray(b"II+\0" + struct.pack("<HHQ", 8, 0, 0))
    first = len(out)
    out += compressed * 4
    entries = [(256, 4, 1, 64), (257, 4, 1, 64), (258, 3, 3, struct.pack("<3Hxx", 8, 8, 8)),
               (259, 3, 1, 8), (262, 3, 1, 2), (277, 3, 1, 3), (284, 3, 1, 1),
               (322, 4, 1, 32), (323, 4, 1, 32)]
    offsets_at = len(out)
    out += struct.pack("<4Q", *(first + i * len(compressed) for i in range(4)))
    counts_at = len(out)
    out += struct.pack("<4Q", *([len(compressed)] * 4))
    entries += [(324, 16, 4, offsets_at), (325, 16, 4, counts_at)]
    ifd = len(out)
    out += struct.pack("<Q", len(entries))
    for tag, kind, count, value in sorted(entries):
        field = value if isinstance(value, bytes) else struct.pack("<Q", value)
        out += struct.pack("<HHQ", tag, kind, count) + field
    out += struct.pack("<Q", 0)
    out[8:16] = struct.pack("<Q", ifd)
    return bytes(out)


# --- PNM ----------------------------------------------------------------------------------

def pnm_inputs():
    rows = scene()
    rgb = [[(r, g, b) for (b, g, r) in row] for row in rows]
    grey = [[((b + g + r) // 3,) for (b, g, r) in row] for row in rows]
    yield "pnm-p6.ppm", pnm.encode(rgb)
    yield "pnm-p5-1000.pgm", pnm.encode([[(v * 1000 // 255,) for (v,) in row] for row in grey],
                                        1000)
    yield "pnm-p6-65535.ppm", pnm.encode([[tuple(c * 257 for c in p) for p in row]
                                          for row in rgb], 65535)
    plain = "P3\n%d %d\n255\n" % (WIDTH, HEIGHT) + "\n".join(
        " ".join("%d %d %d" % p for p in row) for row in rgb) + "\n"
    yield "pnm-p3.ppm", plain.encode()
    bits = [[1 if v < 128 else 0 for (v,) in row] for row in grey]
    raw = b"".join(bytes(int("".join(map(str, row[i:i + 8])).ljust(8, "0"), 2)
                         for i in range(0, WIDTH, 8)) for row in bits)
    yield "pnm-p4.pbm", b"P4\n%d %d\n" % (WIDTH, HEIGHT) + raw
    pam = (b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
           % (WIDTH, HEIGHT)
           + b"".join(bytes([r, g, b, (x * 9) % 256]) for row in rgb
                      for x, (r, g, b) in enumerate(row)))
    yield "pnm-pam-rgba.pam", pam


# --- The formats read whole ---------------------------------------------------------------

def held_inputs():
    rows = scene()
    ppm = as_ppm(rows)
    rgba_png = png.encode([[(r, g, b, (x * 7) % 256) for x, (b, g, r) in enumerate(row)]
                           for row in rows], png.RGBA, 8)
    png_rgb = png.encode([[(r, g, b) for (b, g, r) in row] for row in rows], png.RGB, 8)
    yield "webp-lossless.webp", tool(["cwebp", "-quiet", "-lossless", "{src}", "-o", "{dst}"],
                                     png_rgb, "png", "webp")
    yield "webp-lossy.webp", tool(["cwebp", "-quiet", "-q", "80", "{src}", "-o", "{dst}"],
                                  png_rgb, "png", "webp")
    yield "webp-alpha.webp", tool(["cwebp", "-quiet", "-lossless", "-exact", "{src}", "-o",
                                   "{dst}"], rgba_png, "png", "webp")
    yield "avif-lossless.avif", tool(["heif-enc", "-A", "-L", "{src}", "-o", "{dst}"],
                                     png_rgb, "png", "avif")
    yield "heic-lossy.heic", tool(["heif-enc", "-q", "80", "{src}", "-o", "{dst}"],
                                  png_rgb, "png", "heic")
    yield "gif-palette.gif", convert(ppm, "-colors", "32", suffix="gif")
    yield "gif-interlaced.gif", convert(ppm, "-colors", "16", "-interlace", "GIF",
                                        suffix="gif")
    yield "jxl-lossless.jxl", tool(["cjxl", "-q", "100", "{src}", "{dst}"], png_rgb, "png",
                                   "jxl")
    yield "jxl-lossy-alpha.jxl", tool(["cjxl", "-d", "1.5", "{src}", "{dst}"], rgba_png, "png",
                                      "jxl")


def main():
    INPUTS.mkdir(exist_ok=True)
    for maker in (bmp_inputs, png_inputs, jpeg_inputs, tiff_inputs, pnm_inputs, held_inputs):
        for name, data in maker():
            (INPUTS / name).write_bytes(data)
            print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
