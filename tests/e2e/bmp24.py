"""Reading and writing 24-bit uncompressed BMP files, standard library only.

A picture is (width, height, rows): rows[0] is the top row, each a list of (b, g, r).
The writer produces the layout greylab's save writes: a 14-byte file header, the 40-byte
information header with BI_RGB and zero resolution, rows padded with zero bytes to a
multiple of 4. Bottom-up by default, as the program saves; top-down on request, to feed
the program the other common orientation.
"""

import struct

FILE_HEADER = 14
INFO_HEADER = 40


def stride(width):
    return (width * 3 + 3) // 4 * 4


def encode(width, height, rows, top_down=False):
    pad = stride(width) - width * 3
    pixels = bytearray()
    order = rows if top_down else reversed(rows)
    for row in order:
        for b, g, r in row:
            pixels += bytes((b, g, r))
        pixels += bytes(pad)
    offset = FILE_HEADER + INFO_HEADER
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack(
        "<IiiHHIIiiII",
        INFO_HEADER,
        width,
        -height if top_down else height,
        1,  # planes
        24,  # bits per pixel
        0,  # BI_RGB
        len(pixels),
        0,  # horizontal resolution
        0,  # vertical resolution
        0,  # colours used
        0,  # important colours
    )
    return header + info + bytes(pixels)


def decode(data):
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    (offset,) = struct.unpack_from("<I", data, 10)
    size, width, height, _planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if size < INFO_HEADER or bits != 24 or compression != 0:
        raise ValueError("only 24-bit BI_RGB files with a 40-byte or larger header")
    top_down = height < 0
    height = abs(height)
    line = stride(width)
    rows = []
    for y in range(height):
        start = offset + y * line
        rows.append([tuple(data[start + 3 * x : start + 3 * x + 3]) for x in range(width)])
    if not top_down:
        rows.reverse()
    return width, height, rows


def write(path, width, height, rows, top_down=False):
    with open(path, "wb") as f:
        f.write(encode(width, height, rows, top_down))


def read(path):
    with open(path, "rb") as f:
        return decode(f.read())
