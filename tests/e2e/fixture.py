#!/usr/bin/env python3
"""Pictures for the end-to-end tests and the files the program should save from them.

  fixture.py source OUT.bmp WIDTH HEIGHT SEED [--top-down]
      a 24-bit picture of seeded random colours that also holds every grey value 0..255,
      each from channels whose average must be truncated (b, g, r = k, k, k+2)
  fixture.py expect SOURCE.bmp OUT.bmp STEP...
      the file "save" should write after the steps: grey | threshold=T | filter=ROW
  fixture.py screen BMP OUT.rgb
      the picture as raw top-down RGB bytes, as a screenshot crop gives them
  fixture.py hostile KIND OUT.bmp
      short (10 bytes beginning "BM"), not-bm (a BMP whose first bytes are not "BM"),
      huge (a sound header claiming 100000 x 100000 pixels over a few bytes of data)
"""

import random
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from oracle import bmp, rules  # noqa: E402


def source_picture(width, height, seed):
    rnd = random.Random(seed)
    ramp = [(k, k, k + 2) for k in range(254)] + [(254, 254, 255), (255, 255, 255)]
    count = width * height
    pixels = ramp[:count] + [
        (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
        for _ in range(max(0, count - len(ramp)))
    ]
    rnd.shuffle(pixels)
    return [pixels[y * width : (y + 1) * width] for y in range(height)]


def hostile(kind):
    if kind == "short":
        return b"BM" + bytes(range(1, 9))
    if kind == "not-bm":
        good = bmp.encode_24([[(1, 2, 3)] * 2] * 2)
        return b"PK" + good[2:]
    if kind == "huge":
        width = height = 100000
        offset = bmp.FILE_HEADER_SIZE + bmp.INFO_HEADER_SIZE
        pixels = bytes(16)
        header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", bmp.INFO_HEADER_SIZE, width, height, 1, 24, 0, 0, 0, 0,
                           0, 0)
        return header + info + pixels
    raise SystemExit(f"unknown hostile kind {kind!r}")


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "source":
        out, width, height, seed = args[0], int(args[1]), int(args[2]), int(args[3])
        top_down = "--top-down" in args[4:]
        bmp.write(out, source_picture(width, height, seed), top_down=top_down)
    elif command == "expect":
        source, out, steps = args[0], args[1], args[2:]
        bmp.write(out, rules.run_steps(bmp.read(source).rows, steps))
    elif command == "screen":
        rows = bmp.read(args[0]).rows
        with open(args[1], "wb") as f:
            f.write(bytes(c for row in rows for b, g, r in row for c in (r, g, b)))
    elif command == "hostile":
        with open(args[1], "wb") as f:
            f.write(hostile(args[0]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
