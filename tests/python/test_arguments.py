"""Wrong arguments of every kind, for every function: TypeError for the wrong kind of
object, ValueError for a wrong shape, an empty array or a value out of range, each message
naming the function, the parameter and what it expected."""

import numpy as np
import pytest

import greylab

RGB = np.zeros((4, 5, 3), np.uint8)
GREY = np.zeros((4, 5), np.uint8)

# (call, exception, words the message must hold)
CASES = [
    # pictures: not arrays, wrong dtypes, wrong shapes, no pixels
    (lambda: greylab.grey([[[1, 2, 3]]]), TypeError, ["grey()", "'rgb'", "numpy array", "list"]),
    (lambda: greylab.grey(None), TypeError, ["'rgb'", "NoneType"]),
    (lambda: greylab.grey(RGB.astype(np.float32)), TypeError, ["uint8", "(H, W, 3)", "float32"]),
    (lambda: greylab.grey(RGB.astype(np.int8)), TypeError, ["uint8", "int8"]),
    (lambda: greylab.grey(RGB.astype(bool)), TypeError, ["uint8", "bool"]),
    (lambda: greylab.grey(GREY), ValueError, ["(H, W, 3)", "(4, 5)"]),
    (lambda: greylab.grey(np.zeros((4, 5, 4), np.uint8)), ValueError, ["(H, W, 3)", "(4, 5, 4)"]),
    (lambda: greylab.grey(np.zeros(7, np.uint8)), ValueError, ["(H, W, 3)", "(7,)"]),
    (lambda: greylab.grey(np.zeros((0, 5, 3), np.uint8)), ValueError, ["one row", "(0, 5, 3)"]),
    (lambda: greylab.grey(np.zeros((5, 0, 3), np.uint8)), ValueError, ["one column", "(5, 0, 3)"]),
    (lambda: greylab.threshold(RGB, 1), ValueError, ["threshold()", "'grey'", "(H, W)",
                                                     "(4, 5, 3)"]),
    (lambda: greylab.threshold(GREY.astype(np.uint16), 1), TypeError, ["uint8", "uint16"]),
    (lambda: greylab.threshold(np.zeros((0, 0), np.uint8), 1), ValueError, ["one row"]),
    (lambda: greylab.filter(RGB, 0), ValueError, ["filter()", "'grey'", "(H, W)"]),
    (lambda: greylab.filter(GREY.astype(np.float64), 0), TypeError, ["uint8", "float64"]),
    (lambda: greylab.write("x.png", np.zeros((3, 3, 2), np.uint8)), ValueError,
     ["write()", "'array'", "(H, W)", "(H, W, 3)"]),
    (lambda: greylab.write("x.png", np.zeros((3, 0), np.uint8)), ValueError, ["one column"]),
    (lambda: greylab.run(np.zeros((3, 3), np.int32), "grey"), TypeError, ["run()", "'source'",
                                                                          "uint8", "int32"]),
    (lambda: greylab.run(12, "grey"), TypeError, ["run()", "'source'", "path", "array", "int"]),
    # thresholds
    (lambda: greylab.threshold(GREY, 1.5), TypeError, ["'t'", "whole number", "float"]),
    (lambda: greylab.threshold(GREY, "128"), TypeError, ["'t'", "str"]),
    (lambda: greylab.threshold(GREY, True), TypeError, ["'t'", "bool"]),
    (lambda: greylab.threshold(GREY, 2**31), ValueError, ["-2147483648 to 2147483647",
                                                          "2147483648"]),
    (lambda: greylab.threshold(GREY, -2**31 - 1), ValueError, ["-2147483649"]),
    (lambda: greylab.threshold(GREY, 10**30), ValueError, [str(10**30)]),
    # masks
    (lambda: greylab.filter(GREY, 10), ValueError, ["'mask'", "0 to 9", "10"]),
    (lambda: greylab.filter(GREY, -1), ValueError, ["'mask'", "-1"]),
    (lambda: greylab.filter(GREY, "sobel"), ValueError, ["unknown mask 'sobel'", "short name"]),
    (lambda: greylab.filter(GREY, ""), ValueError, ["unknown mask ''"]),
    (lambda: greylab.filter(GREY, 1.0), TypeError, ["'mask'", "float"]),
    (lambda: greylab.filter(GREY, None), TypeError, ["'mask'", "NoneType"]),
    (lambda: greylab.filter(GREY, [0]), TypeError, ["'mask'", "list"]),
    # paths, formats, qualities
    (lambda: greylab.read(5), TypeError, ["read()", "'path'", "str or os.PathLike", "int"]),
    (lambda: greylab.read("a\0b.png"), ValueError, ["'path'", "null byte"]),
    (lambda: greylab.write(None, RGB), TypeError, ["write()", "'path'", "NoneType"]),
    (lambda: greylab.write("x.png", RGB, format="gif"), ValueError,
     ["'format'", "unknown format 'gif'", "bmp, png, jpeg, tiff, pgm, ppm, pnm, webp or avif"]),
    (lambda: greylab.write("x.png", RGB, format=3), TypeError, ["'format'", "int"]),
    (lambda: greylab.write("x.jpg", RGB, quality=0), ValueError, ["'quality'", "1 to 100", "0"]),
    (lambda: greylab.write("x.jpg", RGB, quality=101), ValueError, ["101"]),
    (lambda: greylab.write("x.jpg", RGB, quality=90.0), TypeError, ["'quality'", "float"]),
    # memory limits
    (lambda: greylab.read("x.webp", memory_limit=1.5), TypeError,
     ["read()", "'memory_limit'", "whole number of bytes", "'512M'", "float"]),
    (lambda: greylab.read("x.webp", memory_limit=True), TypeError, ["'memory_limit'", "bool"]),
    (lambda: greylab.read("x.webp", memory_limit=b"2M"), TypeError, ["'memory_limit'", "bytes"]),
    (lambda: greylab.read("x.webp", memory_limit=0), ValueError, ["'memory_limit'", "0"]),
    (lambda: greylab.run("x.webp", "grey", memory_limit="2Q"), ValueError,
     ["run()", "'memory_limit'", "K, M or G", "'2Q'"]),
    (lambda: greylab.run("x.webp", "grey", memory_limit="0"), ValueError, ["'0'"]),
    # steps
    (lambda: greylab.run(RGB, 3), TypeError, ["run()", "'steps'", "'grey,threshold=128'", "int"]),
    (lambda: greylab.run(RGB, b"grey"), TypeError, ["'steps'", "bytes"]),
    (lambda: greylab.run(RGB, ["grey", 3]), TypeError, ["'steps'", "str", "int"]),
]


