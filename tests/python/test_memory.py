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
