"""What the cluster tests share: daemons of their own, each started by the test in the
test's folder and stopped by its process id, however the test ends; a tree of pictures with
one damaged file; and greylab-batch's results from a plain local run, to compare with."""

import ctypes
import os
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

import support
from oracle import bmp, png

# The process id is the only handle a test has on a daemon: each runs in the foreground,
# never forking away from the process the test started.
_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def die_with_the_test():
    """For preexec_fn: should the test itself be killed outright (no finally runs then), the
    kernel still ends the process it started (a daemon; a client that would wait for one)."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def skip_unless_root(what):
    """Exits with ctest's skip status, saying why, unless this process is root."""
    if os.geteuid() != 0:
        print(f"SKIPPED: {what} needs root (it starts its own daemons); run the test as root.")
        sys.exit(77)


def stop_on_sigterm():
    """Lets SIGTERM (ctest's timeout, a job runner) unwind through the tests' finally
    blocks as Ctrl-C does, so that every daemon is stopped."""
    def interrupt(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")
    signal.signal(signal.SIGTERM, interrupt)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(condition, what, seconds, logs=()):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} within {seconds} s\n" + tails(logs))
        time.sleep(0.2)


def tails(logs):
    text = []
    for log in logs:
        path = Path(log)
        content = path.read_text(errors="replace") if path.exists() else "(none)"
        text.append(f"--- {path.name} ---\n" + "\n".join(content.splitlines()[-30:]))
    return "\n".join(text)


class Daemons:
    """Daemons started in order and stopped in the opposite order, each by its process id:
    SIGTERM, then SIGKILL when it has not ended in time."""

    def __init__(self):
        self.started = []  # (name, Popen)

    def start(self, name, command, log):
        with open(log, "ab") as out:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=subprocess.STDOUT, preexec_fn=die_with_the_test)
        self.started.append((name, process))
        return process

    def check_running(self, logs):
        for name, process in self.started:
            if process.poll() is not None:
                raise AssertionError(f"{name} ended with status {process.returncode}\n"
                                     + tails(logs))

    def stop(self):
        while self.started:
            name, process = self.started.pop()
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=20)


class Service:
    """Daemons that a with block brings up (`start`, given by a subclass) and takes down
    again (`stop`), also when bringing them up failed half way."""

    def __init__(self):
        self.daemons = Daemons()

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        self.daemons.stop()


def write_scans(folder):
    """scans/…: pictures in three formats, under the same names in two folders, and one
    damaged PNG. Returns the damaged file's name."""
    encoders = {"png": lambda rows: png.encode([[(r, g, b) for (b, g, r) in row] for row in rows],
                                               png.RGB, 8),
                "bmp": bmp.encode_24, "ppm": support.as_ppm}
    for i, sub in enumerate(("a", "b")):
        for j, (name, kind) in enumerate(zip(("one", "two", "three"), encoders)):
            path = folder / "scans" / sub / f"{name}.{kind}"
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(encoders[kind](support.random_picture(7 + i, 5 + j, seed=3 * i + j)))
    damaged = folder / "scans/b/damaged.png"
    damaged.write_bytes(png.SIGNATURE + b"\0\0\0\x0dIHDR")
    return "scans/b/damaged.png"


def listing(folder):
    """The pictures under scans/, as `find scans -type f` lists them."""
    return subprocess.run(["find", "scans", "-type", "f"], cwd=folder, capture_output=True,
                          check=True, text=True, timeout=60).stdout.splitlines()


def local_results(folder, pictures, options):
    """OUTPUT NAME → bytes of one plain local greylab-batch run a picture, each into
    reference/<its folder>; a picture that fails has none."""
    reference = folder / "reference"
    for picture in pictures:
        support.run_batch(*options, "-d", reference / os.path.dirname(picture), picture,
                          cwd=folder)
    return files_under(reference)


def files_under(folder):
    return {str(path.relative_to(folder)): path.read_bytes()
            for path in sorted(Path(folder).rglob("*")) if path.is_file()}
