#!/usr/bin/env python3
"""greylab-batch run as a user runs it: exit codes, messages on standard error, and output
files compared byte for byte with pictures computed here.

Usage: test_command_line.py PATH/TO/greylab-batch [unittest arguments]"""

import os
import pty
import random
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source tree free of __pycache__
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from oracle import bmp  # noqa: E402
from oracle.rules import MASKS, grey_rows, run_steps  # noqa: E402

EXE = None  # set from the command line in __main__


def random_picture(width, height, seed):
    rng = random.Random(seed)
    return [[(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(width)]
            for _ in range(height)]


# A picture with no pattern, for comparisons with the reference.
SCATTERED = random_picture(9, 7, seed=1)


class BatchTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, data):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def run_batch(self, *args, stderr=subprocess.PIPE):
        return subprocess.run([EXE, *map(str, args)], stdout=subprocess.PIPE, stderr=stderr,
                              timeout=120)

    def assert_exit(self, result, code):
        self.assertEqual(result.returncode, code,
                         f"stderr: {result.stderr.decode(errors='replace')}")

    def result_rows(self, path):
        info = bmp.decode(Path(path).read_bytes())
        self.assertEqual(info.bits, 24)
        return info.rows

    def process(self, rows, *step_args, **bmp_options):
        """Runs one picture through the given arguments; returns the output's pixel rows."""
        source = self.write("in.bmp", bmp.encode_24(rows, **bmp_options))
        output = self.dir / "out.bmp"
        result = self.run_batch(*step_args, "-o", output, source)
        self.assert_exit(result, 0)
        self.assertEqual(result.stderr, b"")
        return self.result_rows(output)


class GreyToneTest(BatchTest):
    # (blue, green, red) → grey, worked out by hand: the remainder of the sum / 3 is dropped.
    PIXELS = [[(10, 20, 31), (255, 255, 254), (0, 0, 2)],
              [(255, 255, 255), (7, 7, 7), (0, 1, 2)]]
    GREYS = [[20, 254, 0], [255, 7, 1]]

    def test_grey_values_by_hand(self):
        # Width 3: nine pixel bytes and three filler bytes per row, filled with junk that
        # must not leak into the pixels.
        expected = grey_rows(self.GREYS)
        for options in ({}, {"top_down": True}, {"core_header": True}, {"filler": b"\xab"},
                        {"pixels_per_metre": 2835}):
            with self.subTest(**{k: str(v) for k, v in options.items()}):
                self.assertEqual(self.process(self.PIXELS, "--step", "grey", **options), expected)

    def test_one_pixel_and_larger_pictures(self):
        for width, height in ((1, 1), (1, 5), (5, 1), (64, 33)):
            with self.subTest(size=f"{width}x{height}"):
                rows = random_picture(width, height, seed=width * 100 + height)
                self.assertEqual(self.process(rows, "-s", "grey"), run_steps(rows, ["grey"]))

    def test_no_steps_writes_the_picture_as_loaded(self):
        rows = random_picture(5, 4, seed=7)
        self.assertEqual(self.process(rows), rows)

    def test_grey_again_starts_over_from_the_source(self):
        rows = random_picture(8, 6, seed=3)
        self.assertEqual(self.process(rows, "--steps", "grey,threshold=90,filter=smooth,grey"),
                         run_steps(rows, ["grey"]))


class ThresholdTest(BatchTest):
    GREYS = [[0, 1, 99, 100], [127, 128, 254, 255]]

    def test_thresholds_across_the_whole_integer_range(self):
        for text, threshold in (("-2147483648", -2**31), ("-1", -1), ("0", 0), ("1", 1),
                                ("+5", 5), ("100", 100), ("128", 128), ("255", 255),
                                ("256", 256), ("2147483647", 2**31 - 1)):
            with self.subTest(threshold=text):
                expected = grey_rows([[255 if g >= threshold else 0 for g in row]
                                      for row in self.GREYS])
                got = self.process(grey_rows(self.GREYS), "--steps", f"grey,threshold={text}")
                self.assertEqual(got, expected)


