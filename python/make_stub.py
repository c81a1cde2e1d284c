#!/usr/bin/env python3
"""Writes greylab.pyi, the module's type stub, from the built module itself: every
signature is the one pybind11 gives (the first line of each docstring), every docstring
the first paragraph of the module's own, so the stub cannot drift from what the module
does. The stub test compares the committed python/greylab.pyi with what this makes.

    PYTHONPATH=build/release/python python3 python/make_stub.py python/greylab.pyi
"""

import re
import sys
import textwrap
import types

HEADER = '''"""Type stubs of the greylab module (installed as the stub-only package greylab-stubs).
Made from the built module by python/make_stub.py: do not edit by hand."""
'''

# Long types the signatures spell out, and the stub's short names for them.
ALIASES = {
    "Path": "str | bytes | os.PathLike[str] | os.PathLike[bytes]",
    "Pixels": "npt.NDArray[np.uint8]",
}
WIDTH = 96


def stub_type(text):
    """A type as pybind11 writes it, as the stub writes it."""
    text = re.sub(r"numpy\.ndarray\[numpy\.(\w+)\]", r"npt.NDArray[np.\1]", text)
    text = text.replace("greylab.", "")
    for alias, spelled in ALIASES.items():
        text = text.replace(spelled, alias)
    return text


def summary(doc, indent):
    """The first paragraph of a docstring as a stub's docstring."""
    paragraph = " ".join(doc.strip().split("\n\n")[0].split())
    lines = textwrap.wrap(paragraph, WIDTH - len(indent) - 3)
    if len(lines) == 1:
        return f'{indent}"""{lines[0]}"""'
    body = "\n".join(indent + line for line in lines)
    return f'{indent}"""\n{body}\n{indent}"""'


def signature_parts(function):
    """(parameters, return type) of a pybind11 function's first docstring line."""
    first = function.__doc__.splitlines()[0]
    match = re.fullmatch(rf"{re.escape(function.__name__)}\((.*)\) -> (.+)", first)
    if not match:
        raise ValueError(f"{function.__name__} has no pybind11 signature: {first!r}")
    return match.group(1), match.group(2)


def function_stub(function):
    parameters, result = signature_parts(function)
    doc = function.__doc__.split("\n", 1)[1]
    return (f"def {function.__name__}({stub_type(parameters)}) -> {stub_type(result)}:\n"
            f"{summary(doc, '    ')}")


def exception_stub(cls):
    bases = ", ".join(base.__name__ for base in cls.__bases__)
    return f"class {cls.__name__}({bases}):\n{summary(cls.__doc__, '    ')}"


def class_stub(cls):
    lines = [f"class {cls.__name__}:", summary(cls.__doc__, "    ")]
    for name, member in vars(cls).items():
        if name.startswith("_") or not isinstance(member, property):
            continue
        result = stub_type(member.fget.__doc__.splitlines()[0].split(" -> ", 1)[1])
        lines += ["", "    @property", f"    def {name}(self) -> {result}:",
                  summary(member.__doc__, "        ")]
    return "\n".join(lines)


def value_type(value):
    if isinstance(value, tuple) and value and len({type(v) for v in value}) == 1:
        return f"tuple[{type(value[0]).__name__}, ...]"
    return type(value).__name__


def stub_text(module):
    entries = [f"__version__: Final[{value_type(module.__version__)}]"]
    for name, value in vars(module).items():
        if name.startswith("_") or isinstance(value, types.ModuleType):
            continue
        if isinstance(value, type) and issubclass(value, BaseException):
            entries.append(exception_stub(value))
        elif isinstance(value, type):
            entries.append(class_stub(value))
        elif callable(value):
            entries.append(function_stub(value))
        else:
            entries.append(f"{name}: Final[{value_type(value)}]")
    body = "\n\n".join(entries)

    imports = []
    if "os." in body or "Path" in body:
        imports.append("import os")
    typing = [name for name in ("Final", "Sequence") if name in body]
    imports.append(f"from typing import {', '.join(typing)}")
    imports += ["", "import numpy as np", "import numpy.typing as npt"]
    aliases = [f"{alias} = {spelled}" for alias, spelled in ALIASES.items()
               if re.search(rf"\b{alias}\b", body)]
    return "\n".join([HEADER, *imports, "", *aliases, "", body, ""])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_stub.py OUTPUT.pyi (with the built greylab module importable)")
    import greylab

    with open(sys.argv[1], "w", encoding="utf-8") as stub:
        stub.write(stub_text(greylab))


if __name__ == "__main__":
    main()
