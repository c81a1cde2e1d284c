#!/usr/bin/env python3
"""Checks that includes point one way, down through the layers, that a module's internal
headers (its detail/ folder) are included only from that module, that the layers below the
windows know nothing of Qt and that codecs live in formats/ only, each in its own folder and
reached through that folder's one public header, that greylab-batch and the
Python module reach the steps through session/ only, that the refusal sentences and the
masks' list texts are each written in one place, that the working state has no hidden
per-thread copies, and that the program keeps no mutable state at namespace scope outside the
windows' one working state. Prints every breach and exits 1 when there is one.

A codec's folder, formats/<codec>/, has one public header (CODEC_FOLDERS): the codec as the
rest of formats/ reaches it. Its other headers are the codec's own, included only from the
same folder, and from the tests and fuzz harnesses of that codec (a path under tests/ or
fuzz/ that names it), which may test its internals. The public header is included from
formats/ outside the other codecs' folders (codecs do not reach each other; what several
share is in formats/detail/), from PUBLIC_HEADER_USERS (the platform's graphics for BMP:
greylab's bitmaps hold BMP pictures and read and write BMP bytes), and from any test or fuzz
harness. Everything else reaches the codecs through formats/' top-level headers."""

import re
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keeps scripts/ free of __pycache__
from mutable_state import scan as mutable_state  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent

# module → modules it may include (itself always).
ALLOWED = {
    "pixels": [],
    "imaging": ["pixels"],
    "platform/graphics": ["formats", "pixels"],
    "formats": ["pixels"],
    "session": ["imaging", "platform/graphics", "pixels"],
    "platform/widgets": ["platform/graphics", "pixels"],
    "ui": ["session", "platform/widgets", "platform/graphics", "imaging", "pixels"],
    "app": ["ui", "platform/widgets"],
    "picturefiles": ["platform/graphics", "formats", "pixels"],
    "batch": ["session", "picturefiles", "formats", "platform/graphics", "imaging", "pixels"],
    "python": ["session", "picturefiles", "formats", "platform/graphics", "imaging", "pixels"],
}
# Of imaging/, greylab-batch and the Python module read the mask table only: every step is
# reached through session/, so that each is written once.
STEPS_THROUGH_SESSION = ["batch", "python"]
# The modules that know nothing of Qt: everything below the windows and the command line.
QT_FREE = ["pixels", "imaging", "formats", "platform/graphics", "picturefiles", "session"]
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<(Q[A-Za-z]*|qt[a-z]*/[^>]*)>', re.M)
# Codecs live in formats/ only: no file of the platform's graphics reads or writes a format
# itself, by the look of its name or the format libraries it includes.
CODEC_NAME = re.compile(r"(Bmp|Png|Jpeg|Tiff|Pnm|Webp|Heif|Avif|Gif|Jxl)\w*"
                        r"(Codec|Decoder|Encoder|Reader|Writer|Session)")
CODEC_INCLUDE = re.compile(
    r'^\s*#\s*include\s*<(png|jpeglib|tiffio|tiff|libexif/[^>]*|webp/[^>]*|libheif/[^>]*|gif_lib|'
    r'jxl/[^>]*)\.h>', re.M)
# Each codec's folder and its public header; see the docstring for who may include what.
CODEC_FOLDERS = {
    "formats/bmp": "formats/bmp/BmpCodec.h",
    "formats/gif": "formats/gif/GifDecoder.h",
    "formats/heif": "formats/heif/HeifDecoder.h",
    "formats/jpeg": "formats/jpeg/JpegDecoder.h",
    "formats/jxl": "formats/jxl/JxlDecoder.h",
    "formats/png": "formats/png/PngRowReader.h",
    "formats/pnm": "formats/pnm/PnmRowReader.h",
    "formats/tiff": "formats/tiff/TiffCodec.h",
    "formats/webp": "formats/webp/WebpDecoder.h",
}
PUBLIC_HEADER_USERS = {"formats/bmp": ["platform/graphics"]}
TESTS = ("tests/", "fuzz/")
# A file of formats/ named after a codec lives in that codec's folder (AVIF is written by
# the HEIF codec).
CODEC_FILE = re.compile(r"(Bmp|Png|Jpeg|Tiff|Pnm|Webp|Heif|Avif|Gif|Jxl)")
CODEC_FILE_FOLDER = {"Avif": "formats/heif"}
MODULES = sorted(ALLOWED, key=len, reverse=True)  # platform/graphics before platform

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SENTENCES_HEADER = "session/Refusals.h"
MASK_TABLE = "imaging/FilterMasks.h"
MASK_LIST = "ui/Unit3.ui"  # the filtering window's list items, checked against the table
MASK_RECORD = re.compile(r'^\s*\{\d+, "([^"]+)",', re.M)

# No mutable state at namespace scope: whoever works holds what it works with (the working
# state, the pool its pixel blocks come back to) and passes it on, so that greylab-batch's
# workers and Python calls on several threads share nothing and keep nothing after they
# end. Variables at namespace scope that are neither const nor constexpr, static data
# members and function statics that are not, and thread_locals are breaches (see
# scripts/mutable_state.py), except in the program's modules (not tests, fuzz harnesses or
# benchmarks) where this list names them with the reason they are process-wide.
PROCESS_WIDE = {
    # The windows' one working state, and the pool its matrices' blocks go back to.
    ("ui/Unit1.cpp", "WorkingState"): "the windows' one working state",
    ("ui/Unit1.cpp", "WorkingBlocks"): "the windows' one working state's pool",
    # The three windows, one of each for the application's run.
    ("ui/Unit1.cpp", "Form1"): "the main window",
    ("ui/Unit2.cpp", "Form2"): "the thresholding window",
    ("ui/Unit3.cpp", "Form3"): "the filtering window",
    # The application's modal dialogs, and the scripted double a test installs for them.
    ("platform/widgets/Modal.cpp", "real"): "the application's dialogs",
    ("platform/widgets/Modal.cpp", "installed"): "the dialogs a test installs",
    # The exception classes the Python module makes once, as the interpreter imports it.
    ("python/Failures.cpp", "classes"): "the module's exception classes",
    # The results being put in place and the named temporary files a stop by a signal must
    # find: signals are the whole process's, so what they wait for is too.
    ("formats/OutputPlacing.cpp", "outputs"): "what a stop by a signal waits for and removes",
}


