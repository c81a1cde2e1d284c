"""The greylab module for `pip install .` and `pip wheel .`: the project's CMake build of
python/ alone (no windows, no tests), for the interpreter that runs pip, with the version
of CMakeLists.txt's project(). The build folder stays in build/, one per interpreter, so
that a second install compiles only what changed."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
MODULE = "greylab"


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*greylab\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)", text)
    if not match:
        sys.exit("CMakeLists.txt names no project(greylab VERSION ...)")
    return match.group(1)


def build_folder():
    """build/pip-<python>-<interpreter>: virtual environments of one interpreter share one
    folder (and one ABI); GREYLAB_PIP_BUILD_DIR chooses another."""
    chosen = os.environ.get("GREYLAB_PIP_BUILD_DIR")
    if chosen:
        return Path(chosen).resolve()
    interpreter = os.path.realpath(sys.executable).encode()
    tag = hashlib.sha256(interpreter).hexdigest()[:8]
    return ROOT / "build" / f"pip-{sys.implementation.cache_tag}-{tag}"


class CMakeExtension(Extension):
    """An extension that CMake builds: `target` in the project's CMake build."""

    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        folder = build_folder()
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        configure = ["cmake", "-S", str(ROOT), "-B", str(folder), *generator,
                     "-DCMAKE_BUILD_TYPE=Release",
                     "-DGREYLAB_GUI=OFF", "-DGREYLAB_TESTS=OFF", "-DGREYLAB_PYTHON=ON",
                     f"-DGREYLAB_PYTHON_INTERPRETER={sys.executable}"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(folder), "--target", ext.target,
                        "--parallel", jobs], check=True)

        built = folder / "python" / (MODULE + sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        # Type checkers take no stub from beside a single-file extension module, but they
        # take the stub-only package greylab-stubs, as the Debian package installs it.
        if not self.inplace:
            stubs = Path(self.build_lib) / "greylab-stubs"
            stubs.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(ROOT / "python" / "greylab.pyi", stubs / "__init__.pyi")


setup(
    version=project_version(),
    ext_modules=[CMakeExtension(MODULE, target="greylab_python")],
    cmdclass={"build_ext": CMakeBuild},
    # The pure-Python submodules (greylab.dask): a folder beside the extension, which sets
    # its __path__ to it.
    packages=[MODULE],
    package_dir={MODULE: "python/greylab"},
    zip_safe=False,
)
