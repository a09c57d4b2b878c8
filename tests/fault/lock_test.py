#!/usr/bin/env python3
"""A run meets a lock that another holds on its output directory: it waits,
prints the waiting notice after a second, and after the limit ends with
"varnok: foglalt: <dir>" and exit 1, having written nothing; a lock released
in time lets it go on. The limit is shortened with the test hook
VARNOK_TEST_LOCK_WAIT_MS.

Two holders: flock on the output directory itself, held by this script (the
native POSIX binary only), and another varnok run kept inside its run by a
standard output that nobody reads (on every platform, under an emulator too).
A run killed while it holds the lock leaves none behind.

Usage: lock_test.py --binary build/release/varnok [--emulator "wine"]
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HOOK = "VARNOK_TEST_LOCK_WAIT_MS"
PAGE = "<p>$KONYVTARNEV</p>\n"
PATCH = "/* KELL: a */\n.a\n{\n}\n"


class Site:
    def __init__(self, root, launcher):
        self.root = root
        self.launcher = launcher
        os.makedirs(os.path.join(root, "www", "sub"))
        for name, text in (("a.cfg", "a.html\nKonyvtar\nhttps://konyvtar.hu\n"),
                           ("a.htp", PAGE), ("a.csp", PATCH)):
            with open(os.path.join(root, name), "w", newline="") as f:
                f.write(text)

    def command(self, *extra, variants=1):
        lists = [";".join([name] * variants) for name in ("a.cfg", "a.htp", "a.csp")]
        return self.launcher + ["-cfg", lists[0], "-htp", lists[1], "-csp", lists[2]] + list(extra)

    def run(self, *extra, wait_ms):
        env = dict(os.environ, **{HOOK: str(wait_ms)})
        started = time.monotonic()
        result = subprocess.run(self.command(*extra), cwd=self.root, env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=120)
        return result, time.monotonic() - started

    def listing(self):
        found = []
        for directory, dirs, names in os.walk(os.path.join(self.root, "www")):
            found += [os.path.relpath(os.path.join(directory, n), self.root) for n in dirs + names]
        return sorted(found)

    def clear(self):
        shutil.rmtree(os.path.join(self.root, "www"))
        os.makedirs(os.path.join(self.root, "www", "sub"))


def console(data):
    """Console bytes as one platform's: a Windows text stream writes the
    program's own "\\r\\n" as "\\r\\r\\n"."""
    return data.replace(b"\r\r\n", b"\r\n")


def notice(directory):
    return b"varnok: notice: waiting for another run on " + directory.encode() + b"\r\n"


def busy(directory):
    return b"varnok: foglalt: " + directory.encode() + b"\r\n"


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, label, expected, actual):
        if expected != actual:
            self.failures.append("%s:\n    expected %r\n    actual   %r" % (label, expected, actual))
        else:
            print("ok     %s" % label)


def refused(checks, site, label, extra, directory, quiet=False, wait_ms=1500, listed=True):
    """A run against a lock held throughout: the notice, then the error. With
    `listed`, the output tree must be as it was (no other run writes in it)."""
    before = site.listing()
    result, took = site.run(*extra, wait_ms=wait_ms)
    expected = (b"" if quiet else notice(directory)) + busy(directory)
    checks.expect(label + ": exit status", 1, result.returncode)
    checks.expect(label + ": standard error", expected, console(result.stderr))
    checks.expect(label + ": standard output", b"", result.stdout)
    if listed:
        checks.expect(label + ": nothing written", before, site.listing())
    checks.expect(label + ": waited the limit", True, took >= wait_ms / 1000)


def flock_cases(checks, site):
    import fcntl

    def hold(path):
        fd = os.open(os.path.join(site.root, path), os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(fd, fcntl.LOCK_EX)
        return fd

    fd = hold("www")
    try:
        refused(checks, site, "flock held", [], "www")
        refused(checks, site, "flock held, -quiet", ["-quiet"], "www", quiet=True)
        refused(checks, site, "flock held, -check", ["-check"], "www")
        refused(checks, site, "flock held, another spelling", ["-output", "./www/"], "./www/")
        # A lock covers one directory: a run on one inside it is not held up.
        result, _ = site.run("-output", os.path.join("www", "sub"), wait_ms=1500)
        checks.expect("flock on www, a run on www/sub goes on", 0, result.returncode)
        # Released in time: the run takes the lock and does its whole work.
        threading.Timer(1.3, os.close, [fd]).start()
        fd = None
        result, took = site.run(wait_ms=20000)
        alone, _ = site.run(wait_ms=0)
        checks.expect("flock released in time: exit status", 0, result.returncode)
        checks.expect("flock released in time: the notice, then the run's own lines",
                      notice("www") + alone.stderr, result.stderr)
        checks.expect("flock released in time: pages written", True,
                      b" + www/a.html OK\r\n" in result.stdout and b"maradt" in alone.stdout)
        checks.expect("flock released in time: waited for it", True, 1.2 <= took < 10)
    finally:
        if fd is not None:
            os.close(fd)


def run_held_case(checks, site):
    """Another run holds the lock: its standard output is a pipe that nobody
    reads, so it stops inside its run once the pipe is full."""
    site.clear()
    holder = subprocess.Popen(site.command(variants=1000), cwd=site.root, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              env=dict(os.environ, **{HOOK: "0"}))
    try:
        # Its first bytes come after it took the lock.
        # (Read past the stream's buffer, which would keep what it read ahead.)
        first = os.read(holder.stdout.fileno(), 1)
        checks.expect("the holding run started", b"F", first)
        refused(checks, site, "another run holds it", [], "www", wait_ms=2500, listed=False)
    finally:
        rest = holder.communicate(timeout=300)[0]
    checks.expect("the holding run ends 0", 0, holder.returncode)
    checks.expect("the holding run did all its variants", 2000, (first + rest).count(b"Feldolgozas"))


def killed_holder_case(checks, site):
    """A run killed while it holds the lock leaves none behind: the next run
    takes it at once (on Windows the mutex is abandoned, which counts as
    free)."""
    holder = subprocess.Popen(site.command(variants=1000), cwd=site.root, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        checks.expect("the run to be killed started", b"F", os.read(holder.stdout.fileno(), 1))
    finally:
        holder.kill()
        holder.wait()
        holder.stdout.close()
    result, took = site.run(wait_ms=20000)
    checks.expect("after a killed run: exit status", 0, result.returncode)
    checks.expect("after a killed run: no waiting", False, notice("www") in console(result.stderr))
    checks.expect("after a killed run: taken at once", True, took < 5)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--emulator", default="", help="command that starts the binary, such as wine")
    options = parser.parse_args()
    launcher = shlex.split(options.emulator) + [os.path.abspath(options.binary)]

    checks = Checks()
    root = tempfile.mkdtemp(prefix="varnok-lock-")
    try:
        site = Site(os.path.join(root, "site"), launcher)
        if not options.emulator and hasattr(os, "O_DIRECTORY"):
            flock_cases(checks, site)
        run_held_case(checks, site)
        killed_holder_case(checks, site)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for failure in checks.failures:
        print("FAILED " + failure)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
