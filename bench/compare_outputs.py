#!/usr/bin/env python3
"""Runs two varnok binaries over the same sites and says where they differ.

A change meant to make varnok faster must leave every byte it prints and
writes as it was. This script generates sites (the benchmark's shapes at
small sizes, its pathological shapes, and the example site with random lines
changed and its old pages garbled), runs the old and the new binary on a copy
each, through the same sequence of modes (a first run, a second run over the
output, -warn, -utf8, -check, -diff, -strict, -prune with -changes), and
compares standard output, standard error, the exit status and every file of
the tree after each step.

    python3 bench/compare_outputs.py OLD NEW [--sites N] [--seed S] [--keep DIR]

Exit status 0 when every step of every site agrees, 1 otherwise (the first
differences are printed). Python standard library only.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "diff"))

import gen_site  # noqa: E402
from patch_test import change_input, garble  # noqa: E402

EXAMPLE_SITE = os.path.join(HERE, "..", "examples", "site")
EXAMPLE_ARGS = ["-cfg", "fulek.cfg;m.cfg;app.cfg;vak.cfg", "-htp", "fulek.htp;m.htp;app.htp;vak.htp",
                "-csp", "orbisk.csp;orbiskhand.csp;app.csp;vak.csp", "-output", "www"]

# Each step: the flags added to the site's command line. The plain run comes
# twice, so the second meets its own output.
STEPS = [
    [],
    [],
    ["-warn"],
    ["-check"],
    ["-diff"],
    ["-strict"],
    ["-utf8"],
    ["-utf8", "-warn"],
    ["-prune", "-changes", "changes.txt"],
    ["-quiet"],
]

PATHOLOGICAL = ["shape_nested", "shape_recreate", "shape_languages", "shape_filtered_recreate",
                "shape_nested_filtered", "shape_chains", "shape_option_values", "shape_unpaired",
                "shape_unclosed_comments", "shape_shadowed_selectors", "shape_block_feeding",
                "shape_select_lists"]


def read_tree(top):
    found = {}
    for dirpath, dirs, names in os.walk(top):
        dirs.sort()
        for name in sorted(names):
            full = os.path.join(dirpath, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, top)] = f.read()
    return found


def run(binary, site, args):
    try:
        done = subprocess.run([binary] + args, cwd=site, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def differences(old, new, old_tree, new_tree):
    found = []
    for what, a, b in zip(("exit status", "stdout", "stderr"), old, new):
        if a != b:
            found.append("%s: %r instead of %r" % (what, b if isinstance(b, int) else b[:400],
                                                   a if isinstance(a, int) else a[:400]))
    for path in sorted(set(old_tree) | set(new_tree)):
        if old_tree.get(path) != new_tree.get(path):
            found.append("file %s: %r instead of %r" % (path, (new_tree.get(path) or b"")[:200],
                                                        (old_tree.get(path) or b"")[:200]))
    return found


def benchmark_site(rng, root):
    p = gen_site.SiteParams(variants=rng.randint(1, 4), languages=rng.randint(1, 5),
                            template_size=rng.choice([3_000, 20_000, 60_000]),
                            entries=rng.randint(5, 60), blocks=rng.randint(0, 12),
                            kept_fraction=rng.choice([0.0, 0.5, 0.75, 1.0]),
                            option_filter=rng.choice(["auto", "all", "none"]),
                            seed=rng.randint(1, 10**6))
    return gen_site.generate_site(root, p)["args"]


def pathological_site(rng, root, name):
    manifest = getattr(gen_site, name)(root, rng.randint(2, 40), rng.randint(1, 10**6))
    return manifest["args"]


def example_site(rng, root):
    shutil.copytree(EXAMPLE_SITE, root)
    for dirpath, _, names in os.walk(root):
        for name in names:
            full = os.path.join(dirpath, name)
            with open(full, "rb") as f:
                data = f.read()
            in_output = os.path.relpath(full, root).startswith("www")
            if in_output and rng.random() < 0.5:
                data = garble(rng, data)
            elif not in_output and name.endswith((".htp", ".txt")) and rng.random() < 0.5:
                data = change_input(rng, data)
            with open(full, "wb") as f:
                f.write(data)
    return list(EXAMPLE_ARGS)


def make_sites(rng, count, scratch):
    """Yields (label, site directory, args) for `count` sites."""
    for number in range(count):
        root = os.path.join(scratch, "site-%d" % number)
        kind = number % 3
        if kind == 0:
            yield "benchmark shape %d" % number, root, benchmark_site(rng, root)
        elif kind == 1:
            name = PATHOLOGICAL[(number // 3) % len(PATHOLOGICAL)]
            yield "%s %d" % (name, number), root, pathological_site(rng, root, name)
        else:
            yield "example site %d" % number, root, example_site(rng, root)


def compare_site(binaries, label, pristine, args, scratch):
    copies = []
    for which in ("old", "new"):
        copy = os.path.join(scratch, which)
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(pristine, copy)
        copies.append(copy)
    for step in STEPS:
        results = [run(b, c, args + step) for b, c in zip(binaries, copies)]
        trees = [read_tree(c) for c in copies]
        found = differences(results[0], results[1], trees[0], trees[1])
        if found:
            print("%s, step %s:" % (label, " ".join(step) or "(plain)"))
            for line in found[:8]:
                print("  " + line)
            return False
    return True


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--sites", type=int, default=36)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", help="generate into this directory and keep it")
    a = ap.parse_args()
    binaries = [os.path.abspath(a.old), os.path.abspath(a.new)]
    scratch = a.keep or tempfile.mkdtemp(prefix="varnok-compare-")
    os.makedirs(scratch, exist_ok=True)
    rng = random.Random(a.seed)
    failed = 0
    try:
        for label, site, args in make_sites(rng, a.sites, scratch):
            if not compare_site(binaries, label, site, args, os.path.join(scratch, "run")):
                failed += 1
    finally:
        if not a.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    print("%d of %d sites differ" % (failed, a.sites))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
