"""The type stub (python/greylab.pyi, GREYLAB_STUB) and the module describe the same things:
the same public names, the same classes and bases, the same parameters; and help(greylab)
documents every one of them."""

import ast
import importlib.util
import os
import pydoc
import re
import types
from pathlib import Path

import numpy as np
import pytest

import greylab

STUB_TEXT = Path(os.environ["GREYLAB_STUB"]).read_text()
STUB = ast.parse(STUB_TEXT)
MAKE_STUB = Path(__file__).resolve().parents[2] / "python" / "make_stub.py"
PRIVATE_TO_THE_STUB = {"Pixels", "Path"}  # type aliases for its own signatures


def stub_definitions():
    names = {}
    for node in STUB.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = node
        elif isinstance(node, ast.Assign):
            names.update({target.id: node for target in node.targets})
    return names


def public_names():
    """The module's own names; a submodule (greylab.dask) once imported is not one of them."""
    return {name for name in dir(greylab) if not name.startswith("_")
            and not isinstance(getattr(greylab, name), types.ModuleType)} | {"__version__"}


def test_the_committed_stub_is_the_one_the_module_makes():
    location = importlib.util.spec_from_file_location("make_stub", MAKE_STUB)
    make_stub = importlib.util.module_from_spec(location)
    location.loader.exec_module(make_stub)
    assert make_stub.stub_text(greylab) == STUB_TEXT, (
        "python/greylab.pyi is not what python/make_stub.py makes from the built module")


def test_the_stub_types_paths_as_the_module_takes_them(tmp_path):
    """The signatures say str, bytes and os.PathLike of either: each is taken."""
    assert "bytes" in greylab.read.__doc__.splitlines()[0]
    rgb = np.zeros((2, 2, 3), np.uint8)
    target = tmp_path / "p.png"
    greylab.write(target, rgb)
    for path in (str(target), os.fsencode(target), target, BytesPath(os.fsencode(target))):
        assert np.array_equal(greylab.read(path), rgb), path
        assert np.array_equal(greylab.run(path, []), rgb), path


class BytesPath:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


def test_the_stub_names_what_the_module_has():
    assert set(stub_definitions()) - PRIVATE_TO_THE_STUB == public_names()


@pytest.mark.parametrize("name", sorted(public_names()))
def test_each_name_matches_its_stub(name):
    node = stub_definitions()[name]
    value = getattr(greylab, name)
    if isinstance(node, ast.FunctionDef):
        # pybind11 writes the signature as the docstring's first line.
        signature = value.__doc__.splitlines()[0]
        parameters = re.findall(r"(\w+): ", signature[signature.index("(") + 1:])
        assert parameters == [argument.arg for argument in node.args.args], signature
    elif isinstance(node, ast.ClassDef):
        stub_bases = [ast.unparse(base) for base in node.bases]
        if issubclass(value, BaseException):
            assert [base.__name__ for base in value.__bases__] == stub_bases
        else:
            properties = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
            assert properties == {n for n in dir(value) if not n.startswith("_")}


def test_help_documents_every_name():
    text = pydoc.render_doc(greylab, renderer=pydoc.plaintext)
    for name in public_names() - {"masks", "__version__"}:
        assert re.search(rf"\b{name}\b", text), name
    for function in (greylab.read, greylab.write, greylab.grey, greylab.threshold,
                     greylab.filter, greylab.run):
        assert len(function.__doc__.splitlines()) > 3, function.__name__
    assert greylab.__doc__.count("\n") > 20
