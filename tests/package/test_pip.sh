#!/usr/bin/env bash
# The module as pip users meet it: `pip install --no-build-isolation .` from the source tree
# into a virtual environment of Debian's /usr/bin/python3 (with its site packages, for
# numpy, pytest and Dask), offline; the module's whole pytest suite with that environment's
# interpreter against the installed module; then `pip wheel .`, installed into a second
# environment, which imports it and computes with it.
#
# The CMake build behind pip stays in GREYLAB_PIP_BUILD_DIR (the build tree's pip-build when
# ctest runs this), so a second run compiles only what changed.
set -euo pipefail
shopt -s inherit_errexit

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PYTHON=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1
unset PYTHONPATH

log() { echo "[pip] $*"; }
fail() {
    echo "[pip] FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIPPED: $*"
    exit 0
}

"$PYTHON" -c 'import venv, ensurepip' 2>/dev/null || skip "no venv for $PYTHON (Debian: python3-venv)"
"$PYTHON" -m pip --version >/dev/null 2>&1 || skip "no pip for $PYTHON (Debian: python3-pip)"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/greylab-pip.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

VERSION=$(sed -n 's/^project(greylab VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[[ -n $VERSION ]] || fail "no version in CMakeLists.txt"

# --- pip install . into an environment ------------------------------------------------------

"$PYTHON" -m venv --system-site-packages "$WORK/installed"
INSTALLED=$WORK/installed/bin/python
# --no-index: nothing may come from the network; the build uses the environment's own
# setuptools and wheel (Debian's, through the system site packages).
(cd "$WORK" && "$INSTALLED" -m pip install -q --no-build-isolation --no-index "$ROOT") ||
    fail "pip install --no-build-isolation . failed"
where=$(cd "$WORK" && "$INSTALLED" -I -c 'import greylab; print(greylab.__file__)')
[[ $where == "$WORK/installed/lib/"python3*/site-packages/greylab.* ]] ||
    fail "the environment imports greylab from $where, not from its own site-packages"
version=$(cd "$WORK" && "$INSTALLED" -I -c 'import greylab; print(greylab.__version__)')
[[ $version == "$VERSION" ]] || fail "the installed module says version $version, CMakeLists.txt $VERSION"
pip_version=$("$INSTALLED" -m pip show greylab | sed -n 's/^Version: //p')
[[ $pip_version == "$VERSION" ]] || fail "pip knows greylab $pip_version, CMakeLists.txt $VERSION"
log "installed greylab $VERSION as $where"

# The module's tests, as the build tree runs them, with the environment's interpreter and
# the installed module (no PYTHONPATH: conftest imports whatever the interpreter finds).
(cd "$WORK" && GREYLAB_STUB="$ROOT/python/greylab.pyi" "$INSTALLED" -m pytest -q \
    -p no:cacheprovider "$ROOT/tests/python") || fail "the module's tests fail against the installed module"
log "the module's tests pass against the installed module"

# --- pip wheel . into another environment --------------------------------------------------

(cd "$WORK" && "$INSTALLED" -m pip wheel -q --no-build-isolation --no-index --no-deps \
    -w "$WORK/wheels" "$ROOT") || fail "pip wheel --no-build-isolation . failed"
wheels=("$WORK"/wheels/greylab-"$VERSION"-*.whl)
[[ -f ${wheels[0]} ]] || fail "no wheel greylab-$VERSION-*.whl: $(ls "$WORK/wheels")"
"$PYTHON" -m venv --system-site-packages "$WORK/other"
OTHER=$WORK/other/bin/python
"$OTHER" -m pip install -q --no-index "${wheels[0]}" || fail "the wheel does not install"
(cd "$WORK" && "$OTHER" -I - "$WORK/other" <<'PY') || fail "the wheel's module does not work"
import os
import sys

import numpy as np
import greylab
import greylab.dask  # noqa: F401  (shipped beside the extension)

environment = sys.argv[1]
assert greylab.__file__.startswith(environment + "/lib/"), greylab.__file__
site = os.path.dirname(greylab.__file__)
assert os.path.isfile(os.path.join(site, "greylab-stubs", "__init__.pyi")), "no stub package"
rgb = np.arange(5 * 4 * 3, dtype=np.uint8).reshape(5, 4, 3)
expected = (rgb.astype(np.uint16).sum(axis=2) // 3).astype(np.uint8)
assert np.array_equal(greylab.grey(rgb), expected)
greylab.write("wheel.png", rgb)
assert np.array_equal(greylab.read("wheel.png"), rgb)
print(f"[pip] the wheel's module in {site}: grey tone and a PNG round trip as expected")
PY
log "PASS"
