#!/usr/bin/env python3
"""greylab-batch as the worker of GNU Parallel and of a Slurm array job, as the README
shows them: a folder tree whose pictures share names across subfolders, one of them
damaged. Every output lands under its own folder's name, correct; the one failure is kept
in the exit statuses (parallel's, each job's in its job log, the failing Slurm task's).
The Slurm script runs here as its tasks would, with the array's variables set by hand.

Usage: test_parallel.py PATH/TO/greylab-batch [unittest arguments]"""

import os
import subprocess
from pathlib import Path

import support
from support import BatchTest, read_picture
from oracle import bmp, png

ROOT = Path(__file__).resolve().parents[2]
STEPS = ["grey", "filter=sobel-y", "threshold=30"]


class WorkerTest(BatchTest):
    def setUp(self):
        super().setUp()
        self.pictures = {}  # relative path → rows
        for i, folder in enumerate(("scans/a", "scans/b", "scans/b/deeper")):
            for j, name in enumerate(("one.png", "two.bmp", "three.ppm")):
                rows = support.random_picture(5 + i, 4 + j, seed=10 * i + j)
                data = {"png": png.encode([[(r, g, b) for (b, g, r) in row] for row in rows],
                                          png.RGB, 8),
                        "bmp": bmp.encode_24(rows), "ppm": support.as_ppm(rows)}[name[-3:]]
                self.write(f"{folder}/{name}", data)
                self.pictures[f"{folder}/{name}"] = rows
        self.write("scans/a/broken.png", png.SIGNATURE + b"\0\0\0\x0dIHDR")
        self.names = sorted([*self.pictures, "scans/a/broken.png"])

    def check_outputs(self, out):
        written = sorted(str(p.relative_to(out)) for p in out.rglob("*") if p.is_file())
        self.assertEqual(written, sorted(self.pictures))
        for name, rows in self.pictures.items():
            self.assertEqual(read_picture((out / name).read_bytes())[1],
                             support.expected(rows, STEPS), name)

    def test_gnu_parallel_one_run_a_picture(self):
        listing = "".join(f"{name}\n" for name in self.names).encode()
        result = subprocess.run(
            ["parallel", "--will-cite", "-j", "2", "--joblog", "jobs.log", support.EXE,
             "--steps", ",".join(STEPS), "-d", "out/{//}", "{}"],
            input=listing, cwd=self.dir, capture_output=True, timeout=300)
        # parallel's own status is the number of runs that failed.
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.decode(), "scans/a/broken.png: PNG: file is truncated.\n")
        log = (self.dir / "jobs.log").read_text().splitlines()
        exit_column = log[0].split("\t").index("Exitval")
        statuses = [int(line.split("\t")[exit_column]) for line in log[1:]]
        self.assertEqual(len(statuses), len(self.names))
        self.assertEqual(sum(statuses), 1)
        self.check_outputs(self.dir / "out")

    def test_slurm_array_tasks(self):
        list_file = self.write("pictures.txt", "".join(f"{n}\n\n" for n in self.names).encode())
        statuses = []
        for task in range(3):
            env = dict(os.environ, GREYLAB_BATCH=support.EXE, SLURM_ARRAY_TASK_ID=str(task + 1),
                       SLURM_ARRAY_TASK_MIN="1", SLURM_ARRAY_TASK_COUNT="3",
                       SLURM_CPUS_PER_TASK="2")
            result = subprocess.run(
                ["bash", str(ROOT / "scripts/slurm-greylab-batch.sh"), list_file, "out",
                 "--steps", ",".join(STEPS)], cwd=self.dir, env=env, capture_output=True,
                timeout=300)
            statuses.append(result.returncode)
            if result.returncode:
                self.assertEqual(result.stderr.decode(),
                                 "scans/a/broken.png: PNG: file is truncated.\n")
        self.assertEqual(sorted(statuses), [0, 0, 1])
        self.check_outputs(self.dir / "out")


def traced_environment(**settings):
    """The environment of a run under strace: LeakSanitizer cannot work under ptrace, so a
    sanitized build is told not to look for leaks there (the other tiers do)."""
    env = dict(os.environ, **settings)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


class DurabilityTest(BatchTest):
    """No file waits for the device while the next one could be worked on: the results are
    put in place as they are done (a file without a name linked under its name, or a named
    temporary file renamed where the file system cannot make the other) and synced once, a
    file system at a time, before the run ends, on both paths (whole and streamed) and for
    every kind of writer."""

    def test_one_sync_of_the_file_system_at_the_end_instead_of_one_a_file(self):
        names = []
        for j, name in enumerate(("one.png", "two.bmp", "three.ppm", "four.png")):
            rows = support.random_picture(6, 5 + j, seed=j)
            self.write(name, {"png": png.encode([[(r, g, b) for (b, g, r) in row] for row in rows],
                                                png.RGB, 8),
                              "bmp": bmp.encode_24(rows), "ppm": support.as_ppm(rows)}[name[-3:]])
            names.append(name)
        for path in ("whole", "streamed"):
            with self.subTest(path=path):
                out = self.dir / f"out-{path}"
                trace = self.dir / f"syscalls-{path}"
                result = subprocess.run(
                    ["strace", "-f", "-qq", "-o", trace, "-e",
                     "trace=fsync,fdatasync,syncfs,rename,linkat", support.EXE, "--steps",
                     ",".join(STEPS), "-j", "2", "-d", out, "--format", "tiff", *names],
                    cwd=self.dir, capture_output=True, timeout=300,
                    env=traced_environment(GREYLAB_BATCH_PATH=path))
                self.assert_exit(result, 0)
                calls = [line.split(None, 1)[1].split("(")[0]
                         for line in trace.read_text().splitlines()
                         if "(" in line and "resumed" not in line]
                self.assertNotIn("fsync", calls)
                self.assertNotIn("fdatasync", calls)
                self.assertEqual(calls.count("rename") + calls.count("linkat"), len(names))
                self.assertEqual(calls.count("syncfs"), 1)
                self.assertEqual(calls[-1], "syncfs", "the sync comes after the last result")
                self.assertEqual(sorted(p.name for p in out.iterdir()),
                                 sorted(Path(n).stem + ".tif" for n in names))

if __name__ == "__main__":
    support.main()
