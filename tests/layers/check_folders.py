#!/usr/bin/env python3
"""Fails when the folders of src/ depend on each other in a loop.

Usage: check_folders.py --src SRC_DIR OBJECT_OR_DIRECTORY...
       check_folders.py --self-test

A folder depends on another when one of its files includes a header of the
other (#include "other/x.h"), or when one of its object files uses a symbol
that only an object file of the other defines (nm): a call through a member of
Generator, which every folder includes from the root of src/, crosses folders
without an include of the folder it lands in. The headers at the root of src/
(generator.h, tables.h, output_files.h, ...) belong to no folder. Inline
functions and templates, emitted as weak symbols wherever they are used, and
symbols that several folders define, point nowhere.

Prints the folders in an order in which each depends only on folders after
it, or the loop that it found.
"""

import argparse
import graphlib
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path, src):
    """The folder of src/ that `path` lies in, or None for the root of src/
    and for files outside it."""
    relative = os.path.relpath(os.path.abspath(path), os.path.abspath(src))
    parts = relative.split(os.sep)
    if parts[0] == ".." or len(parts) < 2:
        return None
    return parts[0]


def include_edges(src):
    edges = {}
    for root, _, names in os.walk(src):
        for name in names:
            if not name.endswith((".cpp", ".h")) or name.endswith("_test.cpp"):
                continue
            path = os.path.join(root, name)
            here = folder_of(path, src)
            if here is None:
                continue
            with open(path, encoding="latin-1") as f:
                for included in INCLUDE.findall(f.read()):
                    there = included.split("/")[0] if "/" in included else None
                    if there is not None and there != here:
                        edges.setdefault((here, there), []).append("%s includes %s" % (name, included))
    return edges


def object_folder(path):
    """The folder of src/ that an object file was built from: CMake names it
    .../src/<folder>/<file>.cpp.o."""
    parts = os.path.normpath(path).split(os.sep)
    if "src" in parts:
        index = len(parts) - 1 - parts[::-1].index("src")
        if index + 2 < len(parts):
            return parts[index + 1]
    return None


def symbol_edges(objects, nm="nm"):
    defined, undefined = {}, {}
    for path in objects:
        folder = object_folder(path)
        if folder is None:
            continue
        listing = subprocess.run([nm, "-P", path], capture_output=True, text=True, check=True)
        for line in listing.stdout.splitlines():
            fields = line.split()
            if len(fields) < 2:
                continue
            symbol, kind = fields[0], fields[1]
            if kind == "U":
                undefined.setdefault(folder, set()).add(symbol)
            elif kind in "TDBR":  # strong definitions only; weak ones are inline copies
                defined.setdefault(symbol, set()).add(folder)
    edges = {}
    for folder, symbols in undefined.items():
        for symbol in symbols:
            owners = defined.get(symbol, set())
            if len(owners) == 1:
                (owner,) = owners
                if owner != folder:
                    edges.setdefault((folder, owner), []).append("uses " + symbol)
    return edges


def folder_graph(nodes, edges):
    """The folders as a graphlib sorter in which each folder comes before every
    folder it depends on; an edge to or from a name that is no folder (an
    include of a library beside src/) is no part of it."""
    graph = graphlib.TopologicalSorter()
    for node in sorted(nodes):
        graph.add(node, *sorted({a for (a, b) in edges if b == node and a != node and a in nodes}))
    return graph


def find_loop(nodes, edges):
    """A list of folders that depend on each other in a loop, each on the next
    one, or None."""
    try:
        folder_graph(nodes, edges).prepare()
    except graphlib.CycleError as error:
        return error.args[1]
    return None


def layer_order(nodes, edges):
    """The folders, each before every folder it depends on; those that no
    folder left depends on come next, in name order."""
    graph = folder_graph(nodes, edges)
    graph.prepare()
    order = []
    while graph.is_active():
        ready = sorted(graph.get_ready())
        order.extend(ready)
        graph.done(*ready)
    return order


def report(nodes, edges):
    loop = find_loop(nodes, edges)
    if loop:
        print("the folders of src/ depend on each other in a loop: " + " -> ".join(loop))
        for a, b in zip(loop, loop[1:]):
            for reason in edges[(a, b)][:3]:
                print("  %s -> %s: %s" % (a, b, reason))
        return 1
    print("folders, each above the ones it depends on: " + " > ".join(layer_order(nodes, edges)))
    return 0


def self_test():
    """The check must fail on a loop and pass without one."""
    nodes = {"run", "text", "platform"}
    sound = {("run", "text"): ["x"], ("text", "platform"): ["y"]}
    looped = dict(sound)
    looped[("platform", "run")] = ["z"]
    assert find_loop(nodes, sound) is None
    assert find_loop(nodes, looped) is not None
    assert layer_order(nodes, sound) == ["run", "text", "platform"]
    assert object_folder("b/CMakeFiles/core.dir/src/text/a.cpp.o") == "text"
    print("self-test passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("objects", nargs="*")
    options = parser.parse_args()
    if options.self_test:
        return self_test()
    objects = []
    for given in options.objects:
        if os.path.isdir(given):
            for root, _, names in os.walk(given):
                objects += [os.path.join(root, n) for n in names if n.endswith((".o", ".obj"))]
        else:
            objects.append(given)
    if not objects:
        print("no object files given: the symbol check would see nothing")
        return 1
    edges = include_edges(options.src)
    for edge, reasons in symbol_edges(objects, options.nm).items():
        edges.setdefault(edge, []).extend(reasons)
    nodes = {name for name in os.listdir(options.src) if os.path.isdir(os.path.join(options.src, name))}
    return report(nodes, edges)


if __name__ == "__main__":
    sys.exit(main())
