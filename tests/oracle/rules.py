"""What greylab's steps make of a picture, worked out from the rules alone.

Kept deliberately plain (lists of ints, exact fractions) so that it shares nothing with the
program's kernels: the tests compare the program's files with what this computes.

A picture is a list of rows of (blue, green, red) tuples, row 0 at the top; a grey image or
a filter matrix is a list of rows of ints."""

import struct
from dataclasses import dataclass
from fractions import Fraction

# The single-precision float nearest to 1.414, exactly (11861492 / 2^23 = 1.41400003...):
# the weight the masks hold, not the square root of two.
SINGLE_1414 = Fraction(struct.unpack("<f", struct.pack("<f", 1.414))[0])
assert SINGLE_1414 == Fraction(11861492, 2**23)

NEEDS_GREY = "The image needs to be converted to grey tone!"


@dataclass(frozen=True)
class Mask:
    row: int  # the filtering window's list row
    text: str  # the row's text in that list
    short_name: str  # greylab-batch's short name
    weights: tuple  # 3x3, row-major, exact


def _mask(row, text, short_name, *weights):
    return Mask(row, text, short_name, tuple(Fraction(w) for w in weights))


_F = SINGLE_1414  # keeps the table's rows short
MASKS = (
    _mask(0, "Smooth Filter", "smooth", 1, 1, 1, 1, 1, 1, 1, 1, 1),
    _mask(1, "Prewitt Edge Detector X", "prewitt-x", 1, 1, 1, 0, 0, 0, -1, -1, -1),
    _mask(2, "Prewitt Edge Detector Y", "prewitt-y", 1, 0, -1, 1, 0, -1, 1, 0, -1),
    _mask(3, "Sobel Edge Detector X", "sobel-x", 1, 2, 1, 0, 0, 0, -1, -2, -1),
    _mask(4, "Sobel Edge Detector Y", "sobel-y", 1, 0, -1, 2, 0, -2, 1, 0, -1),
    _mask(5, "Frei & Chen Gradient Filter X", "frei-chen-x", 1, _F, 1, 0, 0, 0, -1, -_F, -1),
    _mask(6, "Frei & Chen Gradient Filter Y", "frei-chen-y", 1, 0, -1, _F, 0, -_F, 1, 0, -1),
    _mask(7, "Laplacian I", "laplacian-1", 0, 1, 0, 1, -4, 1, 0, 1, 0),
    _mask(8, "Laplacian II", "laplacian-2", 1, 1, 1, 1, -8, 1, 1, 1, 1),
    _mask(9, "Unsharp Filter", "unsharp", 0, -1, 0, -1, 5, -1, 0, -1, 0),
)
# The one mask whose sum, after the division by 9, is multiplied by 9 again.
UNSHARP_ROW = 9


def grey_value(blue, green, red):
    return (blue + green + red) // 3


def binarised(value, threshold):
    return 255 if value >= threshold else 0


def filtered(grey, mask_row, filter_matrix):
    """The filter matrix after mask `mask_row` is laid over the grey image as it stands (a
    correlation, not a convolution in the strict sense). Only the interior is written: the
    outermost rows and columns keep what `filter_matrix` held."""
    height, width = len(grey), len(grey[0]) if grey else 0
    weights = MASKS[mask_row].weights
    out = [list(row) for row in filter_matrix]
    for i in range(1, height - 1):
        for j in range(1, width - 1):
            s = sum(grey[i - 1 + a][j - 1 + b] * weights[3 * a + b]
                    for a in range(3) for b in range(3))
            v = int(s / 9)  # int() of a Fraction truncates toward zero
            if mask_row == UNSHARP_ROW:
                v *= 9
            out[i][j] = min(255, max(0, v))
    return out


class Refused(Exception):
    """A step the program refuses, with the sentence it shows."""


class WorkingState:
    """One picture's state as the windows keep it from an open on: the grey matrix, the
    filter matrix (cleared at the open and kept between filterings) and the result view."""

    def __init__(self, rows):
        self.source = rows
        self.grey = None  # until the first "grey"
        self.filter_matrix = [[0] * len(row) for row in rows]
        self.result = [list(row) for row in rows]

    def apply(self, step):
        """One step as greylab-batch spells it: grey | threshold=T | filter=ROW."""
        name, _, value = step.partition("=")
        if name == "grey":
            # Starts again from the picture as loaded, whatever ran before.
            self.grey = [[grey_value(*pixel) for pixel in row] for row in self.source]
        elif name in ("threshold", "filter"):
            if self.grey is None:
                raise Refused(NEEDS_GREY)
            if name == "threshold":
                t = int(value)
                self.grey = [[binarised(v, t) for v in row] for row in self.grey]
            else:
                self.filter_matrix = filtered(self.grey, int(value), self.filter_matrix)
                self.grey = [list(row) for row in self.filter_matrix]
        else:
            raise ValueError(f"unknown step {step!r}")
        self.result = grey_rows(self.grey)


def grey_rows(values):
    """Rows of grey pixels (all three channels equal) from rows of grey values."""
    return [[(v, v, v) for v in row] for row in values]


def run_steps(rows, steps):
    """The result view after the steps, from a fresh open of `rows`."""
    state = WorkingState(rows)
    for step in steps:
        state.apply(step)
    return state.result
