#!/usr/bin/env python3
"""Opens the user guide and the man page of the Windows zip in headless
Chromium and checks that the browser shows them as the sources have them.

Usage: check_zip_docs.py --build-dir DIR --version V

The zip is made with CPack into a scratch directory and unpacked there, and
docs/user-guide.html and docs/varnok.1.html are loaded from disk with
`--dump-dom`. Of the guide, as the browser built it:

- its title and its headings, in order, are those of docs/user-guide.md;
- every heading has an id, and every link to a fragment of the page finds an
  element with that id;
- it shows one table for each pipe table of the Markdown, with as many rows
  and cells, and no line of a table left as text;
- no text holds U+FFFD (bytes not decoded as the page declares), and the
  library's name shows with its accented letters.

Of the man page: its title, and its section headings, in order, are the
man page's .SH lines.

Exits 77 (CTest: skipped) when chromium or cpack is missing, unless CI=true,
where a missing tool is a failure.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import check_pages

REPO = check_pages.REPO
SKIPPED = 77
# Accented letters that a wrong charset would show as two characters each.
ACCENTED_TEXT = "Tóvárosi Városi Könyvtár"
HEADING_TAGS = {"h1", "h2", "h3", "h4", "h5", "h6"}
MARKDOWN_HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
DELIMITER_ROW = re.compile(r"^\|(\s*:?-+:?\s*\|)+\s*$")


def markdown_outline(path):
    """The headings of a Markdown file, as plain text, and the shape of each
    pipe table: the number of cells of each row, header row first."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    headings, tables = [], []
    fenced = False
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced:
            match = MARKDOWN_HEADING.match(line)
            if match:
                # Code spans and emphasis lose their marks in the browser.
                headings.append(re.sub(r"[`*]", "", match.group(2)))
            elif line.startswith("|") and i + 1 < len(lines) and DELIMITER_ROW.match(lines[i + 1]):
                columns = lines[i + 1].count("|") - 1
                rows = [columns]
                i += 2
                while i < len(lines) and lines[i].startswith("|"):
                    rows.append(columns)
                    i += 1
                tables.append(rows)
                continue
        i += 1
    return headings, tables


def man_sections(path):
    with open(path, encoding="utf-8") as f:
        return [line[4:].strip().strip('"') for line in f if line.startswith(".SH ")]


def dom_elements(dom):
    reader = check_pages.DomReader()
    reader.feed(dom)
    reader.close()
    return reader.elements


def shown(element):
    return check_pages.shown(element.text())


def title_of(elements):
    titles = [shown(e) for e in elements if e.tag == "title"]
    return titles[0] if titles else None


def check_guide(dom, source):
    problems = []
    elements = dom_elements(dom)
    headings, tables = markdown_outline(source)
    if title_of(elements) != headings[0]:
        problems.append("the title is %r, not %r" % (title_of(elements), headings[0]))
    shown_headings = [e for e in elements if e.tag in HEADING_TAGS]
    if [shown(e) for e in shown_headings] != headings:
        problems.append(
            "the headings shown differ from the Markdown's:\n      %s\n    not\n      %s"
            % ([shown(e) for e in shown_headings], headings)
        )
    ids = {e.attrs.get("id") for e in elements if e.attrs.get("id")}
    for heading in shown_headings:
        if not heading.attrs.get("id"):
            problems.append("the heading %r has no id" % shown(heading))
    fragments = [e.attrs["href"] for e in elements if e.tag == "a" and e.attrs.get("href", "").startswith("#")]
    if not fragments:
        problems.append("the page shows no link to one of its sections")
    for href in fragments:
        if href[1:] not in ids:
            problems.append("the link %s finds no element with that id" % href)

    shown_tables = [e for e in elements if e.tag == "table"]
    if len(shown_tables) != len(tables):
        problems.append("%d tables shown, %d in the Markdown" % (len(shown_tables), len(tables)))
    for number, (table, rows) in enumerate(zip(shown_tables, tables), 1):
        shape = [
            sum(1 for c in row.children if not isinstance(c, str) and c.tag in ("th", "td"))
            for row in elements
            if row.tag == "tr" and table in check_pages.ancestors(row)
        ]
        if shape != rows:
            problems.append("table %d shows rows of %s cells, the Markdown has %s" % (number, shape, rows))
    for element in elements:
        if element.tag == "p" and shown(element).startswith("|"):
            problems.append("a table row stands as text: %r" % shown(element)[:80])

    text = "".join(shown(e) for e in elements if e.tag == "body")
    if "\ufffd" in text:
        problems.append("the page holds U+FFFD, bytes not decoded as its charset says")
    if ACCENTED_TEXT not in text:
        problems.append("the page does not show %r" % ACCENTED_TEXT)
    return problems


def check_man_page(dom, source):
    problems = []
    elements = dom_elements(dom)
    if title_of(elements) != "VARNOK(1)":
        problems.append("the title is %r, not 'VARNOK(1)'" % title_of(elements))
    sections = [shown(e) for e in elements if e.tag in HEADING_TAGS]
    if sections != man_sections(source):
        problems.append("the sections shown are %s, not %s" % (sections, man_sections(source)))
    if "\ufffd" in "".join(shown(e) for e in elements if e.tag == "body"):
        problems.append("the page holds U+FFFD")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--version", required=True)
    options = parser.parse_args()

    browser = shutil.which("chromium")
    missing = [tool for tool, path in (("chromium", browser), ("cpack", shutil.which("cpack"))) if path is None]
    if missing:
        message = "%s not installed (apt-get install chromium cmake)" % ", ".join(missing)
        if os.environ.get("CI") == "true":
            print("FAILED: " + message)
            return 1
        print("skipped: " + message)
        return SKIPPED

    work = tempfile.mkdtemp(prefix="varnok-zip-docs-")
    try:
        packages = os.path.join(work, "packages")
        made = subprocess.run(
            ["cpack", "-G", "ZIP", "-B", packages], cwd=options.build_dir, stdin=subprocess.DEVNULL, capture_output=True
        )
        found = glob.glob(os.path.join(packages, "*.zip"))
        if made.returncode != 0 or len(found) != 1:
            print("FAILED: cpack exited with %d and made %s\n%s" % (made.returncode, found, made.stdout.decode()))
            return 1
        with zipfile.ZipFile(found[0]) as archive:
            archive.extractall(work)
        top = os.path.join(work, "varnok-%s-win64" % options.version)
        checks = [
            ("docs/user-guide.html", check_guide, os.path.join(REPO, "docs", "user-guide.md")),
            ("docs/varnok.1.html", check_man_page, os.path.join(REPO, "docs", "varnok.1")),
        ]
        failures = 0
        for page, check, source in checks:
            path = os.path.join(top, page)
            if not os.path.isfile(path):
                problems = ["the zip holds no %s" % page]
            else:
                problems = check(check_pages.load(browser, path), source)
            if problems:
                failures += 1
                print("FAILED %s" % page)
                for problem in problems:
                    print("    " + problem)
            else:
                print("ok     %s" % page)
        print("%d pages, %d failed" % (len(checks), failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
