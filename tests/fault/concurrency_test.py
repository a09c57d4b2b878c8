#!/usr/bin/env python3
"""Starts several varnok processes at once over one output directory, many
times, and checks that they leave exactly what one run leaves: runs on one
output directory take turns. Two shapes, each from an output directory of old
files: the same command line in every process, and one variant in each
process, two of the variants sharing a stylesheet. The pages are large, so
that the runs would overlap if they did not wait for each other.

After every round each page and stylesheet must be byte for byte what one
complete run gives, the output tree must hold nothing else (no temporary file,
no file of a lock), and every process must have ended 0 without an error; a
run that waited a second prints the waiting notice, and nothing else is
allowed on standard error but the warnings of the inputs.

Usage: concurrency_test.py --binary build/release/varnok [--rounds N] [--processes N]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tree_files import read_tree  # noqa: E402

LANGUAGES = ["", "eng"]
PAGE_LINES = 20000  # about 1 MB a page
# Variant, its patch; r's patch has p's file name and content, so p and r
# complete one stylesheet.
VARIANTS = [("p", "p.csp"), ("q", "q.csp"), ("r", os.path.join("shared", "p.csp"))]
NOTICE = b"varnok: notice: waiting for another run on www\r\n"


def write(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(text)


def write_inputs(site, edition):
    for variant, patch in VARIANTS:
        sections = []
        for code in LANGUAGES:
            head = "Language %s\n" % code if code else ""
            sections.append(head + "%s.html\nKonyvtar %s\nhttps://konyvtar.hu/\n+kiadas %s\n"
                            % (variant, code or "hu", edition))
        write(os.path.join(site, variant + ".cfg"), "".join(sections))
        for code in LANGUAGES:
            name = variant + ("." + code if code else "") + ".htp"
            lines = ["<h1>$KONYVTARNEV, kiadas: $kiadas</h1>\n"]
            lines += ["<p>%s %s %d: a line of the page's text</p>\n" % (variant, code, i)
                      for i in range(PAGE_LINES)]
            write(os.path.join(site, name), "".join(lines))
        text = "/* KELL: a */\n.a\n{\ncolor: red;\n}\n"
        if edition == "new":
            text += "/* KELL: %s */\n.%s\n{\ncolor: blue;\n}\n" % (
                "b" if variant == "r" else variant, "b" if variant == "r" else variant)
        if variant == "r":
            text = open(os.path.join(site, "p.csp"), encoding="latin-1").read()
        write(os.path.join(site, patch), text)


def all_variants(binary):
    return [binary, "-cfg", ";".join(v + ".cfg" for v, _ in VARIANTS),
            "-htp", ";".join(v + ".htp" for v, _ in VARIANTS),
            "-csp", ";".join(p for _, p in VARIANTS)]


def one_variant(binary, variant, patch):
    return [binary, "-cfg", variant + ".cfg", "-htp", variant + ".htp", "-csp", patch]


def tree(site):
    """Every file under www: its path relative to the site to its bytes."""
    return read_tree(os.path.join(site, "www"), site)


def reset(site, old):
    shutil.rmtree(os.path.join(site, "www"))
    for path, data in old.items():
        os.makedirs(os.path.dirname(os.path.join(site, path)), exist_ok=True)
        with open(os.path.join(site, path), "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(site, "www"), exist_ok=True)


def unexpected_lines(err):
    """The lines of a run's standard error that are neither warnings of its
    inputs nor the waiting notice."""
    return [line for line in err.splitlines(keepends=True)
            if line != NOTICE and not line.startswith(b"varnok: warning: ")]


def round_of(commands, site):
    """Starts every command at once; returns their results and whether they
    overlapped (all started before the first one ended)."""
    processes = [subprocess.Popen(c, cwd=site, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE) for c in commands]
    overlapped = all(p.poll() is None for p in processes)
    results = []
    for p in processes:
        out, err = p.communicate(timeout=120)
        results.append((p.returncode, out, err))
    return results, overlapped


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--rounds", type=int, default=15, help="rounds of each shape")
    parser.add_argument("--processes", type=int, default=4,
                        help="processes of the same command line in a round")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)

    failures = []
    root = tempfile.mkdtemp(prefix="varnok-concurrency-")
    try:
        site = os.path.join(root, "site")
        os.makedirs(os.path.join(site, "www"))
        write_inputs(site, "old")
        first = subprocess.run(all_variants(binary), cwd=site, capture_output=True)
        if first.returncode != 0:
            print(first.stdout.decode(errors="replace") + first.stderr.decode(errors="replace"))
            return 1
        old = tree(site)
        write_inputs(site, "new")
        started = time.monotonic()
        complete = subprocess.run(all_variants(binary), cwd=site, capture_output=True)
        duration = time.monotonic() - started
        new = tree(site)
        changed = [p for p in new if old.get(p) != new[p]]
        if complete.returncode != 0 or len(changed) != len(new) or set(new) != set(old):
            print("the reference run must rewrite every file and make no other")
            return 1
        print("one run over %d files of %d KB takes %.0f ms" % (
            len(new), sum(len(b) for b in new.values()) // 1024, duration * 1000))

        shapes = [
            ("the same command line", [all_variants(binary)] * options.processes),
            ("one variant each", [one_variant(binary, v, p) for v, p in VARIANTS]),
        ]
        for label, commands in shapes:
            overlapping = 0
            for number in range(options.rounds):
                reset(site, old)
                results, overlapped = round_of(commands, site)
                overlapping += overlapped
                where = "%s, round %d: " % (label, number)
                for status, out, err in results:
                    if b"nem irhato" in err or status != 0 or unexpected_lines(err):
                        failures.append(where + "a run ended %d with\n%s%s" % (
                            status, out.decode(errors="replace"), err.decode(errors="replace")))
                left = tree(site)
                for path in sorted(set(left) | set(new)):
                    if path not in new:
                        failures.append(where + "left %s" % path)
                    elif left.get(path) != new[path]:
                        failures.append(where + "%s is not what one run gives (%d bytes, not %d)"
                                        % (path, len(left.get(path, b"")), len(new[path])))
            print("%s: %d rounds of %d processes, %d of them overlapping" % (
                label, options.rounds, len(commands), overlapping))
            if overlapping < options.rounds // 2:
                failures.append("%s: the processes of most rounds did not overlap" % label)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    for failure in failures[:20]:
        print("FAILED " + failure)
    if len(failures) > 20:
        print("... and %d more" % (len(failures) - 20))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
