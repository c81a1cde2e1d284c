#!/usr/bin/env python3
"""Every list of formats against the one table, as `greylab-batch --list-formats` prints
it: the table's own claims tried on real runs (each --format value writes the format it is
listed under, a read-only format is refused as a result), and the lists in the help, the
README, the manual page and the bash completion, which must name every format read and
written, no more and no fewer.

Usage: test_format_lists.py PATH/TO/greylab-batch [unittest arguments]"""

import re
import subprocess
import unittest
from pathlib import Path

import support
from oracle import bmp
from support import BatchTest, run_batch

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
MANUAL = ROOT / "packaging" / "man" / "greylab-batch.1.scd.in"
COMPLETION = ROOT / "packaging" / "completion" / "greylab-batch"
LAST_COLUMN = 84

# How a result of each name in WRITTEN AS begins.
SIGNATURES = {
    "BMP": lambda data: data[:2] == b"BM",
    "PNG": lambda data: data[:8] == b"\x89PNG\r\n\x1a\n",
    "JPEG": lambda data: data[:3] == b"\xff\xd8\xff",
    "TIFF": lambda data: data[:4] in (b"II*\0", b"MM\0*"),
    "PNM": lambda data: data[:2] in (b"P5", b"P6"),
    "WebP": lambda data: data[:4] == b"RIFF" and data[8:12] == b"WEBP",
    "AVIF": lambda data: data[4:12] == b"ftypavif",
}


class Table:
    """The table as --list-formats prints it."""

    def __init__(self, text):
        lines = text.splitlines()
        self.heading = re.split(r"\s{2,}", lines[0])
        self.lines = lines
        self.rows = []
        for line in lines[1:]:
            name, mode, written_as, extensions, values = re.split(r"\s{2,}", line)
            self.rows.append({"name": name, "read": mode[0] == "r", "written": mode[1] == "w",
                              "written_as": written_as, "extensions": extensions.split(),
                              "values": [] if values == "-" else values.split()})

    def read(self):
        return [row["name"] for row in self.rows if row["read"]]

    def written(self):
        return [row["written_as"] for row in self.rows if row["written"]]

    def read_only(self):
        return [row["name"] for row in self.rows if row["read"] and not row["written"]]

    def values(self):
        return [value for row in self.rows for value in row["values"]]


def without_details(text):
    """The text on one line, without what it says in parentheses."""
    while re.search(r"\([^()]*\)", text):
        text = re.sub(r"\s*\([^()]*\)", "", text)
    return " ".join(text.split())


def names_in(text):
    """"A, B (details), C and D" as [A, B, C, D]: parenthesised details and markup dropped."""
    text = re.sub(r"[*_`]", "", without_details(text))
    return [name.strip() for name in re.split(r",\s*|\s+and\s+|\s+or\s+", text) if name.strip()]


def one(pattern, text, what):
    found = re.findall(pattern, text, re.S)
    if len(found) != 1:
        raise AssertionError(f"{what}: {len(found)} matches of {pattern!r}")
    return found[0]


