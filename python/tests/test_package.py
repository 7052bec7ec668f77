"""The package as type checkers and help() see it: py.typed, stubs that name what the module
holds, and a docstring on every public name."""

import ast
import os

import pytest
import xsub
import xsub.track

PACKAGE = os.path.dirname(xsub.__file__)


def stub_names(name: str, class_name: str = "") -> set:
    with open(os.path.join(PACKAGE, name), encoding="utf-8") as file:
        tree = ast.parse(file.read())
    body = tree.body
    if class_name:
        body = next(n.body for n in body if isinstance(n, ast.ClassDef) and n.name == class_name)
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
        elif isinstance(node, ast.ImportFrom):
            names.update(alias.asname or alias.name for alias in node.names)
    return {n for n in names if not n.startswith("__")}


def test_the_package_says_it_is_typed():
    assert os.path.isfile(os.path.join(PACKAGE, "py.typed"))


@pytest.mark.parametrize(
    "stub, module",
    [("__init__.pyi", xsub), ("track.pyi", xsub.track), ("_xsub.pyi", xsub._xsub)],
)
def test_the_stubs_name_every_public_name(stub, module):
    public = {n for n in dir(module) if not n.startswith("_") or module is xsub._xsub}
    public = {n for n in public if not n.startswith("__")}
    if module is not xsub._xsub:
        public &= set(module.__all__)
    assert public <= stub_names(stub) | {"Color", "PathLike"}


def test_the_packet_stub_names_every_attribute():
    attributes = {n for n in dir(xsub.Packet) if not n.startswith("_")}
    assert attributes == stub_names("_xsub.pyi", "Packet")


@pytest.mark.parametrize(
    "thing",
    [xsub, xsub.encode, xsub.Packet, xsub.Packet.indices, xsub.Packet.rgba, xsub.Packet.draw,
     xsub.reduce, xsub.Reduction, xsub.track, xsub.track.convert, xsub.track.read],
)
def test_public_names_say_what_they_do(thing):
    assert thing.__doc__ and len(thing.__doc__.strip()) > 20


@pytest.mark.parametrize("thing", [xsub.Error, xsub.Packet, xsub.encode])
def test_names_belong_to_the_package_users_import(thing):
    assert thing.__module__ == "xsub"


def test_dir_lists_the_packages_own_names_and_nothing_it_imports():
    public = {n for n in dir(xsub) if not n.startswith("_")}
    assert public == set(xsub.__all__)
    assert {"NamedTuple", "Optional", "Sequence", "Tuple"}.isdisjoint(dir(xsub))


@pytest.mark.parametrize("call", [xsub.encode, xsub.Packet.draw])
def test_calls_that_release_the_gil_say_the_array_must_stay(call):
    # Another thread's a.resize(..., refcheck=False) frees the memory they work on.
    assert "must not be resized or freed" in " ".join(call.__doc__.split())
