"""Arrays in C order are read where they lie. Measured as the growth of the peak resident
memory during one call, in a process of its own: a C-order argument grows it by the result
alone, while the same pixels in another layout (which must be copied) grow it by the copy
as well, which shows that the measurement would see a copy. And a call leaves none of its
pixel blocks behind: what it held while it ran goes back to the system as it returns."""

import subprocess
import sys

import pytest

MEASURE = r"""
import sys
import numpy as np
import greylab

function, layout = sys.argv[1], sys.argv[2]
shape = (4000, 6000, 3) if function == "grey" else (6000, 8000)
pixels = np.full(shape, 7, np.uint8)  # every page touched
argument = pixels if layout == "c" else pixels[::-1]  # the same bytes, rows upside down
call = {"grey": lambda: greylab.grey(argument),
        "threshold": lambda: greylab.threshold(argument, 5),
        "filter": lambda: greylab.filter(argument, "sobel-x")}[function]

def status(field):
    for line in open("/proc/self/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1]) * 1024

open("/proc/self/clear_refs", "w").write("5")  # the peak starts again from here
before = status("VmRSS")
result = call()
print(status("VmHWM") - before, pixels.nbytes, result.nbytes)
"""


@pytest.mark.parametrize("function", ["grey", "threshold", "filter"])
def test_c_order_arguments_are_not_copied(function):
    growth = {}
    for layout in ("c", "reversed"):
        out = subprocess.run([sys.executable, "-c", MEASURE, function, layout], check=True,
                             capture_output=True, text=True, timeout=300).stdout
        grown, argument_bytes, result_bytes = map(int, out.split())
        growth[layout] = grown
    slack = 8 << 20  # scratch rows, the interpreter's own small allocations
    assert growth["c"] < result_bytes + slack, growth
    assert growth["reversed"] > result_bytes + argument_bytes * 9 // 10, growth


LEFT_BEHIND = r"""
import numpy as np
import greylab

def resident(field):
    for line in open("/proc/self/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1]) * 1024

rgb = np.full((4000, 6000, 3), 7, np.uint8)  # every page touched
open("/proc/self/clear_refs", "w").write("5")
before = resident("VmRSS")
result = greylab.run(rgb, "grey,filter=sobel-x,threshold=90")
del result
print(resident("VmHWM") - before, resident("VmRSS") - before)
"""


def test_a_call_keeps_no_pixel_blocks_after_it_returns():
    out = subprocess.run([sys.executable, "-c", LEFT_BEHIND], check=True, capture_output=True,
                         text=True, timeout=300).stdout
    peak, left = map(int, out.split())
    grey_bytes = 4000 * 6000
    assert peak > 2 * grey_bytes, (peak, left)  # the call's blocks were seen while it ran
    assert left < grey_bytes // 2, (peak, left)  # and none of them is held after it


BEYOND_THE_LIMIT = r"""
import sys
import numpy as np
import greylab

def resident(field):
    for line in open("/proc/self/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1]) * 1024

path, steps = sys.argv[1], sys.argv[2]
open("/proc/self/clear_refs", "w").write("5")
before = resident("VmRSS")
result = greylab.run(path, steps)
grown = resident("VmHWM") - before
# Every row of the picture is the same, so every inner row of the result is too.
print(grown, result.nbytes, *result.shape,
      int((result[1:-1] != result[1]).any()), result[0].any(), result[-1].any())
np.save(sys.argv[3], result[:3])
"""


def test_run_takes_a_file_beyond_the_limit_in_the_memory_of_its_result(tmp_path):
    """A file of more pixels than the windows may hold (2^28) goes through run() as
    greylab-batch reads it, a band of rows at a time, into the result array: the peak grows
    by the result and little more, and the result is the small picture's, row for row."""
    import zlib

    import numpy as np
    import greylab

    from oracle import png

    side = 16400  # 268,960,000 pixels
    row = bytes((x * 7 + x // 13) % 256 if c == 0 else (x * 3) % 256 if c == 1 else
                (x * 11) % 256 for x in range(side) for c in range(3))
    big = tmp_path / "big.png"
    with open(big, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        header = side.to_bytes(4, "big") * 2 + bytes([8, 2, 0, 0, 0])

        def chunk(kind, data):
            out.write(len(data).to_bytes(4, "big") + kind + data)
            out.write(zlib.crc32(kind + data).to_bytes(4, "big"))

        chunk(b"IHDR", header)
        deflate = zlib.compressobj(1)
        stored = bytearray()
        for _ in range(side):
            stored += deflate.compress(b"\0" + row)
            if len(stored) > 1 << 22:
                chunk(b"IDAT", bytes(stored))
                stored.clear()
        stored += deflate.flush()
        chunk(b"IDAT", bytes(stored))
        chunk(b"IEND", b"")
    steps = "grey,filter=smooth,threshold=128"
    out = subprocess.run([sys.executable, "-c", BEYOND_THE_LIMIT, big, steps,
                          tmp_path / "top.npy"], check=True, capture_output=True, text=True,
                         timeout=600).stdout.split()
    grown, result_bytes, height, width, inner_differ, first_set, last_set = map(
        lambda v: int(v == "True") if v in ("True", "False") else int(v), out)
    assert (height, width) == (side, side)
    assert grown < result_bytes + (32 << 20), (grown, result_bytes)
    assert (inner_differ, first_set, last_set) == (0, 0, 0)  # the border rows are 0
    pixels = [[tuple(row[3 * x:3 * x + 3]) for x in range(side)]] * 5
    small = tmp_path / "small.png"
    small.write_bytes(png.encode(pixels, png.RGB, 8))
    expected = greylab.run(small, steps)
    top = np.load(tmp_path / "top.npy")
    assert (top == expected[:3]).all()
