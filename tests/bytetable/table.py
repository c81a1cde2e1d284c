"""The byte table: every input of tests/bytetable/inputs through every step list into every
output format, by each front end, as a short hash of the result's bytes (or the line a
refusal prints). tests/bytetable/expected.txt holds the table as it was recorded; a change
in any result, whatever the code that was moved or rewritten, shows as a changed row.

Rows read `FRONT-END INPUT STEPS FORMAT RESULT`, STEPS `-` for none, FORMAT `own` for the
input's own format (greylab-batch's -d without --format)."""

import hashlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
INPUTS = HERE / "inputs"
EXPECTED = HERE / "expected.txt"

STEP_LISTS = ["-", "grey", "grey,threshold=100", "grey,filter=sobel-x",
              "grey,filter=unsharp,filter=smooth,threshold=128"]
FORMATS = ["bmp", "png", "jpeg", "tiff", "pnm", "webp", "avif"]
EXTENSIONS = {"bmp": "bmp", "png": "png", "jpeg": "jpg", "tiff": "tif", "pnm": "pnm",
              "webp": "webp", "avif": "avif"}


def inputs():
    return sorted(INPUTS.iterdir())


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def row(front_end, input_name, steps, output_format, result):
    return f"{front_end} {input_name} {steps} {output_format} {result}"


def expected_rows(front_end):
    """The recorded rows of one front end, keyed by everything but the result."""
    rows = {}
    for line in EXPECTED.read_text().splitlines():
        if line.startswith(front_end + " "):
            key, _, result = line.rpartition(" ")
            rows[key] = result
    return rows


def record(front_end, lines):
    """Replaces the front end's rows in expected.txt with `lines`, keeping the others."""
    kept = [line for line in (EXPECTED.read_text().splitlines() if EXPECTED.exists() else [])
            if not line.startswith(front_end + " ")]
    EXPECTED.write_text("\n".join(sorted(kept + lines)) + "\n")


def differences(front_end, lines):
    """What differs from the recorded rows, one line each; empty when all agree."""
    recorded = expected_rows(front_end)
    found = {}
    for line in lines:
        key, _, result = line.rpartition(" ")
        found[key] = result
    problems = []
    for key in sorted(recorded.keys() | found.keys()):
        if recorded.get(key) != found.get(key):
            problems.append(f"{key}: recorded {recorded.get(key)}, now {found.get(key)}")
    return problems
