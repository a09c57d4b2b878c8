#!/usr/bin/env python3
"""Times the whole varnok binary on generated sites against the I/O floor.

For every shape it generates a site (gen_site.py), runs varnok on it several
times and, in the same run, the I/O floor: `xargs cat` of every input file
into /dev/null plus one `cp -R` of varnok's own output tree into a fresh
directory, each a process start or a few, timed the same way as varnok. A
second run over unchanged output is timed against reading every input and
every output once. Peak memory comes from /usr/bin/time -v, less that of a
run over a one-line site. Families of one page that grow in length, entries,
blocks or all three get a fitted growth exponent. Pathological inputs are
rows of their own, with the exit status and last stderr line they end with.

It prints one markdown table, then the members of every growth family. See
bench/README.md for what each row and figure means.

Python standard library only; needs /usr/bin/time (Debian package "time"),
and strace (Debian package "strace") for the rows that count the files opened,
which are left out with a note where it is missing.
"""

import argparse
import math
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_site  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIME = "/usr/bin/time"

# Targets.
FLOOR_RATIO = 2.0        # whole run against its I/O floor, first and second run
BIG_SITE_RATIO = 1.5     # the big site (site 300 KB) against its floor, first and second run
VARIANTS_SCALING = 1.2   # the most variants' ratio against the big site's
GROWTH_EXPONENT = 1.1    # fitted exponent of every family
MEMORY_FACTOR = 4        # peak memory over the baseline against the largest page and its inputs
PATHOLOGICAL_SECONDS = 1.0
WARN_RATIO = 1.25        # a run with -warn against the plain run of the same site
UTF8_RATIO = 1.2         # a site under -utf8 against the same site without it


def log(*args):
    print(*args, file=sys.stderr, flush=True)


class Runner:
    def __init__(self, binary, timeout, against=None):
        self.binary = binary
        self.timeout = timeout
        # The build before, timed in turn with `binary` where --against asks.
        self.against = against

    def timed(self, argv, cwd, stdin=None, stdout=None, stderr=None):
        """Runs argv and returns (seconds, exit status), or (None, None) on a timeout.

        The process runs in its own group, so that a timeout ends whatever it
        started (the binary under /usr/bin/time). The wait blocks in waitpid:
        Popen.wait with a timeout polls with growing sleeps, which would round
        every short run up to its next poll.
        """
        expired = threading.Event()

        def expire():
            expired.set()
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, stdin=stdin or subprocess.DEVNULL,
                                stdout=stdout or subprocess.DEVNULL,
                                stderr=stderr or subprocess.DEVNULL, start_new_session=True)
        timer = threading.Timer(self.timeout, expire)
        timer.start()
        status = proc.wait()
        elapsed = time.perf_counter() - start
        timer.cancel()
        if expired.is_set():
            return None, None
        return elapsed, status

    def varnok(self, site, args, out_path, err_path, memory_path=None, binary=None):
        argv = [binary or self.binary] + args
        if memory_path:
            argv = [TIME, "-v", "-o", memory_path] + argv
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            return self.timed(argv, site, stdout=out, stderr=err)


def peak_kb(memory_path):
    try:
        with open(memory_path) as f:
            for line in f:
                if "Maximum resident set size" in line:
                    return int(line.rsplit(":", 1)[1])
    except OSError:
        pass
    return None


def last_line(path):
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    return lines[-1].strip() if lines else ""


def median_of(times):
    """The median of the runs that ended; None without any."""
    ended = [t for t in times if t is not None]
    return statistics.median(ended) if ended else None


def fmt_change(r):
    """The row's median against the build before's (--against), as a change."""
    t, before = r.get("time"), r.get("before")
    if t is None or not before:
        return "—"
    return "%s (%+.1f %%)" % (fmt_time(before), 100.0 * (t / before - 1))


def fmt_time(t):
    if t is None:
        return "timeout"
    if t < 1:
        return "%.1f ms" % (t * 1000)
    return "%.2f s" % t


def fmt_mb(kb):
    return "—" if kb is None else "%.1f MB" % (kb / 1024)