class FilterTest(BatchTest):
    # A 3×3 picture: only the centre is convolved; the border comes from the cleared
    # filter matrix and is 0. (mask row, grey values, centre value worked out by hand)
    HAND_CASES = [
        (0, [[10, 20, 30], [40, 50, 60], [70, 80, 90]], 50),        # 450 / 9
        (0, [[0, 0, 0], [0, 255, 0], [0, 0, 0]], 28),               # 255 / 9
        (1, [[90, 90, 90], [7, 7, 7], [0, 0, 0]], 30),              # 270 / 9
        (2, [[90, 7, 0], [90, 7, 0], [90, 7, 0]], 30),
        (3, [[200, 200, 200], [9, 9, 9], [50, 50, 50]], 66),        # 600 / 9, truncated
        (3, [[50, 50, 50], [9, 9, 9], [200, 200, 200]], 0),         # -66 stored as 0
        (4, [[90, 0, 0], [90, 0, 0], [90, 0, 0]], 40),              # 360 / 9
        (5, [[2, 99, 2], [0, 0, 0], [0, 0, 0]], 15),                # 143.986 / 9; √2 gives 16
        (6, [[2, 0, 0], [99, 0, 0], [2, 0, 0]], 15),
        (7, [[0, 255, 0], [255, 0, 255], [0, 255, 0]], 113),        # 1020 / 9
        (8, [[255, 255, 255], [255, 0, 255], [255, 255, 255]], 226),  # 2040 / 9
        (8, [[0, 0, 0], [0, 255, 0], [0, 0, 0]], 0),
        (9, [[100, 100, 100], [100, 100, 100], [100, 100, 100]], 99),  # 9 × (100 / 9)
        (9, [[0, 0, 0], [0, 255, 0], [0, 0, 0]], 255),              # 9 × 141, saturated
        (9, [[255, 0, 255], [0, 0, 0], [255, 0, 255]], 0),          # corners weigh nothing
    ]

    def test_each_mask_by_hand(self):
        for k, greys, centre in self.HAND_CASES:
            with self.subTest(mask=MASKS[k].short_name, greys=greys):
                expected = grey_rows([[0, 0, 0], [0, centre, 0], [0, 0, 0]])
                got = self.process(grey_rows(greys), "--steps", f"grey,filter={k}")
                self.assertEqual(got, expected)

    def test_every_name_form_of_every_mask(self):
        for mask in MASKS:
            k = mask.row
            expected = run_steps(SCATTERED, ["grey", f"filter={k}"])
            odd_case = "".join(c.upper() if i % 2 else c.lower() for i, c in enumerate(mask.text))
            for name in (str(k), mask.text, odd_case, mask.short_name, mask.short_name.upper()):
                with self.subTest(mask=name):
                    got = self.process(SCATTERED, "--step", "grey", "--step", f"filter={name}")
                    self.assertEqual(got, expected)

    def test_pictures_too_small_to_convolve_become_black(self):
        # No cell is computed, and the filter matrix was cleared at load.
        for width, height in ((2, 5), (5, 2), (1, 1)):
            with self.subTest(size=f"{width}x{height}"):
                rows = random_picture(width, height, seed=width + 10 * height)
                self.assertEqual(self.process(rows, "--steps", "grey,filter=smooth"),
                                 grey_rows([[0] * width] * height))


class ChainTest(BatchTest):
    CHAINS = [
        ["grey", "filter=3", "threshold=100"],
        ["grey", "threshold=128", "filter=0"],
        ["grey", "filter=0", "filter=0"],          # the second pass reads the zero border
        ["grey", "threshold=0", "filter=9", "threshold=200"],
        ["grey", "filter=8", "grey", "filter=2"],  # grey again, then a new filter
        ["grey", "threshold=60", "threshold=1"],
    ]

    def test_chains_match_the_reference(self):
        rows = random_picture(23, 11, seed=5)
        for chain in self.CHAINS:
            with self.subTest(chain=",".join(chain)):
                self.assertEqual(self.process(rows, "--steps", ",".join(chain)),
                                 run_steps(rows, chain))

    def test_step_spellings_combine_in_order(self):
        rows = random_picture(10, 8, seed=9)
        expected = run_steps(rows, ["grey", "filter=3", "threshold=40"])
        for args in (["--steps", "grey,filter=sobel-x,threshold=40"],
                     ["--steps=grey,filter=sobel-x", "--step=threshold=40"],
                     ["-s", "gray", "-sfilter=Sobel Edge Detector X", "--step", "threshold=40"],
                     ["--step", "grey", "--steps", "filter=3,threshold=40"]):
            with self.subTest(args=args):
                self.assertEqual(self.process(rows, *args), expected)


