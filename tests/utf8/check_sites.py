#!/usr/bin/env python3
"""Checks -utf8 on whole sites, through the binary.

The example site, moved to UTF-8: a run without the flag, then one with it,
which writes every page and stylesheet again (" OK") as well-formed UTF-8
whose declared charset is utf-8, and whose text, read as a browser reads
it (the charset decoded, the character references resolved), is character
for character that of the page written without it; then a second -utf8 run,
which leaves every file alone (" maradt").

Random sites whose inputs are plain ASCII: a run with -utf8 writes exactly
the bytes of a run without it, but for the charsets that the pages declare
(each becomes utf-8) and a stylesheet's leading @charset "..." (which names
UTF-8), and prints the same console bytes with the same exit status, in a
normal run, under -quiet, under -check and under -warn (whose rounds, with
the findings, give every template a declaration: one without it is a
finding of -utf8 alone).

Usage: check_sites.py --command CMD [--rounds N] [--seed S]

CMD starts the binary, split like a shell would (an emulator may come first).
The round that fails is left in a directory whose path is printed.
"""

import argparse
import html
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

# What a page may say of its charset, and what -utf8 makes of it. A comment
# before the head's end may hold one too, which stays: its value (latin2)
# stands in no declaration that counts.
DECLARATIONS = [
    ('<meta charset="iso-8859-2">', '<meta charset="utf-8">'),
    ("<meta charset=ISO-8859-2>", "<meta charset=utf-8>"),
    ('<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-2">',
     '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">'),
    ("<META HTTP-EQUIV='content-type' CONTENT='text/html;charset=windows-1250'>",
     "<META HTTP-EQUIV='content-type' CONTENT='text/html;charset=utf-8'>"),
    ('<meta charset="UTF-8">', '<meta charset="UTF-8">'),
]
XML_DECLARATION = ('<?xml version="1.0" encoding="iso-8859-2"?>', '<?xml version="1.0" encoding="utf-8"?>')
COMMENTED = '<!-- <meta charset="latin2"> -->'
CHARSET_RULES = [
    ('@charset "iso-8859-2";', '@charset "UTF-8";'),
    ('@charset "utf-8";', '@charset "utf-8";'),
    ("@charset 'iso-8859-2';", "@charset 'iso-8859-2';"),
]
WORDS = ["lap", "konyvtar", "nyitva", "7-19", "hirek", "&#337;r", "&amp;", "a", "<b>", "</b>", "x.html"]
MODES = [[], ["-quiet"], ["-check"], ["-warn"]]
LANGUAGES = ["eng", "ger", "fra"]


class Failure(Exception):
    pass


def run(command, where, args):
    return subprocess.run(command + args, cwd=where, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)


def without_references(text):
    return html.unescape(text)


# -- the example site --------------------------------------------------------


def check_example_site(command, scratch):
    site = os.path.join(scratch, "example")
    shutil.copytree(EXAMPLE_SITE, site, ignore=shutil.ignore_patterns("www"))
    os.makedirs(os.path.join(site, "www"))
    plain = run(command, site, [])
    if plain.returncode != 0:
        raise Failure("the run without -utf8 exited %d: %r" % (plain.returncode, plain.stderr))
    before = read_tree(os.path.join(site, "www"))

    moved = run(command, site, ["-utf8"])
    if moved.returncode != 0:
        raise Failure("the -utf8 run exited %d: %r" % (moved.returncode, moved.stderr))
    lines = [line for line in moved.stdout.split(b"\n") if line.startswith(b" + ")]
    if len(lines) != len(before) or not all(line.rstrip(b"\r").endswith(b" OK") for line in lines):
        raise Failure("the -utf8 run did not write every file again: %r" % lines)
    after = read_tree(os.path.join(site, "www"))
    if sorted(after) != sorted(before):
        raise Failure("the -utf8 run wrote other files: %r" % sorted(set(after) ^ set(before)))
    for path, data in sorted(after.items()):
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as error:
            raise Failure("%s is no well-formed UTF-8: %s" % (path, error))
        old = before[path].decode("iso8859_2")
        if path.endswith(".html"):
            if "charset=utf-8" not in text or "iso-8859-2" in text.lower():
                raise Failure("%s does not declare utf-8 alone" % path)
            old = old.replace("charset=iso-8859-2", "charset=utf-8")
            if without_references(old) != without_references(text):
                raise Failure("%s reads otherwise than the page written without -utf8" % path)
        elif old != text:
            raise Failure("%s holds other characters than the stylesheet written without -utf8" % path)

    again = run(command, site, ["-utf8"])
    if again.returncode != 0 or b" OK" in again.stdout or again.stdout.count(b" maradt") != len(after):
        raise Failure("the second -utf8 run did not leave every file alone: %r" % again.stdout)
    if read_tree(os.path.join(site, "www")) != after:
        raise Failure("the second -utf8 run changed a file")
    shutil.rmtree(site)
    return len(after)