class Bench:
    def __init__(self, args):
        self.a = args
        self.runner = Runner(args.binary, args.timeout, args.against)
        self.work = args.workdir or tempfile.mkdtemp(prefix="varnok-bench-")
        os.makedirs(self.work, exist_ok=True)
        self.rows = []
        self.families = []
        self.notes = []
        self.baseline_kb = None

    # -- sites -----------------------------------------------------------

    def make(self, key, build):
        site = os.path.join(self.work, key)
        log("generating %s" % key)
        manifest = build(site)
        pristine = os.path.join(self.work, key + ".www")
        if os.path.exists(pristine):
            shutil.rmtree(pristine)
        shutil.copytree(os.path.join(site, "www"), pristine)
        return site, manifest, pristine

    def reset(self, site, pristine):
        www = os.path.join(site, "www")
        shutil.rmtree(www, ignore_errors=True)
        shutil.copytree(pristine, www)

    def write_list(self, site, files):
        path = os.path.join(self.work, "files.txt")
        with open(path, "w") as f:
            f.write("\n".join(files) + "\n")
        return path

    def outputs(self, site):
        found = []
        for dirpath, _, names in os.walk(os.path.join(site, "www")):
            for n in names:
                found.append(os.path.relpath(os.path.join(dirpath, n), site))
        return sorted(found)

    def floor(self, site, files, copy_output):
        """Seconds of `xargs cat` of `files`, plus one `cp -R` of the output tree."""
        listing = self.write_list(site, files)
        with open(listing, "rb") as stdin:
            t, status = self.runner.timed(["xargs", "cat"], site, stdin=stdin)
        if t is None or status != 0:
            raise SystemExit("the floor's xargs cat failed in %s" % site)
        if copy_output:
            fresh = os.path.join(self.work, "fresh-output")
            shutil.rmtree(fresh, ignore_errors=True)
            t2, status = self.runner.timed(["cp", "-R", "www", fresh], site)
            if t2 is None or status != 0:
                raise SystemExit("the floor's cp -R failed in %s" % site)
            t += t2
        return t

    def measure(self, site, manifest, pristine, second=False, memory=False):
        """Times varnok and its floor, interleaved; returns a result dict."""
        out = os.path.join(self.work, "stdout.txt")
        err = os.path.join(self.work, "stderr.txt")
        args = manifest["args"]
        if second:
            self.reset(site, pristine)
            self.runner.varnok(site, args, out, err)
        times, floors, before = [], [], []
        spent = 0.0
        status = None
        for i in range(self.a.runs):
            if not second:
                self.reset(site, pristine)
            t, status = self.runner.varnok(site, args, out, err)
            if t is None:
                times.append(None)
                break
            times.append(t)
            spent += t
            files = manifest["inputs"] + (self.outputs(site) if second else [])
            floors.append(self.floor(site, files, copy_output=not second))
            before.append(self.time_against(site, args, None if second else pristine))
            if spent > self.a.row_budget:
                break
        result = {"times": times, "floors": floors, "status": status, "before": median_of(before),
                  "stdout": open(out, "rb").read().decode("latin-1"),
                  "stderr_last": last_line(err)}
        if times and times[-1] is None:
            result["time"] = None
        else:
            result["time"] = statistics.median(times)
            result["floor"] = statistics.median(floors)
        if memory and result["time"] is not None:
            self.reset(site, pristine)
            mem = os.path.join(self.work, "memory.txt")
            self.runner.varnok(site, args, out, err, memory_path=mem)
            result["peak_kb"] = peak_kb(mem)
        return result

    def time_against(self, site, args, pristine):
        """Seconds of one run of the build before (--against) with `args`,
        from the pristine output when one is given; None without --against."""
        if not self.runner.against:
            return None
        if pristine is not None:
            self.reset(site, pristine)
        t, _ = self.runner.varnok(site, args, os.path.join(self.work, "against-out.txt"),
                                  os.path.join(self.work, "against-err.txt"),
                                  binary=self.runner.against)
        return t

    def memory_bound_kb(self, site, manifest):
        """4 × (the inputs of the variant that reads most + its largest page)
        + the distinct inputs' total: a run holds one variant's pages at a
        time, and may keep the text of every input it read."""
        def size(path):
            full = os.path.join(site, path)
            return os.path.getsize(full) if os.path.exists(full) else 0
        variants = {}
        for page in manifest["pages"]:
            inputs, largest = variants.setdefault(page["inputs"][0], (set(), [0]))
            inputs.update(page["inputs"])
            largest[0] = max(largest[0], size(page["path"]))
        heaviest = max((sum(size(f) for f in inputs) + largest[0]
                        for inputs, largest in variants.values()), default=0)
        distinct = sum(size(f) for f in set(manifest["inputs"]))
        return (MEMORY_FACTOR * heaviest + distinct) / 1024

    def site_row(self, label, shape, build, second=True, ratio=FLOOR_RATIO):
        site, manifest, pristine = self.make(label_key(label), build)
        r = self.measure(site, manifest, pristine, memory=True)
        pages = manifest["pages"]
        bound_kb = None
        if r["time"] is not None:
            bound_kb = self.memory_bound_kb(site, manifest)
        ok_pages = sum(1 for p in pages if (" + %s OK" % p["path"]) in r["stdout"])
        outcome = self.outcome(r, expect_exit=0)
        if outcome is None:
            outcome = "%d of %d pages OK" % (ok_pages, len(pages))
        extra = None
        if r.get("peak_kb") is not None and self.baseline_kb is not None:
            extra = r["peak_kb"] - self.baseline_kb
        met = (r["time"] is not None and r["status"] == 0 and ok_pages == len(pages)
               and r["time"] <= ratio * r["floor"]
               and extra is not None and bound_kb is not None and extra <= bound_kb)
        self.rows.append({"row": label, "shape": shape, "r": r, "memory": (extra, bound_kb),
                          "outcome": outcome,
                          "target": "≤ %g× floor; memory ≤ %d× (variant's inputs + its page) "
                                    "+ distinct inputs" % (ratio, MEMORY_FACTOR),
                          "met": met})
        if second and r["time"] is not None:
            r2 = self.measure(site, manifest, pristine, second=True)
            files = len(self.outputs(site))
            kept = r2["stdout"].count(" maradt")
            outcome = self.outcome(r2, expect_exit=0) or "%d of %d files maradt" % (kept, files)
            met = (r2["time"] is not None and r2["status"] == 0 and kept == files
                   and r2["time"] <= ratio * r2["floor"])
            self.rows.append({"row": label + ", second run", "shape": "unchanged output; floor reads every input and output",
                              "r": r2, "memory": None, "outcome": outcome,
                              "target": "≤ %g× floor" % ratio, "met": met})

    def row_named(self, label):
        return next((row for row in self.rows if row["row"] == label), None)

    def scaling_check(self, label, against):
        """Holds the row `label` (and its second run) to a ratio within
        VARIANTS_SCALING of the row `against` (and its second run)."""
        for suffix in ("", ", second run"):
            row, base = self.row_named(label + suffix), self.row_named(against + suffix)
            if row is None or base is None:
                continue
            r, rb = row["r"], base["r"]
            if None in (r.get("time"), r.get("floor"), rb.get("time"), rb.get("floor")):
                continue
            scaled = (r["time"] / r["floor"]) / (rb["time"] / rb["floor"])
            row["outcome"] += "; ratio %.2f× the %s row's" % (scaled, against + suffix)
            row["target"] += "; ratio ≤ %g× the %s row's" % (VARIANTS_SCALING, against + suffix)
            row["met"] = row["met"] and scaled <= VARIANTS_SCALING

    def openat_rows(self, label, shape, build):
        """The files a run opens, counted by `strace -f -c -e trace=openat`
        (the dynamic loader's opens before main left out: those of a run
        that stops at its first argument), on a first and a second run of
        the site: at most one per distinct input or output (a stylesheet,
        both, counted once) and one per output directory, and on a first run
        one more per output, the new file it writes."""
        strace = shutil.which("strace")
        if strace is None:
            self.notes.append("The openat rows are left out: strace is missing "
                              "(apt-get install strace).")
            log("strace is missing: the openat rows are left out")
            return
        site, manifest, pristine = self.make(label_key(label), build)
        out = os.path.join(self.work, "stdout.txt")
        err = os.path.join(self.work, "stderr.txt")
        counts = os.path.join(self.work, "strace.txt")

        def opens(args):
            """The openat calls of one traced run, or None where strace fails."""
            with open(out, "wb") as o, open(err, "wb") as e:
                t, status = self.runner.timed([strace, "-f", "-c", "-e", "trace=openat", "-o", counts,
                                               self.runner.binary] + args, site, stdout=o, stderr=e)
            if t is None:
                return None, None
            try:
                with open(counts) as f:
                    for line in f:
                        fields = line.split()
                        if fields and fields[-1] == "openat":
                            return int(fields[3]), status
            except (OSError, ValueError, IndexError):
                pass
            return None, status

        loader, _ = opens(["-nincs"])
        if loader is None:
            self.notes.append("The openat rows are left out: strace could not trace a run here.")
            log("strace could not trace a run: the openat rows are left out")
            return
        for second in (False, True):
            self.reset(site, pristine)
            if second:
                self.runner.varnok(site, manifest["args"], out, err)
            count, status = opens(manifest["args"])
            outputs = set(self.outputs(site))
            inputs = set(manifest["inputs"])
            directories = {os.path.dirname(f) for f in outputs}
            budget = len(inputs | outputs) + len(directories) + (0 if second else len(outputs))
            r = {"times": [], "time": None, "status": status}
            if count is None:
                outcome, met = "strace gave no count (exit %s)" % status, False
            else:
                count -= loader
                outcome = ("%d openat after the loader's %d: %d distinct inputs and outputs, "
                           "%d output directories%s" % (
                               count, loader, len(inputs | outputs), len(directories),
                               "" if second else ", %d outputs written" % len(outputs)))
                met = status == 0 and count <= budget
            self.rows.append({"row": label + (", second run" if second else ", first run"),
                              "shape": shape, "r": r, "memory": None, "outcome": outcome,
                              "cells": ("%s openat" % ("—" if count is None else count),
                                        "budget %d" % budget),
                              "target": "≤ 1 per distinct input and output + 1 per output "
                                        "directory%s" % ("" if second else " + 1 per output"),
                              "met": met})

    def warned_rows(self, label, shape, build):
        """The site with -warn against the plain run of it, first and second
        run: the two alternate, run after run, so that both meet the same
        load; the rows' "floor" column is the plain run's median."""
        site, manifest, pristine = self.make(label_key(label), build)
        plain_args = manifest["args"]
        warn_args = ["-warn"] + plain_args
        out = os.path.join(self.work, "stdout.txt")
        err = os.path.join(self.work, "stderr.txt")
        pages = manifest["pages"]
        for second in (False, True):
            if second:
                self.reset(site, pristine)
                self.runner.varnok(site, plain_args, out, err)
            plains, warns, spent, status, right, before = [], [], 0.0, None, True, []
            for _ in range(self.a.runs):
                for args, times in ((plain_args, plains), (warn_args, warns)):
                    if not second:
                        self.reset(site, pristine)
                    t, status = self.runner.varnok(site, args, out, err)
                    times.append(t)
                    if t is None or status != 0:
                        right = False
                        break
                    spent += t
                    with open(out, "rb") as f:
                        stdout = f.read().decode("latin-1")
                    if second:
                        right = right and stdout.count(" maradt") == len(self.outputs(site))
                    else:
                        right = right and all((" + %s OK" % p["path"]) in stdout for p in pages)
                if right:
                    before.append(self.time_against(site, warn_args, None if second else pristine))
                if not right or spent > self.a.row_budget:
                    break
            r = {"times": warns, "status": status, "stderr_last": last_line(err),
                 "before": median_of(before),
                 "time": None if not right else statistics.median(warns),
                 "floor": None if not right else statistics.median(plains)}
            if None in plains + warns:
                outcome = "timeout after %g s" % self.a.timeout
            elif status != 0:
                outcome = "exit %s: %s" % (status, r["stderr_last"])
            elif not right:
                outcome = "a run changed a file" if second else "a run did not write every page"
            elif second:
                outcome = "every file maradt, findings on stderr"
            else:
                outcome = "%d of %d pages OK, findings on stderr" % (len(pages), len(pages))
            met = r["time"] is not None and r["time"] <= WARN_RATIO * r["floor"]
            self.rows.append({"row": label + (", second run" if second else ""),
                              "shape": shape + ("; over unchanged output" if second else ""),
                              "r": r, "memory": None, "outcome": outcome, "digits": 2,
                              "target": "≤ %g× the plain run" % WARN_RATIO, "met": met})

    def outcome(self, r, expect_exit):
        if r["time"] is None:
            return "timeout after %g s" % self.a.timeout
        if r["status"] != expect_exit:
            return "exit %s: %s" % (r["status"], r["stderr_last"])
        return None

    # -- pathological rows -------------------------------------------------

    def pathological_row(self, label, shape, build, flags=(), expect=None, seconds=None):
        """`flags` go after the site's own arguments; `expect`, when given,
        replaces what the site's manifest expects; `seconds`, when given,
        replaces the time target."""
        site, manifest, pristine = self.make(label_key(label), build)
        expect = expect or manifest["expect"]
        out = os.path.join(self.work, "stdout.txt")
        err = os.path.join(self.work, "stderr.txt")
        mem = os.path.join(self.work, "memory.txt")
        times, peaks, status, before = [], [], None, []
        for i in range(self.a.runs):
            self.reset(site, pristine)
            t, status = self.runner.varnok(site, manifest["args"] + list(flags), out, err,
                                           memory_path=mem)
            times.append(t)
            if t is None:
                break
            peaks.append(peak_kb(mem))
            before.append(self.time_against(site, manifest["args"] + list(flags), pristine))
            if sum(times) > self.a.row_budget:
                break
        r = {"times": times, "status": status, "stderr_last": last_line(err),
             "time": None if times[-1] is None else statistics.median(times),
             "before": median_of(before)}
        peak = max(p for p in peaks if p is not None) if [p for p in peaks if p is not None] else None
        extra = None if peak is None or self.baseline_kb is None else peak - self.baseline_kb
        if r["time"] is None:
            outcome, right = "timeout after %g s" % self.a.timeout, False
        else:
            outcome = "exit %d: %s" % (status, r["stderr_last"] or "(no stderr)")
            right = status == expect["exit"]
            if "stderr_last" in expect:
                right = right and r["stderr_last"] == expect["stderr_last"]
            if "page_lacks" in expect:
                page = os.path.join(site, manifest["pages"][0]["path"])
                with open(page, "rb") as f:
                    right = right and expect["page_lacks"].encode() not in f.read()
            if not right:
                outcome += " (expected %s)" % describe_expect(expect)
        seconds = seconds or self.a.pathological_seconds
        target = "≤ %g s; %s" % (seconds, describe_expect(expect))
        met = right and r["time"] is not None and r["time"] <= seconds
        self.rows.append({"row": label, "shape": shape, "r": r, "memory": (extra, None),
                          "outcome": outcome, "target": target, "met": met})

    # -- growth families ---------------------------------------------------

    def family(self, label, what, steps, params_of):
        """`params_of(k)` gives the site parameters of member k and its x."""
        def build_of(k):
            p, x = params_of(k)
            return (lambda s, p=p: gen_site.generate_site(s, p)), x
        self.shape_family(label, what, steps, build_of)

    def shape_family(self, label, what, steps, build_of):
        """`build_of(k)` gives the builder of member k's site and its x."""
        members = []
        for k in range(steps):
            build, x = build_of(k)
            key = "%s-%d" % (label_key(label), k)
            site, manifest, pristine = self.make(key, build)
            r = self.measure(site, manifest, pristine)
            ok = r["time"] is not None and r["status"] == 0
            members.append({"x": x, "r": r, "ok": ok})
            if r["time"] is None:
                break  # larger members would only time out as well
        fit, used = growth_fit([(m["x"], m["r"]["time"]) for m in members if m["ok"]])
        last = last_step([(m["x"], m["r"]["time"]) for m in members if m["ok"]])
        complete = len(members) == steps and all(m["ok"] for m in members)
        spread = spread_slope([(m["x"], m["r"]["time"]) for m in members if m["ok"]])
        self.families.append({"row": label, "what": what, "members": members, "fit": fit,
                              "used": used, "last": last})
        outcome = "exponent %s over %d members; last step %s" % (
            "—" if fit is None else "%.2f" % fit, used, "—" if last is None else "%.2f" % last)
        if not complete:
            outcome += "; %d of %d steps ran" % (sum(1 for m in members if m["ok"]), steps)
        met = complete and fit is not None and fit <= GROWTH_EXPONENT
        if complete and fit is None:
            # Too flat to fit: no two members are 5x apart. Say so rather than
            # claim the target either way; more --steps reach further.
            met = None
            if spread is not None:
                outcome += "; fastest to slowest %.2f" % spread
        tail = members[-1]["r"]
        self.rows.append({"row": label, "shape": what, "r": tail, "memory": None,
                          "outcome": outcome, "target": "exponent ≤ %g" % GROWTH_EXPONENT,
                          "met": met})

    # -- output ------------------------------------------------------------

    def table(self):
        against = bool(self.a.against)
        lines = ["| row | shape | runs | varnok | floor | ratio | peak memory over baseline | outcome | target | met |"
                 + (" before (--against) |" if against else ""),
                 "|---|---|---|---|---|---|---|---|---|---|" + ("---|" if against else "")]
        for row in self.rows:
            r = row["r"]
            t = r.get("time")
            fl = r.get("floor")
            ratio = "—" if t is None or not fl else "%.*f×" % (row.get("digits", 1), t / fl)
            mem = "—"
            if row["memory"] is not None:
                extra, bound = row["memory"]
                mem = fmt_mb(extra) + ("" if bound is None else " (bound %s)" % fmt_mb(bound))
            varnok_cell, floor_cell = row.get("cells") or (
                fmt_time(t), "—" if fl is None else fmt_time(fl))
            lines.append("| %s | %s | %d | %s | %s | %s | %s | %s | %s | %s |" % (
                row["row"], row["shape"], len([x for x in r["times"] if x is not None]) or 1,
                varnok_cell, floor_cell, ratio, mem,
                row["outcome"].replace("|", "\\|"), row["target"],
                "n/a" if row["met"] is None else "yes" if row["met"] else "**no**")
                + (" %s |" % fmt_change(r) if against else ""))
        return "\n".join(lines)

    def growth(self):
        out = []
        for fam in self.families:
            out.append("")
            out.append("%s (%s): fitted exponent %s over the %d members at least 5× slower than "
                       "the fastest; last step alone %s" % (
                           fam["row"], fam["what"], "—" if fam["fit"] is None else "%.2f" % fam["fit"],
                           fam["used"], "—" if fam["last"] is None else "%.2f" % fam["last"]))
            out.append("")
            against = bool(self.a.against)
            out.append("| x | varnok | floor | ratio |" + (" before (--against) |" if against else ""))
            out.append("|---|---|---|---|" + ("---|" if against else ""))
            for m in fam["members"]:
                r = m["r"]
                ratio = "—" if r["time"] is None or not r.get("floor") else "%.1f×" % (r["time"] / r["floor"])
                out.append("| %s | %s | %s | %s |" % (m["x"], fmt_time(r["time"]),
                                                      fmt_time(r.get("floor")), ratio)
                           + (" %s |" % fmt_change(r) if against else ""))
        return "\n".join(out)


