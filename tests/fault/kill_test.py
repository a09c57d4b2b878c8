#!/usr/bin/env python3
"""Kills varnok with SIGKILL at random moments of a run over a site with a few
large pages, and checks what each kill leaves: every page and stylesheet is
its old bytes or its complete new bytes, and at most a temporary file lies
beside them. The next run must repair everything, printing " OK" for each
file that the kill left old and " maradt" for each one already new, and
leave no temporary file.

Usage: kill_test.py --binary build/release/varnok [--kills N] [--seed S]
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LANGUAGES = ["", "eng", "ger"]
VARIANTS = ["p", "q"]
PAGE_LINES = 20000  # about 1 MB a page
TEMPORARY_NAME = ".varnok-tmp"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(text)


def write_inputs(site, edition):
    """The site's inputs; every output differs between the editions "old"
    and "new"."""
    for variant in VARIANTS:
        sections = []
        for code in LANGUAGES:
            head = "Language %s\n" % code if code else ""
            sections.append(
                head + "%s.html\nKonyvtar %s\nhttps://konyvtar.hu/%s\n+kiadas %s\n"
                % (variant, code or "hu", code, edition)
            )
        write(os.path.join(site, variant + ".cfg"), "".join(sections))
        for code in LANGUAGES:
            name = variant + ("." + code if code else "") + ".htp"
            # Placeholders at the start only: the run's time goes into
            # reading and writing, where the kills should land.
            lines = ["<h1>$KONYVTARNEV, kiadas: $kiadas</h1>\n"]
            lines += ["<p>%s %d: a line of the page's text</p>\n" % (code, i)
                      for i in range(PAGE_LINES)]
            write(os.path.join(site, name), "".join(lines))
        patch = "/* KELL: a */\n.a\n{\ncolor: red;\n}\n"
        if edition == "new":
            patch += "/* KELL: b */\n.b\n{\ncolor: blue;\n}\n"
        write(os.path.join(site, variant + ".csp"), patch)


def outputs(site):
    """Relative paths of the files a run writes."""
    paths = []
    for variant in VARIANTS:
        for code in LANGUAGES:
            paths.append(os.path.join("www", code, variant + ".html") if code
                         else os.path.join("www", variant + ".html"))
        paths.append(os.path.join("www", variant + ".css"))
    return paths


def command(binary):
    return [binary, "-cfg", ";".join(v + ".cfg" for v in VARIANTS),
            "-htp", ";".join(v + ".htp" for v in VARIANTS),
            "-csp", ";".join(v + ".csp" for v in VARIANTS)]


def run(binary, site):
    return subprocess.run(command(binary), cwd=site, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def read_bytes(site, paths):
    result = {}
    for path in paths:
        full = os.path.join(site, path)
        if os.path.lexists(full):
            with open(full, "rb") as f:
                result[path] = f.read()
    return result


def temporary_files(site):
    found = []
    for directory, _, names in os.walk(os.path.join(site, "www")):
        found += [os.path.relpath(os.path.join(directory, n), site)
                  for n in names if n == TEMPORARY_NAME]
    return found


def stray_files(site, paths):
    """Files in the output tree that are neither outputs nor temporary files."""
    known = set(paths)
    stray = []
    for directory, _, names in os.walk(os.path.join(site, "www")):
        for name in names:
            path = os.path.relpath(os.path.join(directory, name), site)
            if path not in known and name != TEMPORARY_NAME:
                stray.append(path)
    return stray


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--kills", type=int, default=12)
    parser.add_argument("--seed", type=int, default=None)
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    print("seed %d" % seed)

    failures = []
    root = tempfile.mkdtemp(prefix="varnok-kill-")
    try:
        site = os.path.join(root, "site")
        os.makedirs(os.path.join(site, "www"))
        paths = outputs(site)
        write_inputs(site, "old")
        first = run(binary, site)
        if first.returncode != 0:
            print(first.stdout.decode(errors="replace") + first.stderr.decode(errors="replace"))
            return 1
        old = read_bytes(site, paths)

        # The complete new run from the old state: what each file must
        # become, the lines a repair prints, and how long a run takes.
        reference = os.path.join(root, "reference")
        shutil.copytree(site, reference)
        write_inputs(reference, "new")
        started = time.monotonic()
        complete = run(binary, reference)
        duration = time.monotonic() - started
        new = read_bytes(reference, paths)
        if complete.returncode != 0 or any(old[p] == new[p] for p in paths):
            print("the reference run must rewrite every file")
            return 1
        write_inputs(site, "new")

        interrupted = 0
        for kill in range(options.kills):
            for path in paths:
                with open(os.path.join(site, path), "wb") as f:
                    f.write(old[path])
            # A run spends its first moments starting and reading its inputs.
            delay = rng.uniform(duration * 0.25, duration * 1.05)
            process = subprocess.Popen(command(binary), cwd=site, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            process.send_signal(signal.SIGKILL)
            process.wait()
            label = "kill %d after %.0f ms: " % (kill, delay * 1000)

            left = read_bytes(site, paths)
            already_new = set()
            for path in paths:
                if left.get(path) == new[path]:
                    already_new.add(path)
                elif left.get(path) != old[path]:
                    failures.append(label + "%s is neither its old nor its new bytes" % path)
            for path in stray_files(site, paths):
                failures.append(label + "left %s" % path)
            leftovers = temporary_files(site)
            if leftovers or 0 < len(already_new) < len(paths):
                interrupted += 1

            repair = run(binary, site)
            expected = complete.stdout
            for path in already_new:
                line = (" + " + path + " OK\r\n").encode()
                expected = expected.replace(line, line.replace(b" OK\r\n", b" maradt\r\n"))
            if repair.returncode != 0 or repair.stdout != expected or repair.stderr != complete.stderr:
                failures.append(label + "the repair run printed\n%s%s\ninstead of\n%s%s" % (
                    repair.stdout.decode(errors="replace"), repair.stderr.decode(errors="replace"),
                    expected.decode(errors="replace"), complete.stderr.decode(errors="replace")))
            if read_bytes(site, paths) != new:
                failures.append(label + "the repair run did not make every file new")
            if temporary_files(site):
                failures.append(label + "the repair run left %s" % temporary_files(site))
            print("%s%d of %d files new, temporary files %s" % (
                label, len(already_new), len(paths), leftovers or "none"))

        # Kills before the first write or after the last show nothing.
        if interrupted == 0:
            failures.append("no kill landed inside a run (a run takes %.0f ms)" % (duration * 1000))
        print("%d of %d kills interrupted the run" % (interrupted, options.kills))
    finally:
        shutil.rmtree(root, ignore_errors=True)

    for failure in failures:
        print("FAILED " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
