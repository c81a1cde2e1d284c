#!/usr/bin/env python3
"""greylab-batch stopped while it writes, by SIGTERM (what a batch system sends at a job's
time limit, and `timeout` and systemd) and by SIGKILL: in the middle of one large result and
in the middle of a run of many files. Every target is as it was or complete, no other file
is left in the output folder or in $TMPDIR, and after SIGTERM the status is 143 and the
message names the results that were written.

The environment variable GREYLAB_NO_UNNAMED_FILES names a library that, preloaded, makes
every open(2) with O_TMPFILE fail, so that the runs are tried as on a file system that
cannot make a file without a name, where named temporary files are used and a stop removes
them.

Usage: test_stop.py PATH/TO/greylab-batch [unittest arguments]"""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import support
from support import BatchTest

# A picture that takes seconds to write as PNG and a fraction of one as BMP; a mebibyte of
# noise repeated, which deflate's 32 KiB window cannot shorten, like a photo's noise.
LARGE = (12000, 8000)
MANY = 24


def noise_ppm(width, height):
    block = os.urandom(1 << 20)
    size = width * height * 3
    return b"P6\n%d %d\n255\n" % (width, height) + (block * (size // len(block) + 1))[:size]


def unnamed_refused():
    """The preload that refuses files without a name; skips the test where it is not built."""
    library = os.environ.get("GREYLAB_NO_UNNAMED_FILES")
    if not library or not os.path.exists(library):
        raise unittest.SkipTest("GREYLAB_NO_UNNAMED_FILES names no library")
    return library


class StopTest(BatchTest):
    @classmethod
    def setUpClass(cls):
        cls._inputs = tempfile.TemporaryDirectory()
        cls.inputs = Path(cls._inputs.name)
        (cls.inputs / "large.ppm").write_bytes(noise_ppm(*LARGE))
        (cls.inputs / "small.ppm").write_bytes(noise_ppm(1500, 1000))

    @classmethod
    def tearDownClass(cls):
        cls._inputs.cleanup()

    def setUp(self):
        super().setUp()
        self.out = self.dir / "out"
        self.out.mkdir()
        self.tmp = self.dir / "tmp"
        self.tmp.mkdir()

    def start(self, *args, preload=None):
        env = dict(os.environ, TMPDIR=str(self.tmp))
        env.pop("GREYLAB_BATCH_PATH", None)
        env.pop("GREYLAB_BATCH_ROW_THREADS", None)
        if preload:
            env["LD_PRELOAD"] = preload
        return subprocess.Popen([support.EXE, *map(str, args)], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env)

    def open_files_in(self, process, folder):
        """{what the descriptor's link says: size} of the files `process` has open in
        `folder`: "#inode (deleted)" for a file without a name, else its name."""
        found = {}
        fds = Path(f"/proc/{process.pid}/fd")
        try:
            for fd in fds.iterdir():
                try:
                    target = os.readlink(fd)
                    if target.startswith(f"{folder}/"):
                        found[target[len(str(folder)) + 1:]] = os.stat(fd).st_size
                except OSError:  # closed meanwhile
                    pass
        except OSError:  # the process has ended
            pass
        return found

    def wait_for(self, process, condition, what):
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            found = condition()
            if found:
                return found
            if process.poll() is not None:
                self.fail(f"ended before {what}: {process.stderr.read().decode(errors='replace')}")
            time.sleep(0.001)
        process.kill()
        self.fail(f"never {what}")

    def wait_until_writing(self, process):
        """The open temporary file's name once a mebibyte of the result is written."""
        names = self.wait_for(
            process, lambda: [name for name, size in self.open_files_in(process, self.out).items()
                              if size >= 1 << 20],
            "a mebibyte written")
        return names[0]

    def stop(self, process, sent):
        process.send_signal(sent)
        _, stderr = process.communicate(timeout=120)
        return process.returncode, stderr.decode(errors="replace")

    def assert_nothing_else_left(self, expected_names):
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), sorted(expected_names))
        self.assertEqual(list(self.tmp.iterdir()), [])


