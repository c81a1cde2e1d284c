"""Binary netpbm greymaps (P5) and pixmaps (P6), written and read with the standard library.
Pixels are tuples of samples (one for P5, red, green, blue for P6), row 0 at the top."""

import re


def encode(rows, maxval=255, comment=None):
    height, width = len(rows), len(rows[0])
    channels = len(rows[0][0])
    magic = b"P5" if channels == 1 else b"P6"
    header = magic + b"\n" + (b"# " + comment + b"\n" if comment else b"")
    header += f"{width} {height}\n{maxval}\n".encode()
    size = 2 if maxval > 255 else 1
    body = b"".join(s.to_bytes(size, "big") for row in rows for pixel in row for s in pixel)
    return header + body


_HEADER = re.compile(rb"(P[56])\s+(\d+)\s+(\d+)\s+(\d+)\s")


def decode(data):
    """Returns (magic, maxval, rows). Comments are not expected in what is read back."""
    match = _HEADER.match(data)
    if not match:
        raise ValueError(f"not a binary PNM: {data[:20]!r}")
    magic, width, height, maxval = (match.group(1).decode(), int(match.group(2)),
                                    int(match.group(3)), int(match.group(4)))
    channels = 1 if magic == "P5" else 3
    size = 2 if maxval > 255 else 1
    body = data[match.end():]
    if len(body) != width * height * channels * size:
        raise ValueError(f"{len(body)} bytes of samples for {width} x {height}")
    samples = [int.from_bytes(body[i:i + size], "big") for i in range(0, len(body), size)]
    rows = []
    for y in range(height):
        line = samples[y * width * channels:(y + 1) * width * channels]
        rows.append([tuple(line[x * channels:(x + 1) * channels]) for x in range(width)])
    return magic, maxval, rows