def output_tree(site):
    """Every file of the output directory: relative path to bytes."""
    found = {}
    for dirpath, _, names in os.walk(os.path.join(site, "www")):
        for n in names:
            path = os.path.join(dirpath, n)
            with open(path, "rb") as f:
                found[os.path.relpath(path, site)] = f.read()
    return found


def concurrency_row(b, label, shape, params):
    """Two runs of one command line started at once over one output directory,
    against one run alone: the second waits for the first's lock, so both end
    after about two runs and leave what one run leaves. The "floor" column of
    this row is the one run alone."""
    site, manifest, pristine = b.make(label_key(label), lambda s: gen_site.generate_site(s, params))
    argv = [b.a.binary] + manifest["args"]
    ones, twos, outcome, right = [], [], None, True
    for _ in range(b.a.runs):
        b.reset(site, pristine)
        t, status = b.runner.timed(argv, site)
        if t is None or status != 0:
            outcome, right = "one run alone: %s" % ("timeout" if t is None else "exit %d" % status), False
            break
        ones.append(t)
        alone = output_tree(site)
        b.reset(site, pristine)
        start = time.perf_counter()
        procs = [subprocess.Popen(argv, cwd=site, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE) for _ in range(2)]
        try:
            errors = [p.communicate(timeout=b.a.timeout)[1] for p in procs]
        except subprocess.TimeoutExpired:
            for p in procs:
                p.kill()
                p.wait()
            outcome, right = "timeout after %g s" % b.a.timeout, False
            twos.append(None)
            break
        twos.append(time.perf_counter() - start)
        statuses = [p.returncode for p in procs]
        if statuses != [0, 0] or any(b"nem irhato" in e for e in errors):
            outcome, right = "exit %s" % statuses, False
            break
        if output_tree(site) != alone:
            outcome, right = "the output differs from one run's", False
            break
        if sum(x for x in ones + twos if x is not None) > b.a.row_budget:
            break
    done = [t for t in twos if t is not None]
    r = {"times": done, "status": 0 if right else 1, "stderr_last": "",
         "time": statistics.median(done) if done and right else None,
         "floor": statistics.median(ones) if ones else None}
    if outcome is None:
        outcome = "both exit 0, output as one run's"
    target = "≤ 2× one run + 50 ms (the waiting run's polls); output as one run's"
    met = right and r["time"] is not None and r["time"] <= 2 * r["floor"] + 0.05
    b.rows.append({"row": label, "shape": shape, "r": r, "memory": None, "outcome": outcome,
                   "target": target, "met": met})


