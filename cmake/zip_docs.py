#!/usr/bin/env python3
"""Makes the HTML pages of the Windows zip: the user guide from its Markdown
with cmark-gfm, the man page from its roff with mandoc -Thtml.

Usage: zip_docs.py --cmark-gfm CMARK_GFM --mandoc MANDOC --source-root DIR --target-root DIR

Writes TARGET/docs/user-guide.html and TARGET/docs/varnok.1.html, with CR LF
line ends like every text file of the zip. Windows opens a .md file as plain
text and has no man, so the zip carries these instead of the sources.

cmark-gfm renders the guide's pipe tables (its table extension) but gives the
headings no ids, and links to other .md files stay as written. So this script
gives each heading the id that the repository's links to it use (lower case,
punctuation dropped, blanks become "-"), and rewrites the links between the
repository's documents to the names they have in the zip (ZIP_NAMES). Any
other relative link is left as written; the package check tells when one
points to nothing.
"""

import argparse
import html
import os
import re
import subprocess
import sys
import urllib.parse

# Where each document of the repository lands in the zip, relative to the
# zip's top directory; packaging.cmake installs them there.
ZIP_NAMES = {
    "README.md": "README.txt",
    "docs/user-guide.md": "docs/user-guide.html",
    "docs/varnok.1": "docs/varnok.1.html",
}
GUIDE = "docs/user-guide.md"
MAN_PAGE = "docs/varnok.1"

STYLE = """\
body { font-family: sans-serif; line-height: 1.4; max-width: 60em; margin: 1em auto; padding: 0 1em; }
code, pre { font-family: Consolas, monospace; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.5em; text-align: left; vertical-align: top; }
th { background: #eee; }"""

# Added to mandoc's own style, which leaves the page in the browser's default
# font and its section headings as big blue links.
MAN_STYLE = """\
body { font-family: sans-serif; line-height: 1.4; max-width: 60em; margin: 1em auto; padding: 0 1em; }
h1.Sh { font-size: 1.3em; }
a.permalink { color: inherit; text-decoration: none; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }"""

HEADING = re.compile(r"<h([1-6])>(.*?)</h\1>", re.S)
LINK = re.compile(r'(<a\s[^>]*?href=")([^"]*)(")')
TAG = re.compile(r"<[^>]*>")


class Failure(Exception):
    pass


def run_cmark_gfm(cmark_gfm, markdown):
    # The table extension renders the pipe tables; autolink turns a bare web
    # address into a link, as GitHub shows the same Markdown. --unsafe: the
    # guide is the repository's own text, so HTML written in it goes through
    # as written instead of being dropped for a comment.
    result = subprocess.run(
        [cmark_gfm, "--unsafe", "--extension", "table", "--extension", "autolink", "--to", "html"],
        input=markdown.encode("utf-8"),
        capture_output=True,
    )
    if result.returncode != 0:
        raise Failure(
            "cmark-gfm exited with %d: %s" % (result.returncode, result.stderr.decode(errors="replace"))
        )
    return result.stdout.decode("utf-8")


def heading_id(inner_html):
    """The id of a heading as the repository's links name it: its text in lower
    case, every character but letters, digits, "_", "-" and blanks dropped, each
    blank a "-"."""
    text = html.unescape(TAG.sub("", inner_html)).strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in "_- ")
    return text.replace(" ", "-")


def add_heading_ids(page):
    seen = {}

    def with_id(match):
        base = heading_id(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        identifier = base if count == 0 else "%s-%d" % (base, count)
        return '<h%s id="%s">%s</h%s>' % (match.group(1), identifier, match.group(2), match.group(1))

    return HEADING.sub(with_id, page)


def rewrite_links(page, source):
    """Turns links to the repository's documents into links to their zip names,
    relative to where `source` lands in the zip. A link into a .txt loses its
    fragment, since a text file has no anchors."""
    target = ZIP_NAMES[source]

    def rewritten(match):
        href = html.unescape(match.group(2))
        parts = urllib.parse.urlsplit(href)
        if parts.scheme or parts.netloc or not parts.path:
            return match.group(0)
        linked = os.path.normpath(os.path.join(os.path.dirname(source), urllib.parse.unquote(parts.path)))
        linked = linked.replace(os.sep, "/")
        if linked not in ZIP_NAMES:
            return match.group(0)
        zip_name = ZIP_NAMES[linked]
        relative = os.path.relpath(zip_name, os.path.dirname(target) or ".").replace(os.sep, "/")
        if parts.fragment and not zip_name.endswith(".txt"):
            relative += "#" + parts.fragment
        return match.group(1) + html.escape(relative) + match.group(3)

    return LINK.sub(rewritten, page)


def guide_page(cmark_gfm, source_root):
    with open(os.path.join(source_root, GUIDE), encoding="utf-8") as f:
        markdown = f.read()
    body = run_cmark_gfm(cmark_gfm, markdown)
    title = HEADING.search(body)
    body = rewrite_links(add_heading_ids(body), GUIDE)
    title_text = html.unescape(TAG.sub("", title.group(2))) if title else "varnok"
    return (
        '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        "<title>%s</title>\n<style>\n%s\n</style>\n</head>\n<body>\n%s</body>\n</html>\n"
        % (html.escape(title_text), STYLE, body)
    )


def man_page(mandoc, source_root):
    result = subprocess.run(
        [mandoc, "-Thtml", "-Wwarning", os.path.join(source_root, MAN_PAGE)], capture_output=True
    )
    # Exit status 2 and up: mandoc found a warning or an error in the page.
    if result.returncode != 0:
        raise Failure(
            "mandoc exited with %d:\n%s" % (result.returncode, result.stderr.decode(errors="replace"))
        )
    page = result.stdout.decode("utf-8")
    if "</head>" not in page:
        raise Failure("mandoc made a page without a </head>")
    page = page.replace("</head>", "<style>\n%s\n</style>\n</head>" % MAN_STYLE, 1)
    return rewrite_links(page, MAN_PAGE)


def write_crlf(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmark-gfm", required=True)
    parser.add_argument("--mandoc", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--target-root", required=True)
    options = parser.parse_args()
    try:
        pages = {
            GUIDE: guide_page(options.cmark_gfm, options.source_root),
            MAN_PAGE: man_page(options.mandoc, options.source_root),
        }
    except Failure as failure:
        print("zip_docs.py: %s" % failure, file=sys.stderr)
        return 1
    for source, text in pages.items():
        write_crlf(os.path.join(options.target_root, ZIP_NAMES[source]), text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
