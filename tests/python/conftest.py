"""What the module's tests share: the module itself (built, on PYTHONPATH), the oracle, the
batch tests' helpers and pictures, greylab-batch (GREYLAB_BATCH), and arrays made from the
oracle's pictures and back."""

import os
import sys
from pathlib import Path

import numpy as np
import pytest

TESTS = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(TESTS), str(TESTS / "batch")]

import greylab  # noqa: E402,F401  (fails the whole tier at once when the module is missing)
import support  # noqa: E402

support.EXE = os.environ.get("GREYLAB_BATCH")

# Height × width: a single pixel, pictures too small to filter, odd sizes that are no
# multiple of any vector width, and one of a few rows of vectors.
AWKWARD_SIZES = [(1, 1), (2, 3), (3, 2), (17, 5), (64, 64)]


def random_rgb(height, width, seed, extremes=False):
    """Random colour pixels; with `extremes` only 0 and 255, which drive the masks' sums to
    their ends (saturation, negative sums)."""
    rng = np.random.default_rng(seed)
    if extremes:
        return rng.choice(np.array([0, 255], np.uint8), (height, width, 3))
    return rng.integers(0, 256, (height, width, 3), dtype=np.uint8)


def random_grey(height, width, seed, extremes=False):
    return random_rgb(height, width, seed, extremes)[:, :, 0].copy()


def oracle_rows(rgb):
    """An (H, W, 3) RGB array as the oracle's rows of (blue, green, red)."""
    return [[(b, g, r) for (r, g, b) in row] for row in rgb.tolist()]


def rgb_of_rows(rows):
    """The oracle's rows of (blue, green, red) as an (H, W, 3) RGB array."""
    return np.array([[(r, g, b) for (b, g, r) in row] for row in rows], np.uint8)


def grey_of_rows(rows):
    """Rows of grey pixels (three equal channels) as an (H, W) array."""
    return np.array([[b for (b, g, r) in row] for row in rows], np.uint8)


@pytest.fixture
def batch():
    """greylab-batch, run as the batch tests run it."""
    if not support.EXE:
        pytest.skip("GREYLAB_BATCH is not set")
    return support.run_batch