def utf8_row(b, label, shape, params):
    """A site with -utf8 against the same site without it: both first runs
    from the same output directory, timed in turn, and the peak memory of
    one more of each. The "floor" column of this row is the run without the
    flag; the ratio is -utf8 over it."""
    site, manifest, pristine = b.make(label_key(label), lambda s: gen_site.generate_site(s, params))
    out = os.path.join(b.work, "stdout.txt")
    err = os.path.join(b.work, "stderr.txt")
    plain_args, utf8_args = manifest["args"], manifest["args"] + ["-utf8"]
    plains, utf8s, statuses, spent = [], [], [], 0.0
    for _ in range(b.a.runs):
        for args, times in ((plain_args, plains), (utf8_args, utf8s)):
            b.reset(site, pristine)
            t, status = b.runner.varnok(site, args, out, err)
            times.append(t)
            statuses.append(status)
            if t is None:
                break
            spent += t
        if None in plains + utf8s or spent > b.a.row_budget:
            break
    stdout = open(out, "rb").read().decode("latin-1")
    pages = manifest["pages"]
    ok_pages = sum(1 for p in pages if (" + %s OK" % p["path"]) in stdout)
    peaks = []
    for args in (plain_args, utf8_args):
        b.reset(site, pristine)
        mem = os.path.join(b.work, "memory.txt")
        b.runner.varnok(site, args, out, err, memory_path=mem)
        peaks.append(peak_kb(mem))
    done = None not in plains + utf8s
    r = {"times": utf8s, "status": max(statuses) if done else None, "stderr_last": last_line(err),
         "time": statistics.median(utf8s) if done else None,
         "floor": statistics.median(plains) if done else None}
    memory_ratio = peaks[1] / peaks[0] if None not in peaks and peaks[0] else None
    if not done:
        outcome = "timeout after %g s" % b.a.timeout
    elif r["status"] != 0:
        outcome = "exit %s: %s" % (r["status"], r["stderr_last"])
    else:
        outcome = "%d of %d pages OK; peak memory %s, without -utf8 %s (%s)" % (
            ok_pages, len(pages), fmt_mb(peaks[1]), fmt_mb(peaks[0]),
            "—" if memory_ratio is None else "%.2f×" % memory_ratio)
    met = (done and r["status"] == 0 and ok_pages == len(pages)
           and r["time"] <= UTF8_RATIO * r["floor"]
           and memory_ratio is not None and memory_ratio <= UTF8_RATIO)
    b.rows.append({"row": label, "shape": shape, "r": r, "memory": None, "outcome": outcome,
                   "target": "≤ %g× the run without -utf8, time and peak memory" % UTF8_RATIO,
                   "met": met})