class FormatListTest(BatchTest):
    @classmethod
    def setUpClass(cls):
        result = run_batch("--list-formats")
        assert result.returncode == 0, result.stderr
        cls.table = Table(result.stdout.decode())
        cls.help = run_batch("--help").stdout.decode()

    def test_the_table_has_a_row_a_format_and_its_claims_hold(self):
        self.assertEqual(self.table.heading,
                         ["FORMAT", "MODE", "WRITTEN AS", "EXTENSIONS", "--format"])
        self.assertEqual(self.table.read(), ["BMP", "PNG", "JPEG", "TIFF", "PNM", "WebP", "HEIF",
                                             "GIF", "JPEG XL"])
        for line in self.table.lines:
            self.assertLessEqual(len(line), LAST_COLUMN, line)
        source = self.write("in.bmp", bmp.encode_24([[(10, 20, 30), (40, 50, 60)]]))
        for row in self.table.rows:
            with self.subTest(format=row["name"]):
                # Every --format value is an extension of the format's files too, and writes
                # the format it is listed under, at once to standard output.
                self.assertTrue(set(row["values"]) <= set(row["extensions"]), row)
                self.assertEqual(bool(row["values"]), row["written"])
                self.assertEqual(row["written_as"] == "-", not row["written"])
                for value in row["values"]:
                    result = run_batch("--format", value, "-o", "-", source)
                    self.assert_exit(result, 0)
                    self.assertTrue(SIGNATURES[row["written_as"]](result.stdout), value)
                # A read-only format is no --format value.
                if not row["written"]:
                    for extension in row["extensions"]:
                        result = run_batch("--format", extension, "-o", "-", source)
                        self.assert_exit(result, 2)
                        self.assertIn(f"unknown format '{extension}'", result.stderr.decode())

    def test_the_help_lists_what_the_table_holds(self):
        flat = " ".join(self.help.split())
        self.assertEqual(names_in(one(r"Inputs: (.+?) files, told apart", flat, "inputs")),
                         self.table.read())
        listed = names_in(one(r"write every result as (.+?) --quality", flat, "--format"))
        self.assertTrue(set(listed) <= set(self.table.values()), listed)
        self.assertEqual({v for row in self.table.rows if row["written"] for v in row["values"]
                          if v in listed}, set(listed))
        self.assertEqual(names_in(one(r"written as AVIF, and (.+?) inputs need --format", flat,
                                      "read only")), self.table.read_only())
        extensions = one(r"extension names \((.+?), any case\)", flat, "extensions").split()
        self.assertTrue({e[1:] for e in extensions} <= set(self.table.values()), extensions)
        # Lines the program wraps end by the last column; the examples are commands as typed.
        prose = self.help.split("\nExamples:\n")[0]
        for line in prose.splitlines():
            self.assertLessEqual(len(line), LAST_COLUMN, line)

    def test_the_readme_and_the_manual_name_every_format(self):
        help_extensions = one(r"extension names \((.+?), any case\)", " ".join(self.help.split()),
                              "help").split()
        readme = README.read_text()
        manual = MANUAL.read_text()
        for name, text in (("README", readme), ("manual page", manual)):
            with self.subTest(document=name):
                flat = without_details(text)
                reads, writes = one(r"It reads (.+?),? and writes (.+?)[.;]", flat, name)
                self.assertEqual(names_in(reads), self.table.read())
                self.assertEqual(names_in(writes), self.table.written())
        # The README's table of what is read of each format.
        read_table = one(r"\| format \| read \|\n\|---\|---\|\n((?:\|[^\n]*\n)+)", readme, "table")
        self.assertEqual([line.split("|")[1].strip() for line in read_table.splitlines()],
                         self.table.read())
        # The --format values, and the extensions output names are told by.
        readme_values = re.findall(r"`(\w+)`", one(r"\| `--format FORMAT` \|([^\n]+)\|\n",
                                                    readme, "README --format"))
        manual_values = re.findall(r"\*(\w+)\*", one(r"Write every result as _FORMAT_: (.+?)\.",
                                                      manual, "manual --format"))
        for values in (readme_values, manual_values):
            self.assertEqual(sorted(values), sorted(self.table.values()))
        self.assertEqual(one(r"extension names \(`([^`]+)`, any case\)", " ".join(readme.split()),
                             "README extensions").split(), help_extensions)
        self.assertEqual(re.findall(r"_(\.\w+)_", one(r"extension names \((.+?), in any case\)",
                                                      manual, "manual extensions")),
                         help_extensions)

    def test_completion_offers_every_extension_read(self):
        script = COMPLETION.read_text()
        pattern = one(r"_greylab_batch_pictures='([^']+)'", script, "pattern")
        extensions = [e for row in self.table.rows if row["read"] for e in row["extensions"]]
        names = [f"photo.{spelling}" for e in extensions
                 for spelling in (e, e.upper(), e[0].upper() + e[1:])]
        others = ["photo.txt", "photo.bmp.txt", "photo.jpgx", "photo", "photo.pdf"]
        # extglob must be on before bash reads the line that uses it.
        check = ('shopt -s extglob\nfor name in "$@"; do '
                 f"if [[ $name == *.{pattern} ]]; then echo yes; else echo no; fi; done")
        answers = subprocess.run(["bash", "-c", check, "bash", *names, *others],
                                 capture_output=True, check=True, timeout=60).stdout.split()
        self.assertEqual(dict(zip(names + others, (a.decode() for a in answers))),
                         {**{n: "yes" for n in names}, **{n: "no" for n in others}})
        formats = one(r'_greylab_batch_formats="([^"]+)"', script, "formats").split()
        listed = names_in(one(r"write every result as (.+?) --quality",
                              " ".join(self.help.split()), "help"))
        self.assertEqual(formats, listed)
        self.assertIn("--list-formats", script)


if __name__ == "__main__":
    support.main()
