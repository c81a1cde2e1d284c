"""Type stubs of the greylab module (installed as the stub-only package greylab-stubs).
Made from the built module by python/make_stub.py: do not edit by hand."""

import os
from typing import Final, Sequence

import numpy as np
import numpy.typing as npt

Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
Pixels = npt.NDArray[np.uint8]

__version__: Final[str]

class Error(Exception):
    """
    A failure greylab-batch would report for a file; str() of it is the line the tool prints
    after the file's name.
    """

class FileError(Error, OSError):
    """A file that cannot be opened, read, created or written (also an OSError)."""

class PictureError(Error, ValueError):
    """A picture that is damaged, of no format greylab reads, or too large (also a ValueError)."""

class StepError(Error, ValueError):
    """
    A step that is misspelt, or that the windows would refuse with the sentence given (also a
    ValueError).
    """

class OutOfMemoryError(Error, MemoryError):
    """A picture that needs more memory than there is (also a MemoryError)."""

class Mask:
    """
    One mask of the filtering window's list: greylab.masks holds the ten of them, in the
    list's order.
    """

    @property
    def row(self) -> int:
        """The row of the filtering window's list, 0 to 9."""

    @property
    def text(self) -> str:
        """The row's text, as the list shows it."""

    @property
    def short_name(self) -> str:
        """The name typed in a shell, as in greylab-batch --steps filter=sobel-x."""

    @property
    def weights(self) -> npt.NDArray[np.float32]:
        """
        The weights, a 3 x 3 float32 array laid over each pixel's neighbourhood as it stands
        (a correlation).
        """

    @property
    def times_nine(self) -> bool:
        """Whether the sum, divided by 9 and truncated, is multiplied by 9 again."""

masks: Final[tuple[Mask, ...]]

def read(path: Path, memory_limit: int | str | None = None) -> Pixels:
    """The picture file at `path` as an (H, W, 3) uint8 array, red, green, blue."""

def write(path: Path, array: Pixels, format: str | None = None, quality: int | None = None) -> None:
    """Writes `array`, (H, W) grey or (H, W, 3) RGB uint8, as a picture file."""

def grey(rgb: Pixels) -> Pixels:
    """The grey tone of `rgb`, (H, W, 3) uint8 RGB: (H, W) uint8 of (R + G + B) // 3."""

def threshold(grey: Pixels, t: int) -> Pixels:
    """`grey`, (H, W) uint8, binarised at `t`: 255 where a value is at least t, else 0."""

def filter(grey: Pixels, mask: int | str | Mask) -> Pixels:
    """`grey`, (H, W) uint8, filtered by one of the ten masks: (H, W) uint8."""

def run(source: Path | Pixels, steps: str | Sequence[str], memory_limit: int | str | None = None) -> Pixels:
    """greylab-batch's steps on a picture file or an array; the result as an array."""