def lock_rows(b, want, seed):
    """The rows of one run at a time per output directory and of the language
    limit."""
    label = "100 Language sections"
    if want(label):
        b.pathological_row(label, "100 Language sections, each with its template and page; no text "
                           "file for any language entry (10,100 warnings)",
                           lambda s: gen_site.shape_languages(s, 100, seed))
    label = "two runs at once"
    if want(label):
        concurrency_row(b, label, "site 50 KB (16 pages), two runs started together; floor = one run "
                        "alone, ratio = two at once over one alone",
                        site_params(variants=4, languages=4, template_size=50_000, entries=40, blocks=8,
                                    seed=seed))


def stylesheet_rows(unclosed, shadowed, nested, seed):
    """The stylesheet completions whose searches would read the stylesheet, or
    the patch, once for every required block: rows plainly and with -warn."""
    nested_size = len(gen_site.UNCLOSED_NESTED_BLOCK % 0) * nested
    return [
        ("%s required blocks ending in comments" % format(unclosed, ","),
         "a %.1f MB patch of %s required blocks, each with /* } */ before its closing brace, "
         "all appended" % (unclosed * 42 / 2**20, format(unclosed, ",")),
         lambda s: gen_site.shape_unclosed_comments(s, unclosed, seed)),
        ("%s nested required blocks never closed" % format(nested, ","),
         "a %.1f MB patch of %s required @media blocks, each with a rule of its own and never "
         "closed, so each is read to the patch's end; all appended"
         % (nested_size / 2**20, format(nested, ",")),
         lambda s: gen_site.shape_unclosed_nested(s, nested, seed)),
        ("%s shadowed required blocks" % format(shadowed, ","),
         "%s required blocks whose selectors a %.1f MB stylesheet holds only in longer selectors "
         "and in comments" % (format(shadowed, ","), shadowed * 81 / 2**20),
         lambda s: gen_site.shape_shadowed_selectors(s, shadowed, seed)),
    ]


