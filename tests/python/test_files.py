"""read, write and run on files, against greylab-batch on the same files: the pictures of
the batch tests in every format greylab-batch reads (each with the pixels the oracle or the
JPEG library's own decoder gives), the files greylab-batch writes compared byte for byte
with what write makes of run's result, the format rules, and every failure with the line
greylab-batch prints for it."""

import os
import shutil
from pathlib import Path

import numpy as np
import pytest

import greylab
import greylab.dask
import support
import test_formats
import test_webp_heif_gif_jxl
from conftest import grey_of_rows, random_rgb, rgb_of_rows
from oracle import bmp, png

STEP_LISTS = [[], ["grey"], ["grey", "filter=sobel-x", "threshold=20"], ["grey", "filter=unsharp"]]


def bmp_cases():
    rows = support.random_picture(13, 5, seed=50)
    indices = [[(7 * x + 31 * y) % 256 for x in range(13)] for y in range(5)]
    return [("24", bmp.encode_24(rows), rows),
            ("24-top-down", bmp.encode_24(rows, top_down=True), rows),
            ("24-core-header", bmp.encode_24(rows, core_header=True), rows),
            ("8-palette", bmp.encode_8(indices), [[(i, i, i) for i in row] for row in indices])]


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """Every case as a file named after its table: {file name: expected rows}."""
    folder = tmp_path_factory.mktemp("inputs")
    tables = {"bmp": bmp_cases(), "png": test_formats.PNG_CASES, "pnm": test_formats.pnm_cases(),
              "jpg": test_formats.jpeg_cases(), "tif": test_formats.tiff_cases()}
    files = {}
    for extension, cases in tables.items():
        for name, data, expected in cases:
            path = folder / f"{extension}-{name}.{extension}"
            path.write_bytes(data)
            files[path] = expected
    for name, suffix, data, expected in test_webp_heif_gif_jxl.cases():
        path = folder / f"{name.replace(' ', '-')}.{suffix}"
        path.write_bytes(data)
        files[path] = expected
    return files


def test_read_gives_every_format_as_greylab_batch_reads_it(inputs):
    for path, expected in inputs.items():
        picture = greylab.read(path)
        assert picture.dtype == np.uint8 and picture.flags.c_contiguous
        assert np.array_equal(picture, rgb_of_rows(expected)), path.name


@pytest.mark.parametrize("steps", STEP_LISTS, ids=lambda steps: ",".join(steps) or "none")
def test_run_gives_the_pixels_greylab_batch_writes(inputs, batch, tmp_path, steps):
    """One greylab-batch run over every input; each of its files is the bytes write() makes
    of run()'s result. (The grey tone refuses the 8-bit BMP: the failures' test has it.)"""
    files = [path for path in inputs if not (steps and path.name.startswith("bmp-8"))]
    args = ["--steps", ",".join(steps)] if steps else []
    result = batch(*args, "--format", "ppm", "-d", tmp_path / "batch", *files)
    assert result.returncode == 0, result.stderr
    for path in files:
        ours = tmp_path / f"{path.stem}.ppm"
        greylab.write(ours, greylab.run(path, steps))
        theirs = tmp_path / "batch" / f"{path.stem}.ppm"
        assert ours.read_bytes() == theirs.read_bytes(), path.name


# Output names and --format values, for a colour and for a grey picture.
OUTPUT_NAMES = ["x.bmp", "x.PNG", "x.jpg", "x.jpeg", "x.jpe", "x.tif", "x.tiff", "x.pgm",
                "x.ppm", "x.pnm", "x.webp", "x.avif", "x.dat", "x"]
FORMAT_NAMES = ["bmp", "png", "jpeg", "JPG", "tiff", "tif", "pgm", "ppm", "pnm", "webp", "AVIF"]


@pytest.fixture(params=["colour", "grey"])
def picture(request, tmp_path):
    """(array, a PNG file of it) for a colour or a grey picture."""
    rgb = random_rgb(9, 14, seed=51)
    array = rgb if request.param == "colour" else rgb[:, :, 1].copy()
    rows = [[(p,) for p in row] for row in array.tolist()] if array.ndim == 2 else array.tolist()
    path = tmp_path / "picture.png"
    path.write_bytes(png.encode(rows, png.GREY if array.ndim == 2 else png.RGB, 8))
    return array, path