class RefusalAndFailureTest(BatchTest):
    def test_refused_steps(self):
        colour = bmp.encode_24(random_picture(4, 3, seed=2))
        grey8 = bmp.encode_8([[0, 50, 100], [150, 200, 250]])
        cases = [
            (colour, "threshold=10", "The image needs to be converted to grey tone!"),
            (colour, "filter=smooth", "The image needs to be converted to grey tone!"),
            (grey8, "grey", "Only RBG image is processed!"),
            (b"", "grey", "Only RBG image is processed!"),  # an empty picture
        ]
        for data, step, sentence in cases:
            with self.subTest(step=step, size=len(data)):
                source = self.write("in.bmp", data)
                output = self.dir / "out.bmp"
                result = self.run_batch("-s", step, "-o", output, source)
                self.assert_exit(result, 1)
                self.assertEqual(result.stderr.decode(), f"{source}: {sentence}\n")
                self.assertFalse(output.exists())

    def test_pictures_that_need_no_grey_tone_are_saved_as_they_are(self):
        output = self.dir / "out.bmp"
        self.assert_exit(self.run_batch("-o", output, self.write("in.bmp", b"")), 0)
        self.assertEqual(output.read_bytes(), b"")  # an empty picture saves as an empty file
        grey8 = self.write("p8.bmp", bmp.encode_8([[1, 2]]))
        self.assert_exit(self.run_batch("-o", output, grey8), 0)
        self.assertEqual(bmp.decode(output.read_bytes()).bits, 8)

    def test_mixed_good_and_bad_inputs(self):
        good = {f"good{i}.bmp": random_picture(3 + i, 2 + i % 3, seed=i) for i in range(5)}
        inputs = [self.write(name, bmp.encode_24(rows)) for name, rows in good.items()]
        missing = self.dir / "missing.bmp"
        bad = {
            missing: f"Cannot open file {missing}.",
            self.write("notbmp.bmp", b"XY" + bytes(40)): "Bitmap image is not valid.",
            self.write("short.bmp", b"BM\0\0\0"): "Stream read error.",
            # Any other name is read by its content.
            self.write("notes.txt", b"plain words"):
                "Picture: not a PNG, JPEG, TIFF, PNM, BMP, WebP, HEIF, GIF or JPEG XL file.",
            self.write("refused.bmp", bmp.encode_8([[9]])): "Only RBG image is processed!",
        }
        all_inputs = inputs[:2] + list(bad) + inputs[2:]
        out = self.dir / "out"
        result = self.run_batch("--steps", "grey,filter=unsharp", "-d", out, "-j", 3, *all_inputs)
        self.assert_exit(result, 1)
        self.assertEqual(sorted(result.stderr.decode().splitlines()),
                         sorted(f"{path}: {message}" for path, message in bad.items()))
        self.assertEqual(sorted(p.name for p in out.iterdir()), sorted(good))
        for name, rows in good.items():
            with self.subTest(output=name):
                self.assertEqual(self.result_rows(out / name),
                                 run_steps(rows, ["grey", "filter=9"]))

    def test_a_failed_file_leaves_an_existing_output_alone(self):
        output = self.write("out.bmp", b"previous contents")
        source = self.write("in.bmp", bmp.encode_24([[(1, 2, 3)]]))
        self.assert_exit(self.run_batch("-s", "threshold=3", "-o", output, source), 1)
        self.assertEqual(output.read_bytes(), b"previous contents")

    def test_unwritable_output_folder(self):
        source = self.write("in.bmp", bmp.encode_24([[(1, 2, 3)]]))
        if os.geteuid() == 0:
            folder = Path("/proc")  # root may write anywhere else; nobody creates files here
        else:
            folder = self.dir / "locked"
            folder.mkdir()
            folder.chmod(0o555)
        result = self.run_batch("-s", "grey", "-d", folder, source)
        self.assert_exit(result, 1)
        self.assertEqual(result.stderr.decode(),
                         f"{source}: Cannot create file {folder / 'in.bmp'}.\n")
        self.assertFalse((folder / "in.bmp").exists())