def label_key(label):
    return "".join(c if c.isalnum() else "-" for c in label.lower()).strip("-")


def describe_expect(expect):
    if expect["exit"] == 0:
        return "exit 0, page made"
    return 'exit %d, "%s"' % (expect["exit"], expect["stderr_last"])


def growth_fit(points):
    """Least-squares slope of log t on log x over the members at least 5× slower
    than the fastest. Returns (slope or None, number of members used)."""
    if not points:
        return None, 0
    fastest = min(t for _, t in points)
    used = [(x, t) for x, t in points if t >= 5 * fastest]
    if len(used) < 2:
        return None, len(used)
    lx = [math.log(x) for x, _ in used]
    lt = [math.log(t) for _, t in used]
    mx, mt = statistics.mean(lx), statistics.mean(lt)
    sxx = sum((a - mx) ** 2 for a in lx)
    return sum((a - mx) * (b - mt) for a, b in zip(lx, lt)) / sxx, len(used)


def spread_slope(points):
    """Slope of log t on log x from the fastest member to the slowest."""
    if len(points) < 2:
        return None
    (x0, t0), (x1, t1) = min(points, key=lambda p: p[1]), max(points, key=lambda p: p[1])
    return None if x0 == x1 else math.log(t1 / t0) / math.log(x1 / x0)


def last_step(points):
    if len(points) < 2:
        return None
    (x0, t0), (x1, t1) = points[-2], points[-1]
    return math.log(t1 / t0) / math.log(x1 / x0)