@pytest.mark.parametrize("name", OUTPUT_NAMES)
def test_write_takes_the_format_from_the_name_as_greylab_batch(picture, batch, tmp_path, name):
    array, source = picture
    (tmp_path / "batch").mkdir()
    (tmp_path / "ours").mkdir()
    assert batch("-o", tmp_path / "batch" / name, source).returncode == 0
    greylab.write(tmp_path / "ours" / name, array)
    assert (tmp_path / "ours" / name).read_bytes() == (tmp_path / "batch" / name).read_bytes()
    assert os.listdir(tmp_path / "ours") == [name]  # nothing beside it: the write was atomic


@pytest.mark.parametrize("quality", [None, 1, 50, 100])
@pytest.mark.parametrize("format", FORMAT_NAMES)
def test_write_takes_format_and_quality_as_greylab_batch(picture, batch, tmp_path, format,
                                                           quality):
    array, source = picture
    options = ["--quality", quality] if quality else []
    assert batch("--format", format, *options, "-o", tmp_path / "batch.out",
                 source).returncode == 0
    greylab.write(tmp_path / "ours.out", array, format=format,
                  **({"quality": quality} if quality else {}))
    assert (tmp_path / "ours.out").read_bytes() == (tmp_path / "batch.out").read_bytes()


def test_write_replaces_a_file_and_reads_back(tmp_path):
    rgb = random_rgb(5, 4, seed=52)
    target = tmp_path / "picture.png"
    target.write_bytes(b"an older file")
    greylab.write(target, rgb)
    assert np.array_equal(greylab.read(target), rgb)
    assert os.listdir(tmp_path) == ["picture.png"]


def test_paths_are_str_bytes_or_path_like_and_minus_is_a_file(tmp_path, monkeypatch):
    rgb = random_rgb(3, 2, seed=53)
    monkeypatch.chdir(tmp_path)
    greylab.write("-", rgb)  # a file named "-", not standard output: BMP by its name
    assert (tmp_path / "-").read_bytes()[:2] == b"BM"
    for path in ("-", b"-", Path("-"), tmp_path / "-", os.fsencode(tmp_path / "-")):
        assert np.array_equal(greylab.read(path), rgb), path


def test_an_empty_bmp_file_is_a_picture_of_no_pixels(tmp_path, batch):
    """As the windows open it: no failure, no pixels; the grey tone then refuses it."""
    empty = tmp_path / "empty.bmp"
    empty.write_bytes(b"")
    assert greylab.read(empty).shape == (0, 0, 3)
    assert greylab.run(empty, []).shape == (0, 0, 3)


def failing_inputs(folder):
    """{path: steps} of inputs greylab-batch fails, each for another reason."""
    (folder / "folder.png").mkdir()
    colour_png = png.encode(random_rgb(4, 4, seed=54).tolist(), png.RGB, 8)
    files = {
        "empty.png": b"",
        "noise.png": bytes(range(7, 250)),
        "truncated.png": colour_png[:60],
        "short.bmp": b"BM\0\0\0",
        "not-a-bmp.bmp": b"XY" + bytes(40),
        "ppm-named.bmp": support.as_ppm(support.random_picture(3, 2, seed=55)),
        # Wider than any row can be, which every path refuses alike (greylab-batch's
        # streamed path takes any picture its format can describe).
        "oversized.pnm": b"P6\n3000000000 1\n255\n" + bytes(64),
        "grey-palette.bmp": bmp.encode_8([[1, 2], [3, 4]]),  # refused by the grey tone
        "colour.bmp": bmp.encode_24(support.random_picture(3, 3, seed=56)),
    }
    for name, data in files.items():
        (folder / name).write_bytes(data)
    cases = {folder / name: ["grey"] for name in [*files, "folder.png", "missing.png"]}
    cases[folder / "colour.bmp"] = ["threshold=10"]  # refused: no grey tone yet
    return cases


KINDS = {"missing.png": greylab.FileError, "folder.png": greylab.FileError,
         "grey-palette.bmp": greylab.StepError, "colour.bmp": greylab.StepError}


