#!/usr/bin/env python3
"""Opens every page that varnok makes of the example site with -utf8, and the
same page made without it, in headless Chromium, and checks that a visitor
reads the same page.

Usage: check_utf8_pages.py --command VARNOK [--keep]

The site's inputs are copied twice to a fresh directory (without whatever an
earlier run left in www/); varnok runs once in each copy, without flags and
with -utf8. Both runs must make the same pages, among them pages outside the
language directories (Hungarian) and in eng/ (English). Each page of both
runs is loaded from disk in one Chromium, which decodes it by the charset it
declares. For each page:

- the -utf8 page is well-formed UTF-8 (no overlong form, no surrogate, no cut
  sequence), every charset its meta elements declare is utf-8 and there is
  one, and Chromium decoded it as UTF-8; the page without the flag Chromium
  decoded as ISO-8859-2;
- the two documents Chromium built are equal node for node: the same
  elements with the same attributes, the same texts and comments, character
  for character, and the same document.body.innerText (the text as the
  browser renders it, with the stylesheet). The declared charset in a meta
  element is the one text they may differ in;
- no text or attribute of the -utf8 page holds U+FFFD;
- html5lib, which finds the charset by the same rules, reads the -utf8 page
  as utf-8 and the other as iso-8859-2, and finds in the -utf8 page no error
  of a code it does not find in the page without the flag (positions
  ignored).

Exits 77 (CTest: skipped) when chromium or html5lib is missing, unless
CI=true, where a missing tool is a failure.
"""

import argparse
import os
import subprocess
import shutil
import sys
import tempfile

import check_pages
import chromium

# The document as Chromium built it: its decoding, the charsets its meta
# elements declare, the rendered text of its body, and every node in tree
# order with its depth. The declared charset itself is masked, being the one
# text that the -utf8 run rewrites.
DOCUMENT = r"""
(() => {
  const CONTENT_CHARSET = /(charset\s*=\s*)([^;\s"']*)/i;
  const declared = [];
  const nodes = [];
  const isContentType = (element) =>
    (element.getAttribute("http-equiv") || "").toLowerCase() === "content-type";
  const attributes = (element) =>
    Array.from(element.attributes, (attribute) => {
      let value = attribute.value;
      if (element.localName === "meta") {
        if (attribute.name === "charset") {
          declared.push(value);
          value = "(declared charset)";
        } else if (attribute.name === "content" && isContentType(element)) {
          const found = CONTENT_CHARSET.exec(value);
          if (found) {
            declared.push(found[2]);
            value = value.replace(CONTENT_CHARSET, "$1(declared charset)");
          }
        }
      }
      return [attribute.name, value];
    });
  const walk = (node, depth) => {
    for (const child of node.childNodes) {
      if (child.nodeType === Node.ELEMENT_NODE) {
        nodes.push([depth, "element", child.localName, attributes(child)]);
        walk(child, depth + 1);
      } else if (child.nodeType === Node.TEXT_NODE) {
        nodes.push([depth, "text", child.data]);
      } else if (child.nodeType === Node.COMMENT_NODE) {
        nodes.push([depth, "comment", child.data]);
      } else if (child.nodeType === Node.DOCUMENT_TYPE_NODE) {
        nodes.push([depth, "doctype", child.name, child.publicId, child.systemId]);
      }
    }
  };
  walk(document, 0);
  return {
    url: location.href,
    characterSet: document.characterSet,
    declared: declared,
    innerText: document.body ? document.body.innerText : null,
    nodes: nodes,
  };
})()
"""

SHOWN_DIFFERENCES = 5


def run_varnok(command, directory, flags):
    result = subprocess.run(
        [os.path.abspath(command)] + flags, cwd=directory, stdin=subprocess.DEVNULL, capture_output=True
    )
    if result.returncode != 0:
        raise RuntimeError(
            "varnok %s exited with %d:\n%s"
            % (" ".join(flags), result.returncode, result.stderr.decode("utf-8", "replace"))
        )


def pages_of(output):
    return sorted(
        os.path.relpath(os.path.join(directory, name), output)
        for directory, _, names in os.walk(output)
        for name in names
        if name.endswith(".html")
    )


def node_text(node):
    """One node as a line of the report, in ASCII."""
    depth, kind = node[0], node[1]
    return "%s%s %s" % ("  " * depth, kind, ascii(node[2:])[1:-1])


def node_characters(nodes):
    """The characters of the texts, comments and attribute values."""
    count = 0
    for node in nodes:
        if node[1] == "element":
            count += sum(len(value) for _, value in node[3])
        elif node[1] in ("text", "comment"):
            count += len(node[2])
    return count


