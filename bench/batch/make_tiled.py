#!/usr/bin/env python3
"""Writes a picture of SIDE x SIDE pixels made of one TILE x TILE tile repeated (default
256), as a PNG (8-bit RGB, zlib level 1) or as a tiled BigTIFF (TILE x TILE tiles, deflate),
a row or a tile at a time, so that a 100000 x 100000 picture never has to be held in memory.
Every tile of the TIFF holds the same pixels: one compressed tile is written once for each.
A tile as large as the picture makes a picture of noise that nothing repeats in.

Usage: make_tiled.py png|tiff OUTPUT SIDE [TILE]"""

import random
import struct
import sys
import zlib
from pathlib import Path

# The test tier's writers of the formats, shared so that the bench's pictures are the tests'.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
from oracle import png, tiff  # noqa: E402

DEFAULT_TILE = 256
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def make_tile(tile):
    """A diagonal gradient with noise in the low bits of each channel: the threshold at 128
    cuts every tile, and the noise keeps the tiles from compressing to nothing. Whole rows
    are worked as integers, so that a tile of thousands of pixels takes seconds."""
    rng = random.Random(2026)
    mask = int.from_bytes(b"\x0f" * 3 * tile, "big")
    rows = []
    for y in range(tile):
        base = bytes(((x + y) * 255 // (2 * tile)) for x in range(tile) for _ in range(3))
        noise = int.from_bytes(rng.randbytes(3 * tile), "big") & mask
        rows.append((int.from_bytes(base, "big") ^ noise).to_bytes(3 * tile, "big"))
    return rows


def write_png(path, tile, side):
    whole = -(-side // len(tile))
    rows = [b"\0" + (row * whole)[:3 * side] for row in tile]
    with open(path, "wb") as f:
        f.write(PNG_SIGNATURE)
        f.write(png.chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        packer = zlib.compressobj(1)
        pending, size = [], 0
        for y in range(side):
            piece = packer.compress(rows[y % len(tile)])
            pending.append(piece)
            size += len(piece)
            if size > 1 << 20:
                f.write(png.chunk(b"IDAT", b"".join(pending)))
                pending, size = [], 0
        pending.append(packer.flush())
        f.write(png.chunk(b"IDAT", b"".join(pending)))
        f.write(png.chunk(b"IEND", b""))


def write_bigtiff(path, tile, side):
    tiff.write_repeated_tiles(path, b"".join(tile), len(tile), side)


def main(kind, path, side, tile=DEFAULT_TILE):
    side = int(side)
    rows = make_tile(min(int(tile), side))
    {"png": write_png, "tiff": write_bigtiff}[kind](path, rows, side)


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    main(*sys.argv[1:])
