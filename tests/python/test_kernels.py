"""grey, threshold, filter and run on arrays against the oracle, which works the rules out
with exact fractions: awkward sizes, every mask, thresholds at and beyond the byte range,
random pixels and pixels of only 0 and 255 (the masks' sums at their ends)."""

import numpy as np
import pytest

import greylab
from conftest import AWKWARD_SIZES, oracle_rows, random_grey, random_rgb
from oracle.rules import MASKS, UNSHARP_ROW, binarised, filtered, grey_value, run_steps

CONTENTS = [False, True]  # random pixels, extremes only
THRESHOLDS = [-2**31, -1, 0, 1, 127, 128, 255, 256, 2**31 - 1]


def ids(size):
    return f"{size[0]}x{size[1]}"


@pytest.mark.parametrize("extremes", CONTENTS)
@pytest.mark.parametrize("size", AWKWARD_SIZES, ids=ids)
def test_grey_is_the_average_rounded_down(size, extremes):
    rgb = random_rgb(*size, seed=1, extremes=extremes)
    expected = [[grey_value(*pixel) for pixel in row] for row in oracle_rows(rgb)]
    grey = greylab.grey(rgb)
    assert grey.dtype == np.uint8 and grey.shape == size
    assert grey.tolist() == expected


def test_large_arrays_split_between_processors_give_every_row_by_the_rule():
    """Arrays large enough for their rows to be split into parts run at once, and for the
    results to be streamed to memory past the caches, of odd sizes, so that the rows start
    anywhere within a vector: every row, those at the parts' edges included, is the rule's."""
    rgb = random_rgb(4099, 4101, seed=9)
    grey = greylab.grey(rgb)
    assert (grey == rgb.astype(np.uint16).sum(axis=2) // 3).all()
    for threshold in (-1, 0, 1, 128, 255, 256):
        expected = np.where(grey >= threshold, 255, 0).astype(np.uint8)
        assert (greylab.threshold(grey, threshold) == expected).all(), threshold


@pytest.mark.parametrize("threshold", THRESHOLDS)
@pytest.mark.parametrize("size", AWKWARD_SIZES, ids=ids)
def test_threshold_is_white_from_t_on(size, threshold):
    grey = random_grey(*size, seed=2)
    expected = [[binarised(v, threshold) for v in row] for row in grey.tolist()]
    assert greylab.threshold(grey, threshold).tolist() == expected


@pytest.mark.parametrize("extremes", CONTENTS)
@pytest.mark.parametrize("mask", MASKS, ids=lambda mask: mask.short_name)
@pytest.mark.parametrize("size", AWKWARD_SIZES, ids=ids)
def test_filter_is_the_exact_rule_with_a_zero_frame(size, mask, extremes):
    grey = random_grey(*size, seed=3 + mask.row, extremes=extremes)
    height, width = size
    expected = filtered(grey.tolist(), mask.row, [[0] * width for _ in range(height)])
    result = greylab.filter(grey, mask.row)
    assert result.dtype == np.uint8 and result.shape == size
    assert result.tolist() == expected


@pytest.mark.parametrize("mask", MASKS, ids=lambda mask: mask.short_name)
def test_a_mask_by_row_text_short_name_or_record(mask):
    grey = random_grey(9, 11, seed=4)
    by_row = greylab.filter(grey, mask.row)
    for name in (str(mask.row), mask.text, mask.text.upper(), mask.short_name,
                 mask.short_name.upper(), greylab.masks[mask.row], np.int64(mask.row)):
        assert np.array_equal(greylab.filter(grey, name), by_row), name


def test_the_mask_table_is_the_oracle_s():
    assert len(greylab.masks) == len(MASKS)
    for record, mask in zip(greylab.masks, MASKS):
        assert (record.row, record.text, record.short_name) == (mask.row, mask.text,
                                                                mask.short_name)
        assert record.times_nine == (mask.row == UNSHARP_ROW)
        weights = record.weights
        assert weights.dtype == np.float32 and weights.shape == (3, 3)
        assert not weights.flags.writeable
        # Every single-precision weight is the oracle's exact fraction.
        assert [float(w) for w in weights.ravel()] == [float(w) for w in mask.weights]
        assert repr(record) == (f"Mask(row={mask.row}, text={mask.text!r}, "
                                f"short_name={mask.short_name!r})")


# Step lists as greylab-batch takes them, each also worked out by the oracle.
CHAINS = [
    [],
    ["grey"],
    ["grey", "threshold=100"],
    ["grey", "filter=9"],
    ["grey", "filter=5", "threshold=20"],
    ["grey", "filter=0", "filter=8", "grey", "filter=3"],
    ["grey", "threshold=128", "filter=7", "threshold=1"],
]


@pytest.mark.parametrize("steps", CHAINS, ids=lambda steps: ",".join(steps) or "none")
@pytest.mark.parametrize("size", AWKWARD_SIZES, ids=ids)
def test_run_on_an_array_is_the_oracle_s_run(size, steps):
    rgb = random_rgb(*size, seed=5)
    rows = run_steps(oracle_rows(rgb), steps)
    result = greylab.run(rgb, ",".join(steps)) if steps else greylab.run(rgb, [])
    if steps:
        assert result.shape == size
        assert result.tolist() == [[b for (b, g, r) in row] for row in rows]
    else:
        assert np.array_equal(result, rgb)
    assert np.array_equal(greylab.run(rgb, steps), result)  # the list form


@pytest.mark.parametrize("size", AWKWARD_SIZES, ids=ids)
def test_run_and_the_functions_agree(size):
    """The functions (row kernels over the arrays) and run (the windows' steps over a
    bitmap) give the same bytes."""
    rgb = random_rgb(*size, seed=6)
    grey = greylab.grey(rgb)
    assert np.array_equal(greylab.run(rgb, "grey"), grey)
    for mask in range(len(MASKS)):
        assert np.array_equal(greylab.run(rgb, f"grey,filter={mask},threshold=60"),
                              greylab.threshold(greylab.filter(grey, mask), 60))


def test_a_grey_array_is_a_grey_picture():
    grey = random_grey(6, 7, seed=7)
    assert np.array_equal(greylab.run(grey, "grey"), grey)
    assert np.array_equal(greylab.run(grey, []), np.dstack([grey] * 3))


@pytest.mark.parametrize("layout", ["transposed", "reversed", "every-other-column", "fortran",
                                    "read-only"])
def test_any_layout_gives_the_c_order_result(layout):
    rgb = random_rgb(33, 21, seed=8)
    make = {
        "transposed": lambda a: a.transpose(1, 0, 2),
        "reversed": lambda a: a[::-1, ::-1],
        "every-other-column": lambda a: a[:, ::2],
        "fortran": np.asfortranarray,
        "read-only": lambda a: np.frombuffer(a.tobytes(), np.uint8).reshape(a.shape),
    }[layout]
    given = make(rgb)
    contiguous = np.ascontiguousarray(given)
    assert np.array_equal(greylab.grey(given), greylab.grey(contiguous))
    grey_given = make(random_grey(33, 21, seed=9)[:, :, None])[:, :, 0]
    grey = np.ascontiguousarray(grey_given)
    assert np.array_equal(greylab.threshold(grey_given, 99), greylab.threshold(grey, 99))
    for mask in (0, 5, 9):
        assert np.array_equal(greylab.filter(grey_given, mask), greylab.filter(grey, mask))
    assert np.array_equal(greylab.run(given, "grey,filter=3"), greylab.run(contiguous,
                                                                          "grey,filter=3"))


def test_results_are_new_arrays():
    grey = random_grey(5, 5, seed=10)
    before = grey.copy()
    for result in (greylab.threshold(grey, 10), greylab.filter(grey, 0), greylab.run(grey, [])):
        assert result.flags.c_contiguous and result.flags.owndata and result.flags.writeable
        assert not np.shares_memory(result, grey)
    assert np.array_equal(grey, before)
