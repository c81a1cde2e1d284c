"""Tiled BigTIFF files of one tile repeated, written as they go: every tile of the picture
holds the same pixels, so one compressed tile is written again for each, and a picture of
any size costs the memory of one tile. For pictures far beyond what a test or a benchmark
could hold, RGB, 8 bits a channel, deflate."""

import struct
import zlib


def write_repeated_tiles(path, tile_pixels, tile_side, side):
    """A side x side BigTIFF whose tile_side x tile_side tiles all hold `tile_pixels` (the
    tile's rows of red, green, blue, top row first, joined)."""
    compressed = zlib.compress(tile_pixels, 6)
    across = -(-side // tile_side)
    count = across * across
    with open(path, "wb") as f:
        f.write(b"II+\0" + struct.pack("<HHQ", 8, 0, 0))
        first = f.tell()
        for _ in range(count):
            f.write(compressed)
        arrays = f.tell()
        f.write(struct.pack(f"<{count}Q", *(first + i * len(compressed) for i in range(count))))
        f.write(struct.pack("<Q", len(compressed)) * count)
        ifd = f.tell()
        # Values that fit in an entry's eight bytes stand in it, not at an offset.
        entries = [(256, 4, 1, side), (257, 4, 1, side),
                   (258, 3, 3, struct.pack("<3Hxx", 8, 8, 8)), (259, 3, 1, 8), (262, 3, 1, 2),
                   (277, 3, 1, 3), (284, 3, 1, 1), (322, 4, 1, tile_side),
                   (323, 4, 1, tile_side),
                   (324, 16, count, first if count == 1 else arrays),
                   (325, 16, count, len(compressed) if count == 1 else arrays + 8 * count)]
        f.write(struct.pack("<Q", len(entries)))
        for tag, kind, n, value in entries:
            packed = value if isinstance(value, bytes) else struct.pack("<Q", value)
            f.write(struct.pack("<HHQ", tag, kind, n) + packed)
        f.write(struct.pack("<Q", 0))
        f.seek(8)
        f.write(struct.pack("<Q", ifd))