class OutputTest(BatchTest):
    def test_output_file_name_is_taken_as_given_and_replaced(self):
        rows = random_picture(4, 4, seed=11)
        output = self.write("result-without-extension", b"old")
        self.assert_exit(self.run_batch("-s", "grey", "--output", output,
                                        self.write("in.bmp", bmp.encode_24(rows))), 0)
        self.assertEqual(self.result_rows(output), run_steps(rows, ["grey"]))
        self.assertEqual([p.name for p in self.dir.iterdir() if p.name.startswith("result")],
                         ["result-without-extension"])  # no temporary file left behind

    def test_many_files_in_parallel(self):
        pictures = {f"p{i:02}.BMP": random_picture(1 + i % 9, 1 + i % 7, seed=i) for i in range(24)}
        inputs = [self.write(f"in/{name}", bmp.encode_24(rows)) for name, rows in pictures.items()]
        for jobs in (["-j", "4"], ["--jobs=1"], []):
            with self.subTest(jobs=jobs):
                out = self.dir / "made" / "on" / "demand" / "-".join(jobs)
                result = self.run_batch("--steps", "grey,filter=laplacian-2,threshold=9",
                                        *jobs, "--output-dir", out, *inputs)
                self.assert_exit(result, 0)
                self.assertEqual(result.stderr, b"")
                for name, rows in pictures.items():
                    self.assertEqual(self.result_rows(out / name),
                                     run_steps(rows, ["grey", "filter=8", "threshold=9"]), name)

    def test_input_named_like_an_option_after_double_dash(self):
        rows = random_picture(3, 3, seed=4)
        self.write("-odd.bmp", bmp.encode_24(rows))
        result = subprocess.run([EXE, "-s", "grey", "-d", "out", "--", "-odd.bmp"],
                                cwd=self.dir, capture_output=True, timeout=60)
        self.assert_exit(result, 0)
        self.assertEqual(self.result_rows(self.dir / "out" / "-odd.bmp"), run_steps(rows, ["grey"]))

    def test_input_names_reach_the_file_system_as_given(self):
        rows = random_picture(3, 2, seed=6)
        # A name that is not UTF-8 must be opened byte for byte.
        latin1 = os.fsdecode(b"caf\xe9.bmp")
        self.write(latin1, bmp.encode_24(rows))
        result = subprocess.run([EXE, "-s", "grey", "-o", "out.bmp", latin1], cwd=self.dir,
                                capture_output=True, timeout=60)
        self.assert_exit(result, 0)
        self.assertEqual(self.result_rows(self.dir / "out.bmp"), run_steps(rows, ["grey"]))
        # "-" is standard input, not an option; a file of that name is "./-".
        self.write("-", bmp.encode_24(rows))
        result = subprocess.run([EXE, "-s", "grey", "-o", "out.bmp", "-"], cwd=self.dir,
                                capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
        self.assert_exit(result, 1)  # standard input is empty here
        self.assertTrue(result.stderr.decode().startswith("-: "), result.stderr)
        result = subprocess.run([EXE, "-s", "grey", "-o", "out.bmp", "./-"], cwd=self.dir,
                                capture_output=True, timeout=60)
        self.assert_exit(result, 0)
        self.assertEqual(self.result_rows(self.dir / "out.bmp"), run_steps(rows, ["grey"]))


class UsageTest(BatchTest):
    def test_usage_errors(self):
        a = self.write("a.bmp", bmp.encode_24([[(1, 2, 3)]]))
        b = self.write("sub/a.bmp", bmp.encode_24([[(1, 2, 3)]]))
        not_a_folder = self.write("plain-file", b"x")
        out = self.dir / "out.bmp"
        cases = [
            (["-s", "blur", "-o", out, a], "unknown step 'blur'"),
            (["-s", "grey=1", "-o", out, a], "unknown step 'grey=1'"),
            (["-s", "threshold", "-o", out, a], "unknown step 'threshold'"),
            (["--steps", "grey,,threshold=1", "-o", out, a], "unknown step ''"),
            (["-s", "threshold=abc", "-o", out, a], "threshold 'abc'"),
            (["-s", "threshold=1.5", "-o", out, a], "threshold '1.5'"),
            (["-s", "threshold=", "-o", out, a], "threshold ''"),
            (["-s", "threshold=2147483648", "-o", out, a], "threshold '2147483648'"),
            (["-s", "threshold=-2147483649", "-o", out, a], "threshold '-2147483649'"),
            (["-s", "filter=10", "-o", out, a], "unknown mask '10'"),
            (["-s", "filter=sobel", "-o", out, a], "unknown mask 'sobel'"),
            (["-s", "filter=Sobel Edge Detector", "-o", out, a], "unknown mask"),
            (["-s", "grey", "-o", out], "no input files"),
            (["-s", "grey", "-o", out, a, b], "--output takes one input"),
            (["-s", "grey", "-o", out, "-d", self.dir / "d", a], "exclude each other"),
            (["-s", "grey", a], "--output FILE or --output-dir DIR"),
            (["-s", "grey", "-d", not_a_folder / "sub", a], "cannot make output folder"),
            (["-s", "grey", "-d", not_a_folder, a], "cannot make output folder"),
            (["-s", "grey", "-d", self.dir / "d", a, b], "would both be written"),
            (["-j", "0", "-o", out, a], "--jobs"),
            (["--jobs=two", "-o", out, a], "--jobs"),
            (["--memory-limit", "0", "-o", out, a],
             "--memory-limit needs a number of bytes of at least 1, with K, M or G"),
            (["--memory-limit", "1.5G", "-o", out, a], "not '1.5G'"),
            (["--memory-limit=1G", "--memory-limit", "2G", "-o", out, a],
             "--memory-limit is given more than once"),
            (["-o", out, a, "--memory-limit"], "needs a value"),
            (["--bogus", "-o", out, a], "unknown option '--bogus'"),
            (["-x", "-o", out, a], "unknown option '-x'"),
            (["-o", out, a, "--step"], "needs a value"),
        ]
        for args, message in cases:
            with self.subTest(args=" ".join(map(str, args))):
                result = self.run_batch(*args)
                self.assert_exit(result, 2)
                stderr = result.stderr.decode()
                self.assertIn(message, stderr)
                self.assertIn("--help", stderr)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(out.exists())
                self.assertFalse((self.dir / "d").exists())

    def test_help_and_version(self):
        for flag in ("--help", "-h"):
            result = self.run_batch(flag, "--no-such-option")
            self.assert_exit(result, 0)
            text = result.stdout.decode()
            for needed in ("Usage: greylab-batch", "Examples:", "Exit status", "sobel-x",
                           "Frei & Chen Gradient Filter X"):
                self.assertIn(needed, text)
        result = self.run_batch("--version")
        self.assert_exit(result, 0)
        self.assertRegex(result.stdout.decode(), r"^greylab-batch \d+\.\d+\.\d+\n$")

    def test_help_states_the_conversions_exactly(self):
        text = self.run_batch("--help").stdout.decode()
        for formula in ("v8 = floor((v * 255 + floor(maxval / 2)) / maxval)",
                        "v8 = floor((n * 255 + floor(M * M / 2)) / (M * M)),  "
                        "n = c * a + M * (M - a)",
                        "grey = floor((B + G + R) / 3)",
                        "of a stream of\nseveral pictures the first is read"):
            self.assertIn(formula, text)

    def test_help_and_version_win_over_errors_before_double_dash(self):
        help_text = self.run_batch("--help").stdout
        version = self.run_batch("--version").stdout
        formats = self.run_batch("--list-formats").stdout
        cases = [  # (arguments, what standard output must be)
            (["-V", "-s", "blur", "--bogus"], version),
            (["-s", "blur", "--version", "--step"], version),  # a value missing at the end
            (["-x", "-h"], help_text),
            (["--help", "--version"], help_text),
            (["--version", "--help"], help_text),
            (["--list-formats", "-s", "blur", "--bogus"], formats),
            (["--list-formats", "--version"], version),
        ]
        for args, stdout in cases:
            with self.subTest(args=" ".join(args)):
                result = self.run_batch(*args)
                self.assert_exit(result, 0)
                self.assertEqual(result.stdout, stdout)
        result = subprocess.run([EXE, "-s", "grey", "-o", "out.bmp", "--", "--help"],
                                cwd=self.dir, capture_output=True, timeout=60)
        self.assert_exit(result, 1)  # taken as an input, which fails like any other file
        self.assertEqual(result.stdout, b"")
        self.assertTrue(result.stderr.decode().startswith("--help: "), result.stderr)


class ProgressTest(BatchTest):
    def run_on_terminal(self, *args):
        """Runs with standard error on a pseudo-terminal; returns (exit code, what it showed)."""
        main, secondary = pty.openpty()
        try:
            process = subprocess.Popen([EXE, *map(str, args)], stdout=subprocess.DEVNULL,
                                       stderr=secondary)
            os.close(secondary)
            shown = b""
            while True:
                try:
                    chunk = os.read(main, 4096)
                except OSError:  # the terminal closes with the process
                    break
                if not chunk:
                    break
                shown += chunk
            return process.wait(timeout=60), shown.decode()
        finally:
            os.close(main)

    def test_bar_on_a_terminal_only(self):
        inputs = [self.write(f"p{i}.bmp", bmp.encode_24(random_picture(3, 3, seed=i)))
                  for i in range(3)]
        code, shown = self.run_on_terminal("-s", "grey", "-d", self.dir / "out", *inputs)
        self.assertEqual(code, 0)
        self.assertIn("3/3", shown)
        self.assertTrue(shown.endswith("\r\x1b[K"), repr(shown))  # the bar is wiped at the end

        missing = self.dir / "missing.bmp"
        code, shown = self.run_on_terminal("-s", "grey", "-d", self.dir / "out", missing)
        self.assertEqual(code, 1)
        self.assertIn(f"{missing}: Cannot open file {missing}.", shown)

        result = self.run_batch("-s", "grey", "-d", self.dir / "out", *inputs)
        self.assertEqual(result.stderr, b"")  # a pipe gets no bar


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    EXE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