@pytest.mark.parametrize("call, exception, words", CASES)
def test_wrong_arguments_are_refused_saying_what_was_expected(call, exception, words, tmp_path,
                                                              monkeypatch):
    monkeypatch.chdir(tmp_path)  # nothing may be written, not even by a failing write
    with pytest.raises(exception) as raised:
        call()
    assert type(raised.value) is exception  # the built-in itself, not a greylab.Error
    for word in words:
        assert word in str(raised.value)
    assert list(tmp_path.iterdir()) == []


def test_numpy_integers_are_whole_numbers():
    grey = np.arange(20, dtype=np.uint8).reshape(4, 5)
    for t in (np.int32(7), np.uint8(7), np.int64(7)):
        assert np.array_equal(greylab.threshold(grey, t), greylab.threshold(grey, 7))
    assert np.array_equal(greylab.filter(grey, np.uint8(3)), greylab.filter(grey, 3))


def test_signatures_and_help_name_the_types():
    assert greylab.grey.__doc__.startswith("grey(rgb: numpy.ndarray[numpy.uint8]) -> ")
    assert "format: str | None = None, quality: int | None = None" in greylab.write.__doc__
    assert "mask: int | str | greylab.Mask" in greylab.filter.__doc__
    assert "steps: str | Sequence[str]" in greylab.run.__doc__