# -- random ASCII sites --------------------------------------------------------


class Site:
    """A random site of plain ASCII inputs, and what -utf8 changes in each of
    its output files."""

    def __init__(self, rng, declare_every_page):
        self.rng = rng
        self.files = {}
        self.page_changes = {}  # template path -> [(as written without the flag, with it)]
        self.stylesheet_changes = {}  # stylesheet path -> the same
        self.args = []
        configs, templates, patches = [], [], []
        for k in range(rng.randint(1, 2)):
            codes = [""] + rng.sample(LANGUAGES, rng.randint(0, 2))
            configs.append("v%d.cfg" % k)
            templates.append("v%d.htp" % k)
            patches.append("s%d.csp" % k)
            self.variant(k, codes, declare_every_page)
            self.stylesheet(k)
        self.args = ["-cfg", ";".join(configs), "-htp", ";".join(templates), "-csp", ";".join(patches)]

    def words(self, low=1, high=4):
        return " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(low, high)))

    def line_end(self):
        return self.rng.choice(["\n", "\n", "\r\n", " \n", "\t\r\n"])

    def variant(self, k, codes, declare_every_page):
        rng = self.rng
        dollars = ["d%d" % i for i in range(rng.randint(0, 3))]
        markers = ["m%d" % i for i in range(rng.randint(0, 3))]
        blocks = ["b%d" % i for i in range(rng.randint(0, 2))]
        config = []
        for code in codes:
            if code:
                config.append("Language %s\n" % code)
            config += ["p%d.html\n" % k, self.words() + "\n", "k%d.example.hu\n" % k]
            for name in dollars:
                if rng.random() < 0.8:
                    config.append("+%s %s%s" % (name, self.words(), self.line_end()))
            for name in markers + blocks:
                if rng.random() < 0.8:
                    configured = rng.random() < 0.3
                    config.append("+%s%s\n" % (name, " t%s.%s.txt" % (name, code or "hu") if configured else ""))
                    text_file = ("t%s.%s.txt" % (name, code or "hu") if configured
                                 else "ful.%s.def%s.txt" % (name, "." + code if code else ""))
                    # A default name is only an offer: its file may be missing.
                    if configured or rng.random() < 0.85:
                        self.files[text_file] = "".join(self.words(0, 5) + self.line_end()
                                                        for _ in range(rng.randint(1, 3)))
            self.template(k, code, dollars, markers, blocks, declare_every_page)
        self.files["v%d.cfg" % k] = "".join(config)

    def template(self, k, code, dollars, markers, blocks, declare_every_page):
        rng = self.rng
        path = "v%d%s.htp" % (k, "." + code if code else "")
        head, changes = "", []
        if rng.random() < 0.15:
            head += XML_DECLARATION[0] + "\n"
            changes.append(XML_DECLARATION)
        head += "<html><head>"
        if rng.random() < 0.3:
            head += COMMENTED
        for _ in range(rng.randint(1 if declare_every_page and not changes else 0, 2)):
            declaration = rng.choice(DECLARATIONS)
            head += declaration[0]
            changes.append(declaration)
        head += "<title>$KONYVTARNEV</title></head>\n"
        # Every dollar name stands in every template: a value of a name that
        # its template lacks is read as a file name.
        body = ["<p>%s</p>\n" % " ".join("$" + name for name in dollars)]
        for _ in range(rng.randint(1, 6)):
            roll = rng.random()
            if roll < 0.3 and dollars:
                body.append("<p>$%s %s</p>\n" % (rng.choice(dollars), self.words(0, 2)))
            elif roll < 0.6 and markers:
                body.append("<!-- $%s -->\n" % rng.choice(markers))
            elif roll < 0.8 and blocks:
                name = rng.choice(blocks)
                body.append("<!-- $%s_begin --><div>%s<!-- $%s --></div><!-- $%s_end -->\n"
                            % (name, self.words(0, 2), name, name))
            else:
                body.append("<p>%s</p>%s" % (self.words(), self.line_end()))
        self.files[path] = head + "".join(body)
        self.page_changes[(k, code)] = changes

    def stylesheet(self, k):
        rng = self.rng
        patch = "".join("/* KELL: r%d */\n.r%d a\n{\ncolor: red;\n}\n" % (i, i) for i in range(rng.randint(1, 3)))
        self.files["s%d.csp" % k] = patch
        changes, sheet = [], ""
        if rng.random() < 0.5:
            rule = rng.choice(CHARSET_RULES)
            sheet += rule[0] + "\n"
            changes.append(rule)
        # A stylesheet that -utf8 changes gets a block in either run, so that
        # both runs tell of it alike.
        keeps_blocks = not any(old != new for old, new in changes) and rng.random() < 0.5
        sheet += ".r0 a\n{\ncolor: blue;\n}\n" if keeps_blocks else "body { }\n"
        self.files[os.path.join("www", "s%d.css" % k)] = sheet
        self.stylesheet_changes["s%d.css" % k] = changes

    def write(self, where):
        os.makedirs(os.path.join(where, "www"))
        for path, text in self.files.items():
            full = os.path.join(where, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(text.encode("ascii"))

    def as_utf8_writes(self, path, data):
        """What -utf8 writes where a run without it wrote `data` at `path` of
        the output tree."""
        parts = path.replace(os.sep, "/").split("/")
        if parts[-1].endswith(".css"):
            changes = self.stylesheet_changes.get(parts[-1], [])
        else:
            k = int(parts[-1][1:].split(".")[0])
            code = parts[0] if len(parts) == 2 else ""
            changes = self.page_changes.get((k, code), [])
        for old, new in changes:
            data = data.replace(old.encode(), new.encode(), 1)
        return data


def check_random_site(command, rng, root):
    mode = rng.choice(MODES)
    site = Site(rng, declare_every_page=mode in (["-warn"], ["-check"]))
    results = {}
    for flag in ([], ["-utf8"]):
        where = os.path.join(root, "utf8" if flag else "plain")
        site.write(where)
        results[bool(flag)] = (run(command, where, site.args + mode + flag), read_tree(os.path.join(where, "www")))
    (plain, plain_tree), (utf8, utf8_tree) = results[False], results[True]
    if plain.returncode not in (0, 2):
        raise Failure("the run without -utf8 exited %d: %r" % (plain.returncode, plain.stderr))
    for what in ("returncode", "stdout", "stderr"):
        if getattr(plain, what) != getattr(utf8, what):
            raise Failure("%s %s differs: %r without -utf8, %r with it"
                          % (" ".join(mode) or "a normal run", what, getattr(plain, what), getattr(utf8, what)))
    if sorted(plain_tree) != sorted(utf8_tree):
        raise Failure("other files: %r" % sorted(set(plain_tree) ^ set(utf8_tree)))
    checking = "-check" in mode  # which writes nothing
    for path, data in plain_tree.items():
        if (data if checking else site.as_utf8_writes(path, data)) != utf8_tree[path]:
            raise Failure("%s: %r without -utf8, %r with it" % (path, data, utf8_tree[path]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--command", required=True)
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    command = shlex.split(options.command)
    # The runs go on in directories of their own: the binary (the word ending
    # in .exe behind an emulator) must be found from there.
    if len(command) == 1:
        command = [os.path.abspath(command[0])]
    else:
        command = command[:1] + [os.path.abspath(w) if w.lower().endswith(".exe") else w for w in command[1:]]

    scratch = tempfile.mkdtemp(prefix="varnok-utf8-")
    try:
        files = check_example_site(command, scratch)
    except (Failure, subprocess.TimeoutExpired) as failure:
        print("FAILED the example site: %s" % failure)
        print("its copy is in " + scratch)
        return 1
    print("the example site: %d files moved to UTF-8, then left alone" % files)
    for number in range(options.rounds):
        rng = random.Random("%d/%d" % (options.seed, number))
        root = os.path.join(scratch, "round-%d" % number)
        try:
            check_random_site(command, rng, root)
        except (Failure, subprocess.TimeoutExpired) as failure:
            print("FAILED round %d of seed %d: %s" % (number, options.seed, failure))
            print("its two sites are in " + root)
            return 1
        shutil.rmtree(root)
    shutil.rmtree(scratch)
    print("%d random ASCII sites of seed %d: -utf8 wrote and printed what a run without it does, "
          "but for the declarations" % (options.rounds, options.seed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