def test_failures_say_what_greylab_batch_says(tmp_path, batch):
    cases = failing_inputs(tmp_path)
    for path, steps in cases.items():
        result = batch("-s", ",".join(steps), "-d", tmp_path / "out", path)
        assert result.returncode == 1, path.name
        prefix = f"{path}: "
        line = result.stderr.decode()
        assert line.startswith(prefix) and line.endswith("\n") and line.count("\n") == 1, line
        reason = line[len(prefix):-1]
        kind = KINDS.get(path.name, greylab.PictureError)
        with pytest.raises(kind) as raised:
            greylab.run(path, steps)
        assert str(raised.value) == reason, path.name
        if kind is not greylab.StepError:
            with pytest.raises(kind) as raised:
                greylab.read(path)
            assert str(raised.value) == reason, path.name


@pytest.mark.parametrize("steps", ["blur", "grey,,threshold=1", "threshold=1.5",
                                   "threshold=2147483648", "filter=10", "filter=sobel",
                                   ["grey", "threshold=abc"], ["grey,threshold=1"]])
def test_misspelt_steps_say_what_greylab_batch_says(tmp_path, batch, steps):
    """A str is a --steps list, a list's items are --step options."""
    source = tmp_path / "in.bmp"
    source.write_bytes(bmp.encode_24(support.random_picture(2, 2, seed=57)))
    options = (["--steps", steps] if isinstance(steps, str)
               else [argument for step in steps for argument in ("--step", step)])
    result = batch(*options, "-o", tmp_path / "out.bmp", source)
    assert result.returncode == 2
    expected = result.stderr.decode().splitlines()[0]
    for source_argument in (source, greylab.read(source)):
        with pytest.raises(greylab.StepError) as raised:
            greylab.run(source_argument, steps)
        assert f"greylab-batch: {raised.value}" == expected


@pytest.mark.parametrize("limit", [4096, "4K", "1m"])
def test_the_memory_limit_refuses_as_greylab_batch_does(tmp_path, batch, limit):
    """A lossless WebP of 40 x 30 pixels: libwebp is estimated at a megabyte and some."""
    source = tmp_path / "in.webp"
    greylab.write(source, random_rgb(30, 40, seed=3))
    result = batch("--memory-limit", str(limit), "-s", "grey", "-d", tmp_path / "out", source)
    assert result.returncode == 1
    reason = result.stderr.decode()[len(f"{source}: "):-1]
    assert reason.startswith("WebP: decoding needs an estimated "), reason
    for call in (lambda: greylab.read(source, memory_limit=limit),
                 lambda: greylab.run(source, "grey", memory_limit=limit),
                 lambda: greylab.dask.read(source, memory_limit=limit)):
        with pytest.raises(greylab.PictureError) as raised:
            call()
        assert str(raised.value) == reason
    within = greylab.read(source)
    for limit_within in (None, "2M", "2MiB", 2 << 20):
        assert np.array_equal(greylab.read(source, memory_limit=limit_within), within)
        assert np.array_equal(greylab.run(source, [], memory_limit=limit_within), within)
        assert np.array_equal(greylab.dask.read(source, memory_limit=limit_within).compute(),
                              within)


def test_the_kinds_are_the_built_in_exceptions_of_theirs():
    assert issubclass(greylab.FileError, (greylab.Error, OSError))
    for kind, builtin in [(greylab.FileError, OSError), (greylab.PictureError, ValueError),
                          (greylab.StepError, ValueError),
                          (greylab.OutOfMemoryError, MemoryError)]:
        assert issubclass(kind, greylab.Error) and issubclass(kind, builtin)
    assert not issubclass(greylab.PictureError, OSError)
    assert not issubclass(greylab.FileError, ValueError)


def test_write_failures_say_what_greylab_batch_says(tmp_path, batch):
    source = tmp_path / "in.png"
    rgb = random_rgb(3, 3, seed=58)
    source.write_bytes(png.encode(rgb.tolist(), png.RGB, 8))
    (tmp_path / "folder.png").mkdir()
    for target in (tmp_path / "missing" / "out.png", tmp_path / "folder.png",
                   Path("/proc/out.bmp")):
        result = batch("-o", target, source)
        assert result.returncode == 1
        with pytest.raises(greylab.FileError) as raised:
            greylab.write(target, rgb)
        assert f"{source}: {raised.value}\n" == result.stderr.decode()
    assert sorted(os.listdir(tmp_path)) == ["folder.png", "in.png"]
    shutil.rmtree(tmp_path / "folder.png")