def module_of(path):
    for module in MODULES:
        if path == module or path.startswith(module + "/"):
            return module
    return None


def codec_of(path):
    folder = path.rsplit("/", 1)[0]
    return folder if folder in CODEC_FOLDERS else None


def codec_breach(path, included):
    """Why `path` may not include `included`, a header of a codec's folder; None if it may."""
    codec = codec_of(included)
    if codec is None or codec_of(path) == codec:
        return None
    public = CODEC_FOLDERS[codec]
    name = codec.split("/")[1]
    if included != public:
        if path.startswith(TESTS) and name in path.lower():
            return None
        return f"{path}: includes {included}, the {name} codec's own header (its face is {public})"
    if path.startswith(TESTS) or module_of(path) == "formats" and codec_of(path) is None:
        return None
    if any(path.startswith(user + "/") for user in PUBLIC_HEADER_USERS.get(codec, [])):
        return None
    own = codec_of(path)
    if own is not None:
        return f"{path}: the {own.split('/')[1]} codec reaches the {name} codec ({included})"
    return f"{path}: reaches the {name} codec ({included}); go through formats/' own headers"


def tracked(*patterns):
    out = subprocess.run(["git", "ls-files", *patterns], cwd=ROOT, check=True,
                         capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if line]


def main():
    breaches = []
    sources = tracked("*.cpp", "*.h")
    texts = {path: (ROOT / path).read_text(errors="replace") for path in sources}
    for path, text in texts.items():
        own = module_of(path)
        for included in INCLUDE.findall(text):
            target = module_of(included)
            if target is None:
                continue  # generated headers, tests' own support, moc files
            breach = codec_breach(path, included)
            if breach:
                breaches.append(breach)
            if "/detail/" in included and target != own:
                breaches.append(f"{path}: includes {included}, internal to {target}/")
            if own is not None and target != own and target not in ALLOWED[own]:
                breaches.append(f"{path}: {own}/ may not include {included}")
            if (own in STEPS_THROUGH_SESSION and target == "imaging" and
                    included != MASK_TABLE):
                breaches.append(f"{path}: {own}/ reaches a kernel ({included}); "
                                "run the step through session/")

    sentences = re.findall(r'= "([^"]+)";', (ROOT / SENTENCES_HEADER).read_text())
    if len(sentences) < 4:
        breaches.append(f"{SENTENCES_HEADER}: expected the refusal sentences there")
    program = [p for p in sources if module_of(p) is not None]
    for sentence in sentences:
        holders = [p for p in program if sentence in texts[p]]
        if holders != [SENTENCES_HEADER]:
            breaches.append(f'"{sentence}" is written in {", ".join(holders)}')

    for path in program:
        module = module_of(path)
        if module in QT_FREE and QT_INCLUDE.search(texts[path]):
            breaches.append(f"{path}: {module}/ includes Qt")
        if module == "platform/graphics" and (CODEC_NAME.search(path) or
                                              CODEC_INCLUDE.search(texts[path])):
            breaches.append(f"{path}: a codec in platform/graphics/ (codecs live in formats/)")

    folders = {p.rsplit("/", 1)[0] for p in program
               if p.startswith("formats/") and p.count("/") == 2}
    for folder in sorted(folders - set(CODEC_FOLDERS) - {"formats/detail"}):
        breaches.append(f"{folder}/: a codec folder without a public header in CODEC_FOLDERS")
    for folder, public in CODEC_FOLDERS.items():
        if public not in texts:
            breaches.append(f"{public}: the public header of {folder}/ is missing")

    for path in program:
        named = CODEC_FILE.search(path.rsplit("/", 1)[1])
        if module_of(path) == "formats" and named:
            folder = CODEC_FILE_FOLDER.get(named.group(1), "formats/" + named.group(1).lower())
            if not path.startswith(folder + "/"):
                breaches.append(f"{path}: a {named.group(1)} file outside {folder}/")

    # The working state is passed to every step; a thread_local would be a hidden one.
    for path in program:
        if module_of(path) == "session" and "thread_local" in texts[path]:
            breaches.append(f"{path}: thread_local in session/ (pass the state instead)")

    for path in program:
        for line, name, where in mutable_state(texts[path]):
            if (path, name) not in PROCESS_WIDE:
                breaches.append(f"{path}:{line}: mutable state at namespace scope ({where}: "
                                f"{name}); let whoever works hold it and pass it on")

    list_texts = MASK_RECORD.findall((ROOT / MASK_TABLE).read_text())
    if len(list_texts) != 10:
        breaches.append(f"{MASK_TABLE}: expected the ten mask records there")
    ui_list = (ROOT / MASK_LIST).read_text()
    for text in list_texts:
        holders = [p for p in program if text in texts[p]]
        if holders != [MASK_TABLE]:
            breaches.append(f'mask text "{text}" is written in {", ".join(holders)}')
        if f"<string>{text.replace('&', '&amp;')}</string>" not in ui_list:
            breaches.append(f'mask text "{text}" is not an item of {MASK_LIST}')

    for breach in breaches:
        print(breach)
    print(f"layers: {len(sources)} files, {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
