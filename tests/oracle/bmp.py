"""BMP files written and read with the standard library only, independently of the program
under test, so that a fault in its codec cannot hide in the test's own encoder or decoder.

A picture is a list of rows, row 0 at the top: a 24-bit row is a list of (blue, green, red)
tuples, an 8-bit row a list of palette indices."""

import struct
from dataclasses import dataclass, field

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40  # BITMAPINFOHEADER
CORE_HEADER_SIZE = 12  # BITMAPCOREHEADER: unsigned sizes, always bottom-up, 3-byte palette


class BmpError(ValueError):
    """The data is not a well-formed uncompressed 8- or 24-bit BMP file."""


def stride(width, bits):
    """Bytes per stored row: the pixels rounded up to a multiple of 4."""
    return (width * bits + 31) // 32 * 4


def _file(header, palette, pixels):
    offset = FILE_HEADER_SIZE + len(header) + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return file_header + header + palette + pixels


def _info_header(width, height, bits, image_size, pixels_per_metre=0, colours_used=0):
    return struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, width, height, 1, bits, 0, image_size,
                       pixels_per_metre, pixels_per_metre, colours_used, 0)


def encode_24(rows, top_down=False, core_header=False, filler=b"\0", pixels_per_metre=0):
    """A 24-bit BMP of `rows`. `filler` is repeated into the padding bytes at the end of each
    stored row. The defaults give the layout greylab's save writes: the 40-byte header with
    BI_RGB and no resolution, rows bottom-up, padded with zero bytes."""
    height = len(rows)
    width = len(rows[0]) if rows else 0
    line_size = stride(width, 24)
    pixels = bytearray()
    for row in rows if top_down else reversed(rows):
        line = b"".join(bytes(pixel) for pixel in row)
        pixels += line + (filler * line_size)[: line_size - len(line)]
    if core_header:
        if top_down:
            raise ValueError("the 12-byte header has no top-down form")
        header = struct.pack("<IHHHH", CORE_HEADER_SIZE, width, height, 1, 24)
    else:
        header = _info_header(width, -height if top_down else height, 24, len(pixels),
                              pixels_per_metre)
    return _file(header, b"", bytes(pixels))


def encode_8(rows):
    """A bottom-up 8-bit BMP with a grey palette (index i is grey i); `rows` holds indices."""
    height = len(rows)
    width = len(rows[0]) if rows else 0
    padding = bytes(stride(width, 8) - width)
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    pixels = b"".join(bytes(row) + padding for row in reversed(rows))
    return _file(_info_header(width, height, 8, len(pixels), colours_used=256), palette, pixels)


@dataclass
class Bmp:
    """What a test needs to know about a BMP file."""

    width: int
    height: int
    bits: int
    top_down: bool
    header_size: int
    rows: list = field(repr=False)  # row 0 at the top: pixel tuples (24-bit) or indices (8-bit)


def _check(condition, message):
    if not condition:
        raise BmpError(message)


def decode(data):
    """Parses a BMP file's headers and its 8- or 24-bit pixel rows. Raises BmpError for
    anything that is not a well-formed uncompressed BMP file of those depths, including a
    file size field that disagrees with the data."""
    _check(len(data) >= 26, f"{len(data)} bytes are too few for a BMP file")
    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    _check(magic == b"BM", f"file starts with {magic!r}")
    _check(size == len(data), f"bfSize {size} but the file has {len(data)} bytes")
    (header_size,) = struct.unpack_from("<I", data, FILE_HEADER_SIZE)
    if header_size == CORE_HEADER_SIZE:
        width, height, planes, bits = struct.unpack_from("<HHHH", data, 18)
        compression = 0
    else:
        _check(header_size >= INFO_HEADER_SIZE, f"information header of {header_size} bytes")
        _check(len(data) >= FILE_HEADER_SIZE + INFO_HEADER_SIZE, "information header cut short")
        width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    _check(planes == 1, f"{planes} planes")
    _check(compression == 0, f"compression {compression}")
    _check(bits in (8, 24), f"{bits} bits per pixel")
    top_down = height < 0
    height = abs(height)
    line_size = stride(width, bits)
    _check(offset + line_size * height <= len(data), "pixel rows run past the end of the file")
    rows = []
    for i in range(height):
        start = offset + (i if top_down else height - 1 - i) * line_size
        if bits == 24:
            rows.append([tuple(data[start + 3 * x : start + 3 * x + 3]) for x in range(width)])
        else:
            rows.append(list(data[start : start + width]))
    return Bmp(width, height, bits, top_down, header_size, rows)


def read(path):
    with open(path, "rb") as f:
        return decode(f.read())


def write(path, rows, **options):
    """Writes `rows` as a 24-bit BMP file; `options` as for encode_24."""
    with open(path, "wb") as f:
        f.write(encode_24(rows, **options))
