"""PNG files written and read with the standard library (zlib) only, independently of the
program and of libpng.

A picture is a list of rows of samples: each pixel a tuple of the colour type's samples
(grey; grey, alpha; red, green, blue; red, green, blue, alpha; or a palette index), row 0 at
the top."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}

# Adam7: (first column, first row, column step, row step) of each pass.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))


class PngError(ValueError):
    pass


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def _pack_row(pixels, bit_depth):
    """One row of samples as stored bytes, before filtering."""
    samples = [s for pixel in pixels for s in pixel]
    if bit_depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if bit_depth == 8:
        return bytes(samples)
    out, acc, used = bytearray(), 0, 0
    for s in samples:
        acc = (acc << bit_depth) | s
        used += bit_depth
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return bytes(out)


def _scanlines(rows, bit_depth, interlace):
    """The filtered scanlines (filter byte 0 each) of the whole picture or of each pass."""
    if not interlace:
        return b"".join(b"\0" + _pack_row(row, bit_depth) for row in rows)
    height, width = len(rows), len(rows[0])
    data = b""
    for x0, y0, dx, dy in ADAM7:
        for y in range(y0, height, dy):
            sub = rows[y][x0::dx]
            if sub:
                data += b"\0" + _pack_row(sub, bit_depth)
    return data


def encode(rows, colour_type, bit_depth, palette=None, trns=None, interlace=False,
           extra_chunks=()):
    """A PNG of `rows`. `palette`: (red, green, blue) entries; `trns`: the tRNS chunk's
    content as raw bytes."""
    height, width = len(rows), len(rows[0])
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0,
                         1 if interlace else 0)
    out = SIGNATURE + chunk(b"IHDR", header)
    for kind, data in extra_chunks:
        out += chunk(kind, data)
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(entry) for entry in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(_scanlines(rows, bit_depth, interlace)))
    return out + chunk(b"IEND", b"")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(data, row_bytes, pixel_bytes, height):
    rows, previous, at = [], bytes(row_bytes), 0
    for _ in range(height):
        kind, line = data[at], bytearray(data[at + 1:at + 1 + row_bytes])
        at += 1 + row_bytes
        for i in range(row_bytes):
            left = line[i - pixel_bytes] if i >= pixel_bytes else 0
            up = previous[i]
            corner = previous[i - pixel_bytes] if i >= pixel_bytes else 0
            predictor = (0, left, up, (left + up) // 2, _paeth(left, up, corner))[kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return rows


def decode(data):
    """The header and the pixel rows of a non-interlaced 8- or 16-bit PNG, checking every
    chunk's CRC. Returns (colour_type, bit_depth, rows of sample tuples)."""
    if data[:8] != SIGNATURE:
        raise PngError("no PNG signature")
    at, idat, header = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack_from(">I", data, at)
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from(">I", data, at + 8 + length)
        if crc != zlib.crc32(kind + body):
            raise PngError(f"bad CRC in {kind!r}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    width, height, bit_depth, colour_type, _, _, interlace = header
    if interlace or bit_depth not in (8, 16):
        raise PngError("only plain 8- and 16-bit pictures are read back")
    channels = CHANNELS[colour_type]
    sample_bytes = bit_depth // 8
    lines = _unfilter(zlib.decompress(idat), width * channels * sample_bytes,
                      channels * sample_bytes, height)
    rows = []
    for line in lines:
        samples = (line if sample_bytes == 1
                   else [int.from_bytes(line[i:i + 2], "big") for i in range(0, len(line), 2)])
        rows.append([tuple(samples[x * channels:(x + 1) * channels]) for x in range(width)])
    return colour_type, bit_depth, rows


def chunk_kinds(data):
    """The kinds of the chunks, in order."""
    kinds, at = [], 8
    while at + 8 <= len(data):
        (length,) = struct.unpack_from(">I", data, at)
        kinds.append(data[at + 4:at + 8])
        at += 12 + length
    return kinds
