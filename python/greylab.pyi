"""Type stubs of the greylab module (installed as the stub-only package greylab-stubs)."""

import os
from typing import Final, Sequence

import numpy as np
import numpy.typing as npt

__version__: Final[str]

Pixels = npt.NDArray[np.uint8]
Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]

class Error(Exception):
    """A failure greylab-batch would report for a file; str() is its line for it."""

class FileError(Error, OSError):
    """A file that cannot be opened, read, created or written."""

class PictureError(Error, ValueError):
    """A picture that is damaged, of no format greylab reads, or too large."""

class StepError(Error, ValueError):
    """A step that is misspelt, or that the windows would refuse."""

class OutOfMemoryError(Error, MemoryError):
    """A picture that needs more memory than there is."""

class Mask:
    """One mask of the filtering window's list."""

    @property
    def row(self) -> int: ...
    @property
    def text(self) -> str: ...
    @property
    def short_name(self) -> str: ...
    @property
    def weights(self) -> npt.NDArray[np.float32]: ...
    @property
    def times_nine(self) -> bool: ...

masks: Final[tuple[Mask, ...]]

def read(path: Path) -> Pixels:
    """The picture file at `path` as an (H, W, 3) uint8 array, red, green, blue."""

def write(path: Path, array: Pixels, format: str | None = None, quality: int | None = None) -> None:
    """Writes an (H, W) grey or (H, W, 3) RGB uint8 array as a picture file."""

def grey(rgb: Pixels) -> Pixels:
    """The grey tone of an (H, W, 3) array: (H, W) of (R + G + B) // 3."""

def threshold(grey: Pixels, t: int) -> Pixels:
    """An (H, W) array binarised at t: 255 where the value is at least t, 0 elsewhere."""

def filter(grey: Pixels, mask: int | str | Mask) -> Pixels:
    """An (H, W) array filtered by one of the ten masks, with a frame of 0."""

def run(source: Path | Pixels, steps: str | Sequence[str]) -> Pixels:
    """greylab-batch's steps on a picture file or an array; the result as an array."""
