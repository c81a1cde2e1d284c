#!/usr/bin/env python3
"""Every netpbm kind in, against netpbm's own tools as the reference: pictures made by
pgmramp, ppmpat and pbmtext, turned by netpbm into plain and raw bitmaps, greymaps and
pixmaps (P1 to P6) at several maxvals and into PAM (P7) of each tuple type greylab reads,
alpha included (pamstack). netpbm's pamtable reads each file's samples back; the expected
8-bit pixels follow from them by the documented formulas:
  v8 = floor((v * 255 + floor(maxval / 2)) / maxval)
  over white: floor((n * 255 + floor(M * M / 2)) / (M * M)), n = c * a + M * (M - a)
Pillow reads the maxval-255 kinds as a second reference. Each file goes through the default
(streamed) path and the whole-picture path with the same result, and greylab's own output
reads back in netpbm.

Usage: test_pnm_kinds.py PATH/TO/greylab-batch [unittest arguments]"""

import re
import shutil
import subprocess
import unittest

import support
from support import BatchTest, run_batch
from oracle import pnm

try:
    from PIL import Image
except ImportError:  # Pillow is optional: netpbm stays the reference
    Image = None

NETPBM = all(shutil.which(tool) for tool in
             ("pgmramp", "ppmpat", "pbmtext", "pamdepth", "pnmtoplainpnm", "pamtopam",
              "pamstack", "pamtable", "pamfile"))


def netpbm(*command, data=b""):
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          check=True, timeout=60).stdout


def samples_of(data):
    """(maxval, tuple type, rows of tuples) as netpbm reads the file."""
    # pamfile -machine: "stdin: KIND RAW|PLAIN WIDTH HEIGHT DEPTH MAXVAL TUPLTYPE"
    description = netpbm("pamfile", "-machine", data=data).decode().split()
    maxval = int(description[6])
    rows = []
    for line in netpbm("pamtable", "-tuple", data=data).decode().splitlines():
        rows.append([tuple(int(v) for v in t.split(","))
                     for t in re.findall(r"\(([\d,]+)\)", line)])
    return maxval, rows


def expected_bgr(maxval, rows):
    def scaled(v):
        return (v * 255 + maxval // 2) // maxval

    def over_white(c, a):
        square = maxval * maxval
        return ((c * a + maxval * (maxval - a)) * 255 + square // 2) // square

    out = []
    for row in rows:
        line = []
        for t in row:
            if len(t) == 1:
                line.append((scaled(t[0]),) * 3)
            elif len(t) == 3:
                line.append((scaled(t[2]), scaled(t[1]), scaled(t[0])))
            elif len(t) == 2:
                line.append((over_white(t[0], t[1]),) * 3)
            else:
                line.append((over_white(t[2], t[3]), over_white(t[1], t[3]),
                             over_white(t[0], t[3])))
        out.append(line)
    return out


def pillow_bgr(path):
    with Image.open(path) as picture:
        rgb = picture.convert("RGB")
        width, height = rgb.size
        pixels = list(rgb.getdata())
    return [[pixels[y * width + x][::-1] for x in range(width)] for y in range(height)]


def kinds():
    """name → file bytes, made by netpbm."""
    ramp = netpbm("pgmramp", "-diagonal", "37", "11")
    colours = netpbm("ppmpat", "-camo", "-randomseed=7", "29", "13")
    text = netpbm("pbmtext", "-builtin", "fixed", "Grey")
    files = {
        "raw.pbm": text,
        "raw.pgm": ramp,
        "raw.ppm": colours,
        "plain.pbm": netpbm("pnmtoplainpnm", data=text),
        "plain.pgm": netpbm("pnmtoplainpnm", data=ramp),
        "plain.ppm": netpbm("pnmtoplainpnm", data=colours),
        "bw.pam": netpbm("pamtopam", data=text),
        "grey.pam": netpbm("pamtopam", data=ramp),
        "rgb.pam": netpbm("pamtopam", data=colours),
    }
    for maxval in (1, 7, 1000, 65535):
        files[f"raw-{maxval}.pgm"] = netpbm("pamdepth", str(maxval), data=ramp)
        files[f"raw-{maxval}.ppm"] = netpbm("pamdepth", str(maxval), data=colours)
        files[f"plain-{maxval}.ppm"] = netpbm("pnmtoplainpnm",
                                              data=files[f"raw-{maxval}.ppm"])
        files[f"rgb-{maxval}.pam"] = netpbm("pamtopam", data=files[f"raw-{maxval}.ppm"])
    return files


def with_alpha(folder):
    """PAM pictures with alpha, stacked by netpbm from a picture and a ramp of alpha."""
    colours = netpbm("ppmpat", "-camo", "-randomseed=7", "29", "13")
    grey = netpbm("pgmramp", "-diagonal", "29", "13")
    alpha = netpbm("pgmramp", "-lr", "29", "13")
    files = {}
    for maxval in (255, 65535, 100):
        plane = folder / f"alpha-{maxval}.pam"
        plane.write_bytes(netpbm("pamdepth", str(maxval), data=alpha))
        for name, source, tuple_type in (("rgba", colours, "RGB_ALPHA"),
                                         ("ga", grey, "GRAYSCALE_ALPHA")):
            picture = folder / f"{name}-{maxval}-plain.pam"
            picture.write_bytes(netpbm("pamdepth", str(maxval), data=source))
            files[f"{name}-{maxval}.pam"] = netpbm("pamstack", "-tupletype", tuple_type,
                                                   str(picture), str(plane))
    return files


class PnmKindsTest(BatchTest):
    def setUp(self):
        super().setUp()
        # netpbm is the reference: without it this test would prove nothing, so it fails.
        self.assertTrue(NETPBM, "netpbm's tools are missing (scripts/install-deps.sh test)")

    def decoded(self, source, path):
        out = self.dir / f"out-{path or 'default'}-{source.name}.pnm"
        result = run_batch("-o", out, source, path=path)
        self.assert_exit(result, 0)
        return out.read_bytes()

    def check(self, files):
        for name, data in files.items():
            with self.subTest(file=name):
                source = self.write(f"in/{name}", data)
                streamed = self.decoded(source, None)
                whole = self.decoded(source, "whole")
                self.assertEqual(streamed, whole, "the row reader and the whole decode differ")
                _, rows = support.read_picture(streamed)
                maxval, samples = samples_of(data)
                self.assertEqual(rows, expected_bgr(maxval, samples))
                # What greylab wrote reads back in netpbm as the same pixels.
                back_maxval, back = samples_of(streamed)
                self.assertEqual(expected_bgr(back_maxval, back), rows)
                if Image is not None and maxval in (1, 255) and not name.endswith(".pam"):
                    self.assertEqual(rows, pillow_bgr(source), "Pillow reads it otherwise")

    def test_plain_and_raw_kinds_at_every_maxval(self):
        self.check(kinds())

    def test_pam_with_alpha_over_white(self):
        self.check(with_alpha(self.dir))

    def test_the_first_of_several_pictures_is_taken(self):
        first = netpbm("pgmramp", "-lr", "8", "3")
        second = netpbm("ppmpat", "-camo", "-randomseed=3", "5", "5")
        self.check({"two.pnm": first + second})
        # netpbm's own reading of the stream's first picture is the reference above; the
        # size confirms the second was not taken.
        out = self.decoded(self.write("in/three.pnm", first + second + first), None)
        self.assertEqual(len(pnm.decode(out)[2][0]), 8)


if __name__ == "__main__":
    support.main()