class LargeResultTest(StopTest):
    def test_stopped_in_the_middle_of_a_large_result(self):
        # (format, signal, an older target there, unnamed files refused)
        cases = [(fmt, sent, older, False) for fmt in ("png", "bmp")
                 for sent in (signal.SIGTERM, signal.SIGKILL) for older in (False, True)]
        cases += [("png", signal.SIGTERM, older, True) for older in (False, True)]
        for fmt, sent, older, refused in cases:
            with self.subTest(format=fmt, signal=sent.name, older=older, named=refused):
                for leftover in self.out.iterdir():
                    leftover.unlink()
                target = self.out / f"p.{fmt}"
                if older:
                    target.write_bytes(b"the result of an earlier run")
                process = self.start("-s", "grey", "-o", target, self.inputs / "large.ppm",
                                     preload=unnamed_refused() if refused else None)
                temporary = self.wait_until_writing(process)
                if refused:
                    self.assertRegex(temporary, rf"^p\.{fmt}\.\w{{6}}$")
                else:
                    self.assertRegex(temporary, r"^#\d+ \(deleted\)$")
                status, stderr = self.stop(process, sent)
                if sent == signal.SIGTERM:
                    self.assertEqual(status, 128 + signal.SIGTERM, stderr)
                    self.assertEqual(stderr, "greylab-batch: stopped by SIGTERM; "
                                             "0 of 1 results were written\n")
                else:
                    self.assertEqual(status, -signal.SIGKILL, stderr)
                if older:
                    self.assertEqual(target.read_bytes(), b"the result of an earlier run")
                    self.assert_nothing_else_left([target.name])
                else:
                    self.assert_nothing_else_left([])


class ManyFilesTest(StopTest):
    def setUp(self):
        super().setUp()
        # One picture under many names, so that every result has the same bytes.
        self.names = [f"p{i:02}.ppm" for i in range(MANY)]
        for name in self.names:
            (self.dir / name).symlink_to(self.inputs / "small.ppm")
        reference = self.dir / "reference.png"
        self.assert_exit(support.run_batch("-s", "grey", "-o", reference,
                                           self.inputs / "small.ppm"), 0)
        self.expected = reference.read_bytes()

    def results(self):
        return sorted(p.name for p in self.out.iterdir() if re.fullmatch(r"p\d\d\.png", p.name))

    def stop_after_some_results(self, sent, preload=None):
        process = self.start("-s", "grey", "--format", "png", "-j", 2, "-d", self.out,
                             *(self.dir / name for name in self.names), preload=preload)
        self.wait_for(process, lambda: len(self.results()) >= 3, "three results written")
        return self.stop(process, sent)

    def assert_results_complete(self):
        results = self.results()
        self.assertGreaterEqual(len(results), 3)
        self.assertLess(len(results), MANY, "the run ended before the signal")
        for name in results:
            self.assertEqual((self.out / name).read_bytes(), self.expected, name)
        self.assert_nothing_else_left(results)
        return results

    def test_sigterm_names_every_result_written(self):
        for refused in (False, True):
            with self.subTest(named=refused):
                for leftover in self.out.iterdir():
                    leftover.unlink()
                status, stderr = self.stop_after_some_results(
                    signal.SIGTERM, preload=unnamed_refused() if refused else None)
                self.assertEqual(status, 128 + signal.SIGTERM, stderr)
                results = self.assert_results_complete()
                lines = stderr.splitlines()
                self.assertEqual(lines[0], f"greylab-batch: stopped by SIGTERM; {len(results)} "
                                           f"of {MANY} results were written:")
                self.assertEqual(sorted(lines[1:]), [f"  {self.out / name}" for name in results])

    def test_sigkill_leaves_only_complete_results(self):
        status, stderr = self.stop_after_some_results(signal.SIGKILL)
        self.assertEqual(status, -signal.SIGKILL, stderr)
        self.assert_results_complete()


if __name__ == "__main__":
    support.main()