def site_params(**kw):
    return gen_site.SiteParams(**kw)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    default_binary = os.path.join(ROOT, "build", "bench", "varnok")
    if not os.path.exists(default_binary):
        default_binary = os.path.join(ROOT, "build", "release", "varnok")
    ap.add_argument("--binary", default=default_binary, help="the varnok to time (default %(default)s)")
    ap.add_argument("--against", help="a second varnok (the build before a change) timed in turn "
                    "with --binary on every site, pathological and -warn row, shown in a column of its own")
    ap.add_argument("--runs", type=int, default=5, help="runs of every row (default 5)")
    ap.add_argument("--timeout", type=float, default=60, help="seconds before a run counts as timed out")
    ap.add_argument("--row-budget", type=float, default=30,
                    help="stop repeating a row once its runs took this many seconds (default 30)")
    ap.add_argument("--steps", type=int, default=9, help="members of every growth family (default 9)")
    ap.add_argument("--memory-cap", type=float, default=4,
                    help="address-space limit of each varnok run, in GiB (0: none; use 0 for a sanitizer build)")
    ap.add_argument("--pathological-seconds", type=float, default=PATHOLOGICAL_SECONDS,
                    help="time target of the pathological rows (default 1; 3 for a sanitizer build)")
    ap.add_argument("--quick", action="store_true", help="a small subset with fewer runs, as a smoke check")
    ap.add_argument("--only", help="run only the rows whose name contains this text")
    ap.add_argument("--most-variants", type=int, default=400,
                    help="variants of the largest site of the big site's shape (default 400)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--workdir", help="where the sites are generated (default: a new temporary directory)")
    ap.add_argument("--keep", action="store_true", help="keep the generated sites")
    a = ap.parse_args()
    if a.quick:
        if "--runs" not in sys.argv:
            a.runs = 2
        if "--timeout" not in sys.argv:
            a.timeout = 10
        if "--steps" not in sys.argv:
            a.steps = 3
    if a.memory_cap:
        # The cap is set on this process and so inherited by every process it
        # starts: varnok and the floor's commands are then started the same way.
        # Only the soft limit is lowered; this script itself stays far below it.
        cap = int(a.memory_cap * (1 << 30))
        resource.setrlimit(resource.RLIMIT_AS, (cap, resource.getrlimit(resource.RLIMIT_AS)[1]))
    a.binary = os.path.abspath(a.binary)
    if a.against:
        a.against = os.path.abspath(a.against)
        if not os.path.exists(a.against):
            raise SystemExit("no binary at %s" % a.against)
    if not os.path.exists(a.binary):
        raise SystemExit("no binary at %s: build it first (see bench/README.md)" % a.binary)
    if not os.path.exists(TIME):
        raise SystemExit("%s is missing: apt-get install time" % TIME)

    b = Bench(a)
    seed = a.seed
    want = (lambda name: a.only is None or a.only.lower() in name.lower())
    try:
        site, manifest, pristine = b.make("oneline", lambda s: gen_site.shape_oneline(s, 0, seed))
        peaks = []
        for _ in range(3):
            b.reset(site, pristine)
            mem = os.path.join(b.work, "memory.txt")
            b.runner.varnok(site, manifest["args"], os.path.join(b.work, "o"), os.path.join(b.work, "e"), mem)
            peaks.append(peak_kb(mem))
        b.baseline_kb = statistics.median(p for p in peaks if p is not None)

        sites = [
            ("site 50 KB", "4 variants × 4 languages, 50 KB templates, 40 entries, 8 blocks (16 pages)",
             site_params(variants=4, languages=4, template_size=50_000, entries=40, blocks=8, seed=seed)),
            ("site 300 KB", "4 variants × 7 languages, 300 KB templates, 150 entries, 40 blocks (28 pages)",
             site_params(variants=4, languages=7, template_size=300_000, entries=150, blocks=40, seed=seed)),
            ("page 4 MB", "one page, a 4 MB template with 50 entries, 10 blocks",
             site_params(variants=1, languages=1, template_size=4_000_000, entries=50, blocks=10, seed=seed)),
            ("page 5,000 entries", "one page, a 300 KB template with 5,000 entries, 8 blocks",
             site_params(variants=1, languages=1, template_size=300_000, entries=5000, blocks=8, seed=seed)),
            ("page 2,000 blocks", "one page, a 1 MB template with 2,000 blocks all kept, IndexKihagy set",
             site_params(variants=1, languages=1, template_size=1_000_000, entries=18, blocks=2000,
                         kept_fraction=1.0, option_filter="all", seed=seed)),
        ]
        # The findings of -warn read what the run reads: on the big site they
        # cost at most a quarter of the plain run (a smoke check: the small one).
        warned_site = sites[0] if a.quick else sites[1]
        big = sites[1]
        # The files a run opens: the big site's (a smoke check: the small one's).
        counted = sites[0] if a.quick else big
        # The big site's shape with ten and a hundred times its variants: each
        # variant its own templates, every variant the same text files.
        many = [] if a.quick else [
            ("site 40 variants", "40 variants × 7 languages of the site 300 KB shape (280 pages)",
             site_params(variants=40, languages=7, template_size=300_000, entries=150, blocks=40,
                         seed=seed)),
            ("site %d variants" % a.most_variants,
             "%d variants × 7 languages of the site 300 KB shape (%s pages)"
             % (a.most_variants, format(7 * a.most_variants, ",")),
             site_params(variants=a.most_variants, languages=7, template_size=300_000, entries=150,
                         blocks=40, seed=seed)),
        ]
        if a.quick:
            sites = sites[:1]
        for label, shape, p in sites + many:
            if want(label):
                b.site_row(label, shape, lambda s, p=p: gen_site.generate_site(s, p),
                           second=label.startswith("site") or label == "page 4 MB",
                           ratio=BIG_SITE_RATIO if label == big[0] else FLOOR_RATIO)
        if many:
            b.scaling_check(many[-1][0], big[0])
        label = counted[0] + ", openat"
        if want(label):
            b.openat_rows(label, "the files the %s row's run opens (strace -f -c -e trace=openat)"
                          % counted[0], lambda s, p=counted[2]: gen_site.generate_site(s, p))
        label = warned_site[0] + ", -warn"
        if want(label):
            p = warned_site[2]
            b.warned_rows(label, "the %s row with -warn; floor = the plain run, run in turn with it"
                          % warned_site[0], lambda s, p=p: gen_site.generate_site(s, p))
        # The sites again with every input decided and converted, every page's
        # declaration rewritten and no reference made.
        for label, shape, p in sites[:2]:
            label += ", -utf8"
            if want(label):
                utf8_row(b, label, shape + "; floor = the same site without -utf8", p)

        def grow(length=False, entries=False, blocks=False):
            def params_of(k):
                f = 2 ** k
                p = site_params(variants=1, languages=1, seed=seed,
                                template_size=16_000 * (f if length else 1),
                                entries=18 * (f if entries else 1), blocks=4 * (f if blocks else 1))
                # A family of one growing figure is fitted against that figure;
                # the joint family against the common factor.
                x = f
                if [length, entries, blocks].count(True) == 1:
                    x = p.template_size if length else p.entries if entries else p.blocks
                return p, x
            return params_of

        families = [
            ("growth in length", "one page, 16 KB ×2 per step, 18 entries, 4 blocks; x = template bytes",
             grow(length=True)),
            ("growth in entries", "one page of 16 KB, 18 entries ×2 per step, 4 blocks; x = entries",
             grow(entries=True)),
            ("growth in blocks", "one page of 16 KB, 18 entries, 4 blocks ×2 per step; x = blocks",
             grow(blocks=True)),
            ("growth of all three", "one page, 16 KB, 18 entries, 4 blocks, all ×2 per step; x = factor",
             grow(length=True, entries=True, blocks=True)),
        ]
        if a.quick:
            families = families[3:]
        for label, what, params_of in families:
            if want(label):
                b.family(label, what, a.steps, params_of)
        # One page of select lists, 1 MB to 32 MB, with 32 "$" whatever its
        # length: the stretches between them grow with the page.
        label = "growth in length, select lists"
        if want(label):
            lists = 3 if a.quick else 6
            b.shape_family(label, "one page of search forms, an option line each, 32 \"$\", 8 kept "
                           "blocks, IndexKihagy set; 1 MB ×2 per step to %d MB; x = template bytes"
                           % 2 ** (lists - 1),
                           lists, lambda k: ((lambda s, k=k: gen_site.shape_select_lists(
                               s, 2 ** k, seed)), 2 ** k * 1_000_000))

        dollars = 1000 if a.quick else 100_000
        nested = 100 if a.quick else 10_000
        filtered = 100 if a.quick else 8_000
        chains = 100 if a.quick else 1_000
        names = 1_000 if a.quick else 60_000
        values = 100 if a.quick else 2_000
        unpaired = 1_000 if a.quick else 40_000
        unclosed = 1_000 if a.quick else 25_000
        shadowed = 500 if a.quick else 10_000
        unclosed_nested = 1_000 if a.quick else 19_000
        select_mb = 4 if a.quick else 32
        patho = [
            ("%s dollar forms" % format(dollars, ","),
             "%s distinct discovered dollar forms in a 1.3 MB template" % format(dollars, ","),
             lambda s: gen_site.shape_dollars(s, dollars, seed)),
            ("%s nested blocks" % format(nested, ","),
             "%s nested kept blocks of distinct names" % format(nested, ","),
             lambda s: gen_site.shape_nested(s, nested, seed)),
            ("self-re-creating block", "a 1 KB text file that re-creates its own block",
             lambda s: gen_site.shape_recreate(s, 0, seed)),
            ("doubling text file", "a 55-byte text file that doubles the page at every nested pass",
             lambda s: gen_site.shape_doubling(s, 0, seed)),
            ("filtered re-creating block",
             "a text file that re-creates its own kept block while IndexKihagy filters blocks",
             lambda s: gen_site.shape_filtered_recreate(s, 0, seed)),
            ("%s nested filtered blocks" % format(filtered, ","),
             "%s nested kept blocks with option lines, IndexKihagy set" % format(filtered, ","),
             lambda s: gen_site.shape_nested_filtered(s, filtered, seed)),
            ("119-byte site", "a dollar value that doubles its form and starts a nested pass",
             lambda s: gen_site.shape_site119(s, 0, seed)),
            ("doubling dollar value", "a configured dollar value that doubles its form and starts "
             "a nested pass", lambda s: gen_site.shape_doubling_nested(s, 0, seed)),
            ("%s chained dollar entries" % format(chains, ","),
             "%s entries each putting the next one's form in, 200 starting forms" % format(chains, ","),
             lambda s: gen_site.shape_chains(s, chains, seed)),
            ("%d MB of select lists" % select_mb,
             "a %d MB page of search forms, an option line each, 32 \"$\", 8 kept blocks, "
             "IndexKihagy set" % select_mb,
             lambda s: gen_site.shape_select_lists(s, select_mb, seed)),
            ("%s names" % format(names, ","),
             "%s names, configured and discovered, prefixes of one another, in a 3.5 MB site"
             % format(names, ","),
             lambda s: gen_site.shape_names(s, names, seed)),
        ] + stylesheet_rows(unclosed, shadowed, unclosed_nested, seed)
        for label, shape, build in patho:
            if want(label):
                b.pathological_row(label, shape, build)
        # Sites of a few hundred bytes whose pages go on as one string: they
        # end at the work bound, within what any input under 1 MB may take.
        feeding = [
            ("block brought back by its dollar value, 10 forms",
             "a dollar value holding a kept block and its own form, 10 forms in the template "
             "(5 configuration lines)", lambda s: gen_site.shape_block_feeding(s, 10, seed)),
            ("block brought back by its dollar value, 100 forms",
             "the same value over 100 forms", lambda s: gen_site.shape_block_feeding(s, 100, seed)),
            ("block brought back by a 1 KB dollar value",
             "the same value after 1 KB of words, 10 forms",
             lambda s: gen_site.shape_block_feeding(s, 10, seed, padding=1000)),
        ]
        for label, shape, build in feeding:
            if want(label):
                b.pathological_row(label, shape, build, seconds=10)
        # The findings of -warn (and -check) read every name and template
        # too: they must cost what the run costs, not names × template.
        warned = [
            ("-warn, %s dollar forms" % format(dollars, ","),
             "the %s dollar forms row with -warn: a finding for every name" % format(dollars, ","),
             lambda s: gen_site.shape_dollars(s, dollars, seed)),
            ("-warn, %s names" % format(names, ","),
             "the %s names row with -warn" % format(names, ","),
             lambda s: gen_site.shape_names(s, names, seed)),
            ("-warn, %s IndexKihagy values" % format(values, ","),
             "%s IndexKihagy values that no option line offers, a kept block of 5,000 option "
             "lines in a 1.7 MB page, with -warn: a finding for each" % format(values, ","),
             lambda s: gen_site.shape_option_values(s, values, seed)),
            ("-warn, %s unpaired block markers" % format(unpaired, ","),
             "%s begin markers without their end markers in a 1.2 MB template, with -warn: "
             "a finding with its line for each" % format(unpaired, ","),
             lambda s: gen_site.shape_unpaired(s, unpaired, seed)),
        ] + [("-warn, " + label, shape + ", with -warn: a finding for each", build)
             for label, shape, build in stylesheet_rows(unclosed, shadowed, unclosed_nested, seed)]
        for label, shape, build in warned:
            if want(label):
                b.pathological_row(label, shape, build, flags=["-warn"], expect={"exit": 0})
        lock_rows(b, want, seed)
    finally:
        if not a.keep and not a.workdir:
            shutil.rmtree(b.work, ignore_errors=True)

    print("varnok: %s; %d runs per row (fewer once a row took %g s); timeout %g s; "
          "memory baseline (one-line site) %s" % (
              os.path.relpath(a.binary, ROOT) if a.binary.startswith(ROOT) else a.binary,
              a.runs, a.row_budget, a.timeout, fmt_mb(b.baseline_kb)))
    print()
    print(b.table())
    for note in b.notes:
        print()
        print(note)
    if b.families:
        print()
        print("Growth families")
        print(b.growth())
    if a.keep or a.workdir:
        log("sites kept in %s" % b.work)


if __name__ == "__main__":
    main()
