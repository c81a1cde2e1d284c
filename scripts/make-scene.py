#!/usr/bin/env python3
"""Writes a synthetic test scene as a 24-bit BMP: colour gradients, hard-edged shapes, a
disc, a thick diagonal bar, a checkerboard, fine lines and block lettering, so that grey
tone, thresholds and every edge mask have something to show.

Usage: make-scene.py OUTPUT.bmp [WIDTH HEIGHT]   (default 320 x 240)

Everything is drawn as horizontal spans of rows, so even a 6000 x 4000 scene takes
seconds with the standard library alone."""

import struct
import sys

# 5 x 7 block letters, one string of five cells per row ("#" drawn).
GLYPHS = {
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
}


class Canvas:
    """Rows of blue, green, red bytes, row 0 at the top."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.rows = []
        # Background: red rises left to right, blue falls, green rises top to bottom.
        red = bytes(255 * x // max(width - 1, 1) for x in range(width))
        blue = bytes(255 - r for r in red)
        for y in range(height):
            row = bytearray(3 * width)
            row[0::3] = blue
            row[1::3] = bytes([64 + 160 * y // max(height - 1, 1)]) * width
            row[2::3] = red
            self.rows.append(row)

    def span(self, y, x0, x1, colour):
        """Fills pixels x0 … x1 - 1 of row y, clipped to the canvas."""
        x0, x1 = max(x0, 0), min(x1, self.width)
        if 0 <= y < self.height and x0 < x1:
            self.rows[y][3 * x0:3 * x1] = bytes(colour) * (x1 - x0)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(y0, 0), min(y1, self.height)):
            self.span(y, x0, x1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            dy = y - cy
            half = int((r * r - dy * dy) ** 0.5)
            self.span(y, cx - half, cx + half + 1, colour)

    def bar(self, x0, y0, x1, y1, thickness, colour):
        """A thick straight stroke from (x0, y0) to (x1, y1), drawn row by row."""
        for y in range(min(y0, y1), max(y0, y1) + 1):
            t = (y - y0) / (y1 - y0) if y1 != y0 else 0
            x = round(x0 + t * (x1 - x0))
            self.span(y, x - thickness // 2, x + thickness - thickness // 2, colour)

    def text(self, x, y, word, cell, colour):
        for letter in word:
            for gy, line in enumerate(GLYPHS[letter]):
                for gx, mark in enumerate(line):
                    if mark == "#":
                        self.rect(x + gx * cell, y + gy * cell,
                                  x + (gx + 1) * cell, y + (gy + 1) * cell, colour)
            x += 6 * cell


def draw_scene(width, height):
    c = Canvas(width, height)
    u = min(width / 320, height / 240)  # drawing unit: the layout scales with the picture

    def s(v):
        return max(1, round(v * u))

    c.rect(s(16), s(16), s(120), s(96), (40, 40, 40))          # dark box with hard edges
    c.rect(s(36), s(36), s(100), s(76), (230, 230, 230))       # light box inside it
    c.disc(s(230), s(70), s(46), (30, 200, 250))               # yellow-orange disc
    c.disc(s(230), s(70), s(22), (120, 40, 20))                # dark centre
    c.bar(s(150), s(20), s(300), s(140), s(7), (250, 250, 250))  # thick diagonal stroke
    for i in range(8):                                         # checkerboard
        for j in range(8):
            if (i + j) % 2 == 0:
                c.rect(s(16 + 10 * j), s(120 + 10 * i), s(26 + 10 * j), s(130 + 10 * i),
                       (0, 0, 0))
    for k in range(6):                                         # fine lines, 1 to 3 pixels
        c.rect(s(110 + 12 * k), s(110), s(110 + 12 * k) + 1 + k % 3, s(190), (255, 255, 255))
    c.text(s(110), s(200), "GREYLAB", s(4), (20, 20, 20))      # block lettering
    return c


def write_bmp(canvas, path):
    stride = (3 * canvas.width + 3) // 4 * 4
    padding = bytes(stride - 3 * canvas.width)
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0,
                         stride * canvas.height, 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 54 + stride * canvas.height, 0, 0, 54))
        f.write(header)
        for row in reversed(canvas.rows):  # BMP rows are stored bottom-up
            f.write(row)
            f.write(padding)


def main(argv):
    if len(argv) not in (2, 4):
        sys.exit(__doc__)
    width, height = (int(argv[2]), int(argv[3])) if len(argv) == 4 else (320, 240)
    if width < 1 or height < 1:
        sys.exit("make-scene.py: width and height must be at least 1")
    write_bmp(draw_scene(width, height), argv[1])


if __name__ == "__main__":
    main(sys.argv)
