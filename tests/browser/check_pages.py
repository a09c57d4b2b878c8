#!/usr/bin/env python3
"""Opens every page that varnok makes of the example site in headless Chromium
and compares what the browser shows with the texts kept in expected/.

Usage: check_pages.py --command VARNOK [--update]

The site's inputs are copied to a fresh directory (without whatever an earlier
run left in www/), varnok runs there, and each page is loaded from disk with
`--dump-dom`, so the browser decodes it by the charset the page declares. Of
the document the browser built, every element that holds text of its own gives
one line: its path, a colon, and its text (also that of the elements inside
it), each run of white space collapsed to one blank and trimmed at the
element's edges. A button's caption counts as its text. These lines must equal
expected/<page>.txt. Further, in every page:

- no text holds U+FFFD (bytes the charset could not decode) or an undecoded
  "&#" reference;
- no inline element's text begins or ends with white space, which a browser
  shows inside the element (an underlined blank after a link text).

--update writes the lines of the current pages to expected/ instead; read
what changed before committing it.

Exits 77 (CTest: skipped) when no chromium is installed, unless CI=true,
where a missing browser is a failure.
"""

import argparse
import concurrent.futures
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

import chromium

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SITE = os.path.join(REPO, "examples", "site")
EXPECTED = os.path.join(HERE, "expected")

WHITE_SPACE = re.compile(r"[ \t\n\r\f]+")
# Elements whose content is no text for the reader.
HIDDEN = {"script", "style"}
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "wbr"}
INLINE = {"a", "abbr", "b", "cite", "code", "em", "i", "label", "q", "small", "span", "strong", "sub", "sup"}
BUTTON_TYPES = {"submit", "reset", "button"}


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag = tag
        self.attrs = dict(attrs)
        self.parent = parent
        self.children = []  # Elements and texts, in document order
        classes = self.attrs.get("class") or ""
        step = tag + "".join("." + c for c in classes.split())
        # Paths start below <html>: "head/title", "body/ul.nyelvek/li/a".
        top = parent is None or parent.tag in ("#document", "html")
        self.path = step if top else parent.path + "/" + step

    def text(self):
        parts = []
        for child in self.children:
            if isinstance(child, str):
                parts.append(child)
            elif child.tag not in HIDDEN:
                parts.append(child.text())
        return "".join(parts)

    def has_own_text(self):
        return any(isinstance(child, str) and child.strip(" \t\n\r\f") for child in self.children)


