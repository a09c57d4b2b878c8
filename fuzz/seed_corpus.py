#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, fuzz/corpus/<target>/, from the
example site and the files of the end-to-end cases. The corpora are kept in
the repository; run this again when the example site or the cases change
much. Parts of one input are separated by a line "=====" (fuzz_support.h)."""

import glob
import hashlib
import os
import re
import shutil
import sys

FUZZ = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(FUZZ)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import case_file  # noqa: E402
SEPARATOR = b"=====\n"
VARIANTS = [("fulek", "orbisk"), ("m", "orbiskhand"), ("app", "app"), ("vak", "vak")]


def joined(parts):
    return SEPARATOR.join(parts)


def example_site():
    """The example site's input files (its www/ output left out)."""
    site = os.path.join(REPO, "examples", "site")
    files = {}
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def case_sites():
    """The files of every end-to-end case, as {path: bytes}."""
    sites = []
    for source in sorted(glob.glob(os.path.join(REPO, "tests", "e2e", "cases", "*.json"))):
        for case in case_file.load(source):
            files = {p: c.encode("latin-1") for p, c in case.get("files", {}).items()}
            if files:
                sites.append(files)
    return sites


def config_seeds(site):
    """Configuration, base template and the eng and ger templates of each
    variant of `site`."""
    seeds = []
    for cfg in sorted(p for p in site if p.endswith(".cfg")):
        stem = cfg[: -len(".cfg")]
        parts = [site[cfg], site.get(stem + ".htp", b"")]
        for code in ("eng", "ger"):
            if stem + "." + code + ".htp" in site:
                parts.append(site[stem + "." + code + ".htp"])
        seeds.append(joined(parts))
    return seeds


def stylesheet_seeds(site):
    seeds = []
    for csp in sorted(p for p in site if p.endswith(".csp")):
        css = "www/" + os.path.basename(csp)[: -len(".csp")] + ".css"
        seeds.append(joined([site[csp], site[css]]) if css in site else site[csp])
    return seeds


def text_seeds(site):
    return [content for path, content in sorted(site.items()) if path.endswith((".txt", ".cfg"))]


def diff_seeds(site):
    """Old and new texts with a name: each output file a case gives against
    each template of the case, under the file's path."""
    seeds = []
    templates = [content for path, content in sorted(site.items()) if path.endswith(".htp")]
    for path, old in sorted(site.items()):
        if path.startswith(("www/", "w w/")):
            for new in templates[:2]:
                seeds.append(joined([old, new, path.encode("latin-1")]))
    return seeds


def packed_site(site):
    """`site` as the whole-run target reads it: options, then one part per
    file. A site of one variant under other names takes the first default
    variant's names (fulek.cfg, fulek.htp, orbisk.csp)."""
    renamed = dict(site)
    cfgs = sorted(p for p in site if p.endswith(".cfg") and "/" not in p)
    if cfgs and not any(p == "fulek.cfg" for p in cfgs):
        stem = cfgs[0][: -len(".cfg")]
        renamed = {}
        for path, content in site.items():
            base = os.path.basename(path)
            if path == stem + ".cfg":
                path = "fulek.cfg"
            elif re.fullmatch(re.escape(stem) + r"(\.[a-z0-9_]{3})?\.htp", path):
                path = "fulek" + path[len(stem):]
            elif path.endswith(".csp") and "/" not in path:
                path = "orbisk.csp"
            elif path.startswith("www/") and base.endswith(".css"):
                path = "www/orbisk.css"
            renamed[path] = content
    parts = [b"-ignorefultxt" if not any(p.startswith("ful.") for p in renamed) else b""]
    for path, content in sorted(renamed.items()):
        parts.append(path.encode("latin-1") + b"\n" + content)
    return joined(parts)


def write_corpus(target, seeds):
    directory = os.path.join(FUZZ, "corpus", target)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()[:16]
        with open(os.path.join(directory, name), "wb") as f:
            f.write(seed)


def main():
    example = example_site()
    cases = case_sites()
    sites = [example] + cases
    write_corpus("config", [s for site in sites for s in config_seeds(site)])
    write_corpus("stylesheet", [s for site in sites for s in stylesheet_seeds(site)])
    texts = [s for site in sites for s in text_seeds(site)]
    write_corpus("encoding", texts)
    write_corpus("reading", texts + [c for path, c in sorted(example.items()) if path.endswith(".htp")])
    write_corpus("pipeline", [packed_site(site) for site in sites])
    example_templates = [c for path, c in sorted(example.items()) if path.endswith(".htp")]
    write_corpus(
        "diff",
        [s for site in sites for s in diff_seeds(site)]
        + [joined([a, b, b"www/index.html"]) for a, b in zip(example_templates, example_templates[1:])],
    )


if __name__ == "__main__":
    main()
