#!/usr/bin/env python3
"""Runs varnok -diff over random sites and applies what it prints, with
`patch -p0 --binary` and with `git apply -p0`, to copies of the site: each copy
must then hold exactly the files that the following run writes, byte for byte.

Each round starts from the example site, its templates and text files changed
at random lines, writes its pages with a normal run, garbles the bytes of what
that run wrote (CR LF and LF mixed, CR CR LF, lone CRs, trailing blanks and
tabs, a missing last line feed, files and language directories removed), then
changes the inputs again at other random lines. The output directory's name
may hold blanks, and some rounds add -strict, whose diffs come from a
recording; some drop the German section of fulek.cfg and add -prune, whose
diffs remove the old German page. Besides the copies: -diff leaves the tree
as it was, exits 2 exactly when it prints a " valtozna" or " torolne" line
(or 3 under -strict, with findings), and the run after it exits 0.

Usage: patch_test.py --command CMD [--rounds N] [--seed S]

CMD starts the binary, split like a shell would (an emulator may come first).
The round that fails is left in a directory whose path is printed, with the
diff beside it. Exits 77 (CTest: skipped) when patch or git is missing, unless
CI=true, where that fails.
"""

import argparse
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tree_files import read_tree  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE_SITE = os.path.join(REPO, "examples", "site")
SKIPPED = 77
# Output directories the rounds choose from, relative and without "..", as
# the diff's names must be for patch -p0 in the run's directory.
OUTPUT_DIRS = ["www", "w w", "ki  men/a b"]
# The pieces of a random line: words, blanks, tabs, lone CRs and Latin-2
# letters, but no "$" and no comment markers, so that a changed line never
# makes or breaks a placeholder or a block.
PIECES = ["lap", "<p>", "</p>", "konyvtar", "nyitva", "7-19", " ", "  ", "\t", "\r", "\xe1", "\xf5\xfb", "-", "+", "a"]
APPLIERS = {
    "patch": ["patch", "-p0", "--binary", "--force", "--fuzz=0", "--no-backup-if-mismatch", "--quiet", "-i"],
    "git apply": ["git", "apply", "-p0"],
}


class Failure(Exception):
    pass


def tree_differences(expected, actual):
    problems = []
    for path in sorted(set(expected) | set(actual)):
        if path not in actual:
            problems.append("lacks %s" % path)
        elif path not in expected:
            problems.append("holds %s, which the run did not leave" % path)
        elif expected[path] != actual[path]:
            problems.append("%s differs: %r instead of %r" % (path, actual[path][:300], expected[path][:300]))
    return problems


def lines_of(data):
    """The lines of `data`, each with its line feed; a last one may lack it."""
    lines = data.split(b"\n")
    last = lines.pop()
    return [line + b"\n" for line in lines] + ([last] if last else [])


def random_line(rng):
    text = "".join(rng.choice(PIECES) for _ in range(rng.randint(0, 6)))
    return text.encode("latin-1") + rng.choice([b"\n", b"\n", b"\r\n", b" \n", b"\t\r\n"])


def change_input(rng, data):
    """An input with a few random lines replaced, inserted or removed."""
    lines = lines_of(data)
    for _ in range(rng.randint(1, 4)):
        at = rng.randint(0, len(lines))
        action = rng.random()
        if action < 0.4 and at < len(lines):
            lines[at] = random_line(rng)
        elif action < 0.8:
            lines.insert(at, random_line(rng))
        elif at < len(lines):
            del lines[at]
    return b"".join(lines)


def garble(rng, data):
    """The bytes of a written file, changed in ways that reading back may or
    may not hide."""
    lines = lines_of(data)
    out = []
    for line in lines:
        end = b"\r\n" if line.endswith(b"\r\n") else (b"\n" if line.endswith(b"\n") else b"")
        body = line[: len(line) - len(end)]
        roll = rng.random()
        if roll < 0.05:
            end = b"\n" if end == b"\r\n" else b"\r\n"
        elif roll < 0.08:
            end = b"\r\r\n"
        elif roll < 0.12:
            body += rng.choice([b" ", b"  ", b"\t", b" \t "])
        elif roll < 0.14:
            cut = rng.randint(0, len(body))
            body = body[:cut] + b"\r" + body[cut:]
        elif roll < 0.16:
            continue
        elif roll < 0.18:
            out.append(random_line(rng))
        out.append(body + end)
    if out and rng.random() < 0.3:
        out[-1] = out[-1].rstrip(b"\n")
    return b"".join(out)