def first_difference(a, b):
    at = next((k for k, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    start = max(at - 20, 0)
    return "at character %d: %s / %s" % (at, ascii(a[start : at + 40]), ascii(b[start : at + 40]))


def compare_documents(plain, utf8):
    """The problems of a -utf8 page's document against that of the page made
    without the flag."""
    problems = []
    if plain["innerText"] != utf8["innerText"]:
        difference = first_difference(plain["innerText"] or "", utf8["innerText"] or "")
        problems.append("document.body.innerText differs %s" % difference)
    differences = [
        k for k in range(max(len(plain["nodes"]), len(utf8["nodes"])))
        if k >= len(plain["nodes"]) or k >= len(utf8["nodes"]) or plain["nodes"][k] != utf8["nodes"][k]
    ]  # fmt: skip
    for k in differences[:SHOWN_DIFFERENCES]:
        problems.append(
            "node %d differs\n      without -utf8: %s\n      with -utf8:    %s"
            % (
                k,
                node_text(plain["nodes"][k]) if k < len(plain["nodes"]) else "(none)",
                node_text(utf8["nodes"][k]) if k < len(utf8["nodes"]) else "(none)",
            )
        )
    if len(differences) > SHOWN_DIFFERENCES:
        problems.append("and %d nodes more differ" % (len(differences) - SHOWN_DIFFERENCES))
    for node in utf8["nodes"]:
        values = [value for _, value in node[3]] if node[1] == "element" else node[2:]
        if any("\ufffd" in (value or "") for value in values):
            problems.append("holds an undecodable byte (U+FFFD): %s" % node_text(node))
    return problems


def check_declaration(plain, utf8, data):
    problems = []
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as error:
        problems.append("the -utf8 page is not well-formed UTF-8: %s" % error)
    if utf8["characterSet"] != "UTF-8":
        problems.append("Chromium decoded the -utf8 page as %s" % utf8["characterSet"])
    if not utf8["declared"]:
        problems.append("the -utf8 page declares no charset in a meta element")
    for charset in utf8["declared"]:
        if charset.lower() != "utf-8":
            problems.append("the -utf8 page declares charset %s" % ascii(charset))
    if plain["characterSet"] != "ISO-8859-2":
        problems.append("Chromium decoded the page without -utf8 as %s" % plain["characterSet"])
    return problems


def html5lib_reading(data):
    import html5lib

    parser = html5lib.HTMLParser(strict=False)
    parser.parse(data)
    return parser.documentEncoding, parser.errors  # errors: (position, code, data)


def check_html5lib(plain_data, utf8_data):
    problems = []
    plain_encoding, plain_errors = html5lib_reading(plain_data)
    utf8_encoding, utf8_errors = html5lib_reading(utf8_data)
    if utf8_encoding != "utf-8":
        problems.append("html5lib read the -utf8 page as %s" % utf8_encoding)
    if plain_encoding != "iso-8859-2":
        problems.append("html5lib read the page without -utf8 as %s" % plain_encoding)
    plain_codes = {code for _, code, _ in plain_errors}
    for (line, column), code, details in utf8_errors:
        if code not in plain_codes:
            problems.append("html5lib: line %d, column %d: %s %s" % (line, column, code, details or ""))
    return problems, len(utf8_errors)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--command", required=True, help="the varnok binary")
    parser.add_argument("--keep", action="store_true", help="keep the scratch directory and name it")
    options = parser.parse_args()

    browser = chromium.find()
    lacking = [] if browser else ["chromium is not installed (apt-get install chromium)"]
    try:
        import html5lib  # noqa: F401
    except ImportError:
        lacking.append("html5lib is not installed for %s (apt-get install python3-html5lib)" % sys.executable)
    if lacking:
        return chromium.unavailable("; ".join(lacking))

    work = tempfile.mkdtemp(prefix="varnok-utf8-pages-")
    try:
        outputs = {}
        for label, flags in (("plain", []), ("utf8", ["-utf8"])):
            site = os.path.join(work, label)
            check_pages.copy_site_inputs(site)
            run_varnok(options.command, site, flags)
            outputs[label] = os.path.join(site, "www")
        pages = pages_of(outputs["plain"])
        if pages != pages_of(outputs["utf8"]):
            print("FAILED: the runs made other pages")
            print("    without -utf8: %s" % " ".join(pages))
            print("    with -utf8:    %s" % " ".join(pages_of(outputs["utf8"])))
            return 1
        directories = sorted({os.path.dirname(page) or "." for page in pages})
        for wanted in (".", "eng"):
            if wanted not in directories:
                print("FAILED: the runs made no page in %s (made: %s)" % (wanted, " ".join(pages)))
                return 1

        documents = {}
        with chromium.Session(browser) as session:
            for label in outputs:
                for page in pages:
                    path = os.path.join(outputs[label], page)
                    session.open(path)
                    document = session.evaluate(DOCUMENT)
                    if document["url"] != "file://" + os.path.abspath(path):
                        raise RuntimeError("asked for %s, Chromium shows %s" % (path, document["url"]))
                    documents[label, page] = document

        failures = nodes = characters = rendered = 0
        for page in pages:
            with open(os.path.join(outputs["plain"], page), "rb") as f:
                plain_data = f.read()
            with open(os.path.join(outputs["utf8"], page), "rb") as f:
                utf8_data = f.read()
            plain, utf8 = documents["plain", page], documents["utf8", page]
            problems = check_declaration(plain, utf8, utf8_data)
            problems += compare_documents(plain, utf8)
            html5lib_problems, html5lib_errors = check_html5lib(plain_data, utf8_data)
            problems += html5lib_problems
            page_characters = node_characters(utf8["nodes"])
            page_rendered = len(utf8["innerText"] or "")
            nodes += len(utf8["nodes"])
            characters += page_characters
            rendered += page_rendered
            if problems:
                failures += 1
                print("FAILED www/%s" % page)
                for problem in problems:
                    print("    " + problem)
            else:
                print(
                    "ok     www/%s: %d nodes (%d characters), innerText (%d characters) equal; html5lib: %d"
                    " errors, each of a code the page without -utf8 has"
                    % (page, len(utf8["nodes"]), page_characters, page_rendered, html5lib_errors)
                )
        print(
            "%d pages (in %s) compared: %d nodes holding %d characters of text, comments and attribute"
            " values, and %d characters of innerText; %d failed"
            % (len(pages), " ".join(directories), nodes, characters, rendered, failures)
        )
        return 1 if failures else 0
    except RuntimeError as error:
        print("FAILED: %s" % error)
        return 1
    finally:
        if options.keep:
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