class DomReader(html.parser.HTMLParser):
    """Rebuilds the element tree of a serialised DOM; references are decoded
    into the texts, as the browser had them."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", [], None)
        self.current = self.root
        self.elements = []

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.current)
        self.current.children.append(element)
        self.elements.append(element)
        if tag not in VOID:
            self.current = element

    def handle_startendtag(self, tag, attrs):
        element = Element(tag, attrs, self.current)
        self.current.children.append(element)
        self.elements.append(element)

    def handle_endtag(self, tag):
        node = self.current
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.current = node.parent

    def handle_data(self, data):
        self.current.children.append(data)


def shown(text):
    return WHITE_SPACE.sub(" ", text).strip(" ")


def page_lines(dom):
    """The lines of one page, and the problems that no expected text shows."""
    reader = DomReader()
    reader.feed(dom)
    reader.close()
    lines, problems = [], []
    for element in reader.elements:
        if any(a.tag in HIDDEN for a in ancestors(element)):
            continue
        if element.tag == "input" and element.attrs.get("type", "").lower() in BUTTON_TYPES:
            text = element.attrs.get("value") or ""
        elif element.has_own_text():
            text = element.text()
        else:
            continue
        lines.append("%s: %s" % (element.path, shown(text)))
        if "\ufffd" in text:
            problems.append("%s holds an undecodable byte (U+FFFD): %r" % (element.path, text))
        if "&#" in text:
            problems.append("%s holds an undecoded reference: %r" % (element.path, text))
    for element in reader.elements:
        if element.tag in INLINE:
            text = element.text()
            if text and text != text.strip(" \t\n\r\f"):
                problems.append(
                    "%s shows white space at its edge: %r" % (element.path, WHITE_SPACE.sub(" ", text))
                )
    return lines, problems


def ancestors(element):
    node = element
    while node is not None:
        yield node
        node = node.parent


def copy_site_inputs(target):
    """The example site without what a run wrote: a directory that holds a
    .keep is an output directory, of which only the .keep is copied."""

    def outputs(directory, names):
        if ".keep" in names:
            return [name for name in names if name != ".keep"]
        return []

    shutil.copytree(SITE, target, ignore=outputs)


def load(browser, page):
    profile = tempfile.mkdtemp(prefix="varnok-chromium-")
    try:
        result = subprocess.run(
            chromium.arguments(browser, profile) + ["--dump-dom", "file://" + page],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=120,
        )
        if result.returncode != 0 or not result.stdout.strip():
            raise RuntimeError(
                "chromium failed on %s (exit status %d):\n%s"
                % (page, result.returncode, result.stderr.decode("utf-8", "replace")[-2000:])
            )
        # The serialised DOM is UTF-8, whatever the page's own charset.
        return result.stdout.decode("utf-8")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--command", required=True, help="the varnok binary")
    parser.add_argument("--update", action="store_true", help="rewrite the expected texts")
    options = parser.parse_args()

    browser = chromium.find()
    if browser is None:
        return chromium.unavailable("chromium is not installed (apt-get install chromium)")

    work = tempfile.mkdtemp(prefix="varnok-browser-")
    try:
        site = os.path.join(work, "site")
        copy_site_inputs(site)
        run = subprocess.run(
            [os.path.abspath(options.command)], cwd=site, stdin=subprocess.DEVNULL, capture_output=True
        )
        if run.returncode != 0:
            print("FAILED: varnok exited with %d:\n%s" % (run.returncode, run.stderr.decode("latin-1")))
            return 1
        output = os.path.join(site, "www")
        pages = sorted(
            os.path.relpath(os.path.join(d, name), output)
            for d, _, names in os.walk(output)
            for name in names
            if name.endswith(".html")
        )
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            doms = list(pool.map(lambda page: load(browser, os.path.join(output, page)), pages))

        failures = 0
        expected_pages = set()
        for directory, _, names in os.walk(EXPECTED):
            for name in names:
                expected_pages.add(os.path.relpath(os.path.join(directory, name), EXPECTED)[: -len(".txt")])
        for page, dom in zip(pages, doms):
            lines, problems = page_lines(dom)
            text = "".join(line + "\n" for line in lines)
            expected_file = os.path.join(EXPECTED, page + ".txt")
            if options.update:
                os.makedirs(os.path.dirname(expected_file), exist_ok=True)
                with open(expected_file, "w", encoding="utf-8", newline="\n") as f:
                    f.write(text)
            elif page not in expected_pages:
                problems.append("no expected text: %s" % os.path.relpath(expected_file, REPO))
            else:
                with open(expected_file, encoding="utf-8") as f:
                    expected = f.read().splitlines()
                for number, (want, got) in enumerate(zip(expected, lines), 1):
                    if want != got:
                        problems.append(
                            "line %d\n      expected: %s\n      shown:    %s" % (number, want, got)
                        )
                if len(expected) != len(lines):
                    problems.append("%d lines expected, %d shown" % (len(expected), len(lines)))
            if problems:
                failures += 1
                print("FAILED www/%s" % page)
                for problem in problems:
                    print("    " + problem)
            else:
                print("ok     www/%s" % page)
        for page in sorted(expected_pages - set(pages)):
            failures += 1
            print("FAILED www/%s: expected, but the run made no such page" % page)
        print("%d pages, %d failed" % (len(pages), failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
