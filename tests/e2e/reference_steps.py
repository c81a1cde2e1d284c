"""What the result view holds after a chain of commands, worked out from the rules alone.

Kept deliberately plain (lists of ints, exact fractions) so that it shares nothing with
the program's kernels: the end-to-end tests compare the program's saved file with this.
"""

import struct
from fractions import Fraction

# The single-precision float nearest to 1.414, exactly (11861492 / 2^23 = 1.41400003...):
# the program's weight, not the square root of two.
F = Fraction(struct.unpack("<f", struct.pack("<f", 1.414))[0])
assert F == Fraction(11861492, 2**23)

# Ten 3x3 masks in list order, each row-major; the mask is laid over the neighbourhood as
# it stands (a correlation, not a convolution in the strict sense).
MASKS = [
    [1, 1, 1, 1, 1, 1, 1, 1, 1],  # Smooth Filter
    [1, 1, 1, 0, 0, 0, -1, -1, -1],  # Prewitt Edge Detector X
    [1, 0, -1, 1, 0, -1, 1, 0, -1],  # Prewitt Edge Detector Y
    [1, 2, 1, 0, 0, 0, -1, -2, -1],  # Sobel Edge Detector X
    [1, 0, -1, 2, 0, -2, 1, 0, -1],  # Sobel Edge Detector Y
    [1, F, 1, 0, 0, 0, -1, -F, -1],  # Frei & Chen Gradient Filter X
    [1, 0, -1, F, 0, -F, 1, 0, -1],  # Frei & Chen Gradient Filter Y
    [0, 1, 0, 1, -4, 1, 0, 1, 0],  # Laplacian I
    [1, 1, 1, 1, -8, 1, 1, 1, 1],  # Laplacian II
    [0, -1, 0, -1, 5, -1, 0, -1, 0],  # Unsharp Filter
]
UNSHARP = 9


def grey_of(b, g, r):
    return (b + g + r) // 3


def binarise(value, threshold):
    return 255 if value >= threshold else 0


def filtered(grey, filter_matrix, k):
    """One mask applied to the grey image. Only the interior is written: the outermost
    rows and columns keep what the filter matrix held (zero after an open)."""
    height, width = len(grey), len(grey[0]) if grey else 0
    out = [row[:] for row in filter_matrix]
    mask = MASKS[k]
    for i in range(1, height - 1):
        for j in range(1, width - 1):
            s = Fraction(0)
            for a in range(3):
                for b in range(3):
                    s += grey[i - 1 + a][j - 1 + b] * Fraction(mask[3 * a + b])
            v = int(s / 9)  # int() of a Fraction truncates toward zero
            if k == UNSHARP:
                v *= 9
            out[i][j] = min(255, max(0, v))
    return out


class WorkingImage:
    """The grey image and the filter matrix as the windows keep them after an open."""

    def __init__(self, rows):
        self.rows = rows
        self.grey = None
        self.filter_matrix = [[0] * len(row) for row in rows]

    def apply(self, step):
        if step == "grey":
            self.grey = [[grey_of(*p) for p in row] for row in self.rows]
            return
        if self.grey is None:
            raise ValueError(f"{step} needs grey first")
        name, _, value = step.partition("=")
        if name == "threshold":
            t = int(value)
            self.grey = [[binarise(v, t) for v in row] for row in self.grey]
        elif name == "filter":
            self.filter_matrix = filtered(self.grey, self.filter_matrix, int(value))
            self.grey = [row[:] for row in self.filter_matrix]
        else:
            raise ValueError(f"unknown step {step!r}")

    def result_rows(self):
        """The result view: each grey value written into all three bytes of its pixel."""
        return [[(v, v, v) for v in row] for row in self.grey]