class Round:
    def __init__(self, command, seed, number, scratch):
        self.command = command
        self.rng = random.Random("%d/%d" % (seed, number))
        self.number = number
        self.root = os.path.join(scratch, "round-%d" % number)
        self.site = os.path.join(self.root, "site")
        self.output = self.rng.choice(OUTPUT_DIRS)
        self.args = [] if self.output == "www" else ["-output", self.output]
        # A language dropped after the earlier run, its old page pruned.
        self.prune = self.rng.random() < 0.3

    def run(self, where, extra=()):
        return subprocess.run(
            self.command + self.args + list(extra),
            cwd=where,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=300,
        )

    def write_inputs(self, pristine):
        for path, data in pristine.items():
            if path.endswith((".htp", ".txt")) and self.rng.random() < 0.6:
                data = change_input(self.rng, data)
            with open(os.path.join(self.site, path), "wb") as f:
                f.write(data)

    def drop_german(self):
        path = os.path.join(self.site, "fulek.cfg")
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data[: data.index(b"Language ger")])

    def garble_outputs(self):
        top = os.path.join(self.site, self.output)
        for code in ("eng", "ger"):
            if os.path.isdir(os.path.join(top, code)) and self.rng.random() < 0.1:
                shutil.rmtree(os.path.join(top, code))
        for path in read_tree(top):
            full = os.path.join(top, path)
            roll = self.rng.random()
            if roll < 0.1:
                os.remove(full)
            elif roll < 0.8:
                with open(full, "rb") as f:
                    data = f.read()
                with open(full, "wb") as f:
                    f.write(garble(self.rng, data))

    def play(self):
        shutil.copytree(EXAMPLE_SITE, self.site, ignore=shutil.ignore_patterns("www"))
        os.makedirs(os.path.join(self.site, self.output))
        pristine = {path: data for path, data in read_tree(self.site).items()}
        self.write_inputs(pristine)
        earlier = self.run(self.site)
        if earlier.returncode != 0:
            raise Failure("the earlier run failed (%d): %r" % (earlier.returncode, earlier.stderr))
        self.garble_outputs()
        self.write_inputs(pristine)
        pruning = []
        if self.prune:
            self.drop_german()
            pruning = ["-prune"]

        before = read_tree(self.site)
        # Under -strict a run with findings prints what -diff would, diffs
        # included, from a recording of its judging pass, and exits 3.
        strict = self.rng.random() < 0.3
        diff = self.run(self.site, ["-diff"] + (["-strict"] if strict else []) + pruning)
        with open(os.path.join(self.root, "diff"), "wb") as f:
            f.write(diff.stdout)
        if diff.returncode not in ((0, 2, 3) if strict else (0, 2)):
            raise Failure("-diff exited %d: %r" % (diff.returncode, diff.stderr))
        changes = b" valtozna\r" in diff.stdout or b" torolne\r" in diff.stdout
        if diff.returncode != 3 and (diff.returncode == 2) != changes:
            raise Failure("-diff exited %d, which its valtozna and torolne lines do not say" % diff.returncode)
        changed = tree_differences(before, read_tree(self.site))
        if changed:
            raise Failure("-diff changed the tree: " + "; ".join(changed))

        copies = {}
        for tool, applier in APPLIERS.items():
            copy = os.path.join(self.root, tool.replace(" ", "-"))
            shutil.copytree(self.site, copy)
            applied = subprocess.run(
                applier + [os.path.join(self.root, "diff")],
                cwd=copy,
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT,
                timeout=300,
            )
            if applied.returncode != 0:
                raise Failure("%s did not apply the diff: %s" % (tool, applied.stdout.decode(errors="replace")))
            copies[tool] = copy

        written = self.run(self.site, pruning)
        if written.returncode != 0:
            raise Failure("the run after -diff exited %d: %r" % (written.returncode, written.stderr))
        result = read_tree(self.site)
        for tool, copy in copies.items():
            problems = tree_differences(result, read_tree(copy))
            if problems:
                raise Failure("what %s made from the diff %s" % (tool, "; ".join(problems)))
        return diff.stdout.count(b"\n@@ ")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--command", required=True)
    parser.add_argument("--rounds", type=int, default=60)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    command = shlex.split(options.command)
    # The rounds run in directories of their own: the binary (the word ending
    # in .exe behind an emulator) must be found from there.
    if len(command) == 1:
        command = [os.path.abspath(command[0])]
    else:
        command = command[:1] + [os.path.abspath(w) if w.lower().endswith(".exe") else w for w in command[1:]]

    missing = [applier[0] for applier in APPLIERS.values() if not shutil.which(applier[0])]
    if missing:
        print("patch_test: no %s here to apply the diffs with" % " or ".join(missing))
        return 1 if os.environ.get("CI") == "true" else SKIPPED

    scratch = tempfile.mkdtemp(prefix="varnok-diff-")
    hunks = 0
    for number in range(options.rounds):
        game = Round(command, options.seed, number, scratch)
        try:
            hunks += game.play()
        except (Failure, subprocess.TimeoutExpired) as failure:
            print("FAILED round %d of seed %d (output directory %r): %s" % (number, options.seed, game.output, failure))
            print("its site, the diff and the copies it was applied to are in " + game.root)
            return 1
        shutil.rmtree(game.root)
    shutil.rmtree(scratch)
    print("%d rounds of seed %d: every diff applied, %d hunks in all" % (options.rounds, options.seed, hunks))
    return 0


if __name__ == "__main__":
    sys.exit(main())
