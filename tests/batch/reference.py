"""Plain reference rules for the batch steps, written from their definitions: grey tone,
binarisation and the 3×3 correlation with exact rational arithmetic, and the working state
(grey matrix, filter matrix kept between steps) through which the steps chain."""

import struct
from fractions import Fraction

# 1.414 as the single-precision float the masks hold (1.41400003…), not the square root of 2.
F1414 = struct.unpack("<f", struct.pack("<f", 1.414))[0]

MASKS = [
    [1, 1, 1, 1, 1, 1, 1, 1, 1],
    [1, 1, 1, 0, 0, 0, -1, -1, -1],
    [1, 0, -1, 1, 0, -1, 1, 0, -1],
    [1, 2, 1, 0, 0, 0, -1, -2, -1],
    [1, 0, -1, 2, 0, -2, 1, 0, -1],
    [1, F1414, 1, 0, 0, 0, -1, -F1414, -1],
    [1, 0, -1, F1414, 0, -F1414, 1, 0, -1],
    [0, 1, 0, 1, -4, 1, 0, 1, 0],
    [1, 1, 1, 1, -8, 1, 1, 1, 1],
    [0, -1, 0, -1, 5, -1, 0, -1, 0],
]

ROW_TEXTS = [
    "Smooth Filter", "Prewitt Edge Detector X", "Prewitt Edge Detector Y",
    "Sobel Edge Detector X", "Sobel Edge Detector Y", "Frei & Chen Gradient Filter X",
    "Frei & Chen Gradient Filter Y", "Laplacian I", "Laplacian II", "Unsharp Filter",
]

SHORT_NAMES = [
    "smooth", "prewitt-x", "prewitt-y", "sobel-x", "sobel-y", "frei-chen-x", "frei-chen-y",
    "laplacian-1", "laplacian-2", "unsharp",
]


def grey_value(blue, green, red):
    return (blue + green + red) // 3


def convolve(grey, k, target):
    """Writes the inner cells of `target` from `grey` with mask k."""
    height, width = len(grey), len(grey[0]) if grey else 0
    weights = [Fraction(w) for w in MASKS[k]]
    for i in range(1, height - 1):
        for j in range(1, width - 1):
            s = sum(grey[i - 1 + a][j - 1 + b] * weights[3 * a + b]
                    for a in range(3) for b in range(3))
            v = int(s / 9)  # int() truncates toward zero
            if k == 9:
                v *= 9
            target[i][j] = min(max(v, 0), 255)


class Picture:
    """One picture's working state while steps run on it."""

    def __init__(self, rows):
        self.source = rows
        self.result = [[bytes(p) for p in row] for row in rows]
        height, width = len(rows), len(rows[0]) if rows else 0
        self.grey = [[0] * width for _ in range(height)]
        self.filter = [[0] * width for _ in range(height)]

    def apply(self, step):
        name, _, value = step.partition("=")
        if name == "grey":
            self.grey = [[grey_value(*p) for p in row] for row in self.source]
        elif name == "threshold":
            t = int(value)
            self.grey = [[255 if g >= t else 0 for g in row] for row in self.grey]
        elif name == "filter":
            convolve(self.grey, int(value), self.filter)
            self.grey = [list(row) for row in self.filter]
        else:
            raise ValueError(step)
        self.result = [[bytes((g, g, g)) for g in row] for row in self.grey]

    def result_rows(self):
        """The result as the pixel bytes of each row, as read_bmp gives them."""
        return [b"".join(row) for row in self.result]


def run_steps(rows, steps):
    picture = Picture(rows)
    for step in steps:
        picture.apply(step)
    return picture.result_rows()


def grey_rows(values):
    """Rows of grey pixels (all three channels equal) from rows of grey values."""
    return [[(g, g, g) for g in row] for row in values]
