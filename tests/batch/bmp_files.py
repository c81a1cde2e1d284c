"""Small BMP files written and read with the standard library only, independently of the
program under test, so that a fault in its codec cannot hide in the test's own encoder."""

import struct


def _stride(width, bits):
    return (width * bits + 31) // 32 * 4


def bmp_24(rows, top_down=False, core_header=False, filler=b"\0"):
    """A 24-bit BMP of `rows`, a list of rows, each a list of (blue, green, red) pixels,
    row 0 at the top. `filler` is repeated into the padding bytes at the end of each row."""
    height = len(rows)
    width = len(rows[0]) if rows else 0
    stride = _stride(width, 24)
    pixels = bytearray()
    for row in (rows if top_down else reversed(rows)):
        line = bytearray()
        for blue, green, red in row:
            line += bytes((blue, green, red))
        line += (filler * stride)[: stride - len(line)]
        pixels += line
    if core_header:
        assert not top_down, "the 12-byte header has no top-down form"
        header = struct.pack("<IHHHH", 12, width, height, 1, 24)
    else:
        header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 24,
                             0, len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + pixels


def bmp_8(rows):
    """An 8-bit BMP with a grey palette; `rows` holds palette indices, row 0 at the top."""
    height = len(rows)
    width = len(rows[0])
    stride = _stride(width, 8)
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    pixels = b"".join(bytes(row) + b"\0" * (stride - width) for row in reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 0, 0, 256, 0)
    offset = 14 + len(header) + len(palette)
    return (struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header +
            palette + pixels)


class BmpInfo:
    """What a test needs to know about a file the program wrote."""

    def __init__(self, width, height, bits, rows):
        self.width = width
        self.height = height
        self.bits = bits
        self.rows = rows  # 24-bit only: row 0 at the top, 3 * width pixel bytes each


def read_bmp(data):
    """Parses a BMP file's headers and, for 24 bits per pixel, its pixel rows. Raises
    AssertionError for anything that is not a well-formed uncompressed BMP."""
    assert len(data) >= 26, f"{len(data)} bytes are too few for a BMP file"
    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    assert magic == b"BM", f"file starts with {magic!r}"
    assert size == len(data), f"bfSize {size} but the file has {len(data)} bytes"
    (header_size,) = struct.unpack_from("<I", data, 14)
    if header_size == 12:
        width, height, planes, bits = struct.unpack_from("<HHHH", data, 18)
        compression = 0
    else:
        assert header_size >= 40, f"information header of {header_size} bytes"
        width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    assert planes == 1
    assert compression == 0, f"compression {compression}"
    top_down = height < 0
    height = abs(height)
    rows = []
    if bits == 24:
        stride = _stride(width, 24)
        assert offset + stride * height <= len(data), "pixel rows run past the end of the file"
        for i in range(height):
            stored = i if top_down else height - 1 - i
            start = offset + stored * stride
            rows.append(data[start:start + 3 * width])
    return BmpInfo(width, height, bits, rows)
