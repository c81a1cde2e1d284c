#!/usr/bin/env python3
"""greylab-batch in pipelines: "-" reads a picture from standard input (its format told by
its content), "-o -" writes the result to standard output in the --format given, and
--files-from takes the input names from a file or from standard input, one a line, with
names on the command line.

Usage: test_pipes.py PATH/TO/greylab-batch [unittest arguments]"""

import support
from support import BatchTest, read_picture, run_batch
from oracle import bmp, png


def png_of(rows):
    return png.encode([[(r, g, b) for (b, g, r) in row] for row in rows], png.RGB, 8)


class StandardStreamsTest(BatchTest):
    ROWS = support.random_picture(7, 5, seed=12)

    def test_picture_from_standard_input_in_every_format(self):
        inputs = {"bmp": bmp.encode_24(self.ROWS), "png": png_of(self.ROWS),
                  "ppm": support.as_ppm(self.ROWS)}
        for kind, data in inputs.items():
            # From a pipe, and from a file given as standard input (read in place).
            redirected = self.write(f"redirected.{kind}", data)
            for how in ("pipe", "file"):
                with self.subTest(input=kind, standard_input=how), redirected.open("rb") as file:
                    output = self.dir / "out.bmp"
                    result = run_batch("--steps", "grey,filter=prewitt-y", "-o", output, "-",
                                       stdin=data if how == "pipe" else file)
                    self.assert_exit(result, 0)
                    self.assertEqual(read_picture(output.read_bytes())[1],
                                     support.expected(self.ROWS, ["grey", "filter=2"]))

    def test_result_to_standard_output(self):
        source = self.write("in.png", png_of(self.ROWS))
        for fmt, kind in (("png", "png-grey"), ("pgm", "pgm"), ("bmp", "bmp24"),
                          ("tiff", "tiff-grey")):
            with self.subTest(format=fmt):
                result = run_batch("-s", "grey", "--format", fmt, "-o", "-", source)
                self.assert_exit(result, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(read_picture(result.stdout),
                                 (kind, support.expected(self.ROWS, ["grey"])))

    def test_standard_input_to_standard_output(self):
        result = run_batch("--format", "ppm", "-o", "-", "-", stdin=bmp.encode_24(self.ROWS))
        self.assert_exit(result, 0)
        self.assertEqual(read_picture(result.stdout), ("ppm", self.ROWS))

    def test_a_failure_writes_nothing_to_standard_output(self):
        truncated = png_of(self.ROWS)[:60]
        result = run_batch("--format", "png", "-o", "-", "-", stdin=truncated)
        self.assert_exit(result, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(), "-: PNG: file is truncated.\n")
        source = self.write("in.bmp", bmp.encode_24(self.ROWS))
        result = run_batch("-s", "threshold=1", "--format", "png", "-o", "-", source)
        self.assert_exit(result, 1)
        self.assertEqual(result.stdout, b"")

    def test_usage_errors_of_the_standard_streams(self):
        source = self.write("in.bmp", bmp.encode_24(self.ROWS))
        listing = self.write("list.txt", f"{source}\n".encode())
        cases = [
            (["-o", "-", source], "needs --format"),
            (["-d", self.dir / "out", "-"], "no file name"),
            (["-o", "out.bmp", "-", "-"], "only once"),
            (["--files-from", "-", "-o", "out.bmp", "-"], "only once"),
            (["--files-from", self.dir / "missing.txt", "-d", self.dir / "out"],
             "cannot read --files-from"),
            (["--files-from", self.dir, "-d", self.dir / "out"], "cannot read --files-from"),
            (["--format", "gif", "-o", "x", source], "unknown format 'gif'"),
            (["--format", "png", "--format", "bmp", "-o", "x", source], "more than once"),
            (["--quality", "0", "-o", "x.jpg", source], "--quality"),
            (["--quality", "101", "-o", "x.jpg", source], "--quality"),
            (["--quality", "high", "-o", "x.jpg", source], "--quality"),
            (["--files-from", listing, "-o", self.dir / "x.bmp", source], "one input"),
        ]
        for args, message in cases:
            with self.subTest(args=" ".join(map(str, args))):
                result = run_batch(*args, stdin=b"", cwd=self.dir)
                self.assert_exit(result, 2)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
                self.assertFalse((self.dir / "out").exists())


class FilesFromTest(BatchTest):
    def test_names_from_a_list_file_and_from_standard_input_with_the_command_line(self):
        pictures = {f"p{i}.png": support.random_picture(3 + i, 2 + i, seed=i) for i in range(6)}
        paths = {name: self.write(f"in/{name}", png_of(rows)) for name, rows in pictures.items()}
        names = list(paths.values())
        # Empty lines are skipped; spaces belong to a name.
        spaced = self.write("in/with space.bmp", bmp.encode_24(pictures["p0.png"]))
        listing = "\n".join(map(str, names[:3])) + f"\n\n{spaced}\n\n"
        list_file = self.write("list.txt", listing.encode())
        for how, args, stdin in (
                ("file", ["--files-from", list_file], b""),
                ("standard input", ["--files-from=-"], listing.encode())):
            with self.subTest(list=how):
                out = self.dir / f"out-{how}"
                result = run_batch("-s", "grey", *args, "-d", out, *names[3:], stdin=stdin)
                self.assert_exit(result, 0)
                written = sorted(p.name for p in out.iterdir())
                self.assertEqual(written, sorted([*pictures, "with space.bmp"]))
                for name, rows in pictures.items():
                    self.assertEqual(read_picture((out / name).read_bytes())[1],
                                     support.expected(rows, ["grey"]), name)

    def test_a_long_list(self):
        source = self.write("one.bmp", bmp.encode_24([[(1, 2, 3), (4, 5, 6)]]))
        count = 3000
        links = []
        for i in range(count):
            link = self.dir / "many" / f"f{i:04}.bmp"
            link.parent.mkdir(exist_ok=True)
            link.symlink_to(source)
            links.append(str(link))
        list_file = self.write("long.txt", "\n".join(links).encode())
        result = run_batch("--files-from", list_file, "-d", self.dir / "out", "-s", "grey")
        self.assert_exit(result, 0)
        self.assertEqual(len(list((self.dir / "out").iterdir())), count)


if __name__ == "__main__":
    support.main()
