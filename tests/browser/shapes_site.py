"""A generated site with one of each shape of input text and stylesheet that
the reader checks (check_readers.py) look at, beside the example site.

The shapes are two tables. A text shape is the bytes of one text, as an
editor saved them: it becomes a text file (the content of a marker) and a
configuration value (a dollar form, in an element's text and in an
attribute), each in an element of its own in the page. A stylesheet shape is
a variant of its own: its stylesheet patch, and the stylesheet that stands in
the output directory before the run (None: there is none), and where an
appended rule lands where the patch does not have it, that place (`lands`: a
selector's at-rules, outermost first). A new shape is one more row;
check_readers.py finds what each one means and checks it the same way as
every other.
"""

import collections
import os

TextShape = collections.namedtuple("TextShape", "what data places")
StylesheetShape = collections.namedtuple("StylesheetShape", "what old patch lands", defaults=[{}])

IN_FILE = "file"
IN_VALUE = "value"
BOTH = (IN_FILE, IN_VALUE)


def utf8(text):
    return text.encode("utf-8")


def latin2(text):
    return text.encode("iso8859_2")


CZECH = "Příliš žluťoučký kůň úpěl ďábelské ódy"

# A UTF-8 text is converted only when it holds at least three accented letters
# or signs that the detection knows, so the UTF-8 rows carry enough of them.
TEXT_SHAPES = [
    TextShape("an emoji beyond U+FFFF, in UTF-8", utf8("Új könyvek érkeztek \U0001F4DA"), BOTH),
    TextShape(
        "a middle dot, which ISO 8859-2 lacks, and no-break spaces, in UTF-8",
        utf8("hétfő · péntek\u00a0·\u00a0szombat"),
        BOTH,
    ),
    TextShape("Hungarian letters in ISO 8859-2", latin2("Árvíztűrő tükörfúrógép, ŐŰ őű"), BOTH),
    TextShape("Hungarian letters in UTF-8", utf8("Árvíztűrő tükörfúrógép, ŐŰ őű"), BOTH),
    TextShape("Czech letters in ISO 8859-2", latin2(CZECH), BOTH),
    # E8 B9 BE is also a well-formed UTF-8 sequence (U+8E7E), which the
    # detection does not count: the text stays ISO 8859-2.
    TextShape("Czech letters in ISO 8859-2 that also form well-formed UTF-8", latin2("čšž"), BOTH),
    TextShape("Czech letters in UTF-8", utf8(CZECH), BOTH),
    TextShape("the euro sign, a dash and quotation marks, in UTF-8", utf8("„Könyv” – 5 €"), BOTH),
    TextShape("Greek letters in UTF-8", utf8("Βιβλιοθήκη και αναγνωστήριο"), BOTH),
    TextShape("Cyrillic letters in UTF-8", utf8("Библиотека и читальный зал"), BOTH),
    # A mark begins a file only; converted, the file's text is what follows it.
    TextShape(
        "a UTF-8 text file that begins with a byte order mark",
        b"\xef\xbb\xbf" + utf8("Könyvtár és olvasóterem"),
        (IN_FILE,),
    ),
]

STYLESHEET_SHAPES = [
    StylesheetShape(
        "required blocks appended to a stylesheet that does not exist yet; a sample rule stays out",
        None,
        b"/* KELL: kiemelt bekezdes */\n"
        b"p.kiemelt\n"
        b"{\n"
        b"  color: #a00;\n"
        b"  margin-left: 2em;\n"
        b"}\n"
        b"\n"
        b"/* minta, nem kell */\n"
        b"p.minta\n"
        b"{\n"
        b"  color: blue;\n"
        b"}\n"
        b"\n"
        b"/* KELL: vizszintes lista */\n"
        b"ul.lista > li\n"
        b"{\n"
        b"  display: inline-block;\n"
        b"  padding: 0.5em 1em;\n"
        b"}\n",
    ),
    StylesheetShape(
        "a required block appended after a stylesheet's rules, an @media block and a comment, "
        "its last line without a line end; a block it holds already is not appended",
        b"body\n"
        b"{\n"
        b"  color: #222;\n"
        b"}\n"
        b"\n"
        b"@media print\n"
        b"{\n"
        b"  body { color: #000; }\n"
        b"}\n"
        b"/* a lablec */\n"
        b"p.lablec\n"
        b"{\n"
        b"  font-size: 80%;\n"
        b"}",
        b"/* KELL: alap */\n"
        b"body\n"
        b"{\n"
        b"  color: #222;\n"
        b"}\n"
        b"\n"
        b"/* KELL: doboz c\xedme */\n"
        b"div.doboz h2\n"
        b"{\n"
        b"  font-style: italic;\n"
        b"  letter-spacing: 2px;\n"
        b"}\n",
    ),
    StylesheetShape(
        "CR LF lines in the patch and in the stylesheet",
        b"h1\r\n{\r\n  color: #333;\r\n}\r\n",
        b"/* KELL: nyitvatartas */\r\n"
        b"table.nyitva td\r\n"
        b"{\r\n"
        b"  border-bottom: 1px solid #999;\r\n"
        b"  text-align: right;\r\n"
        b"}\r\n",
    ),
    StylesheetShape(
        "a required block that is itself a nested block, an @media block with its rule, appended "
        "whole: the block after it stays at the top",
        b"body { color: #222; }\n",
        b"/* KELL: nyomtatas */\n"
        b"@media print { a { color: red } }\n"
        b"\n"
        b"/* KELL: kiemelt */\n"
        b"p.kiemelt\n"
        b"{\n"
        b"  font-weight: bold;\n"
        b"}\n",
    ),
    StylesheetShape(
        "a stylesheet that ends inside an unclosed @media block: the appended rule lands inside "
        "it, which varnok reports as a finding",
        b"body { color: #222; }\n"
        b"@media screen\n"
        b"{\n"
        b"  p.megjegyzes { font-style: italic; }\n",
        b"/* KELL: kiemelt cim */\n"
        b"h2.kiemelt\n"
        b"{\n"
        b"  color: #a00;\n"
        b"}\n",
        {"h2.kiemelt": ("@media screen",)},
    ),
]

Variant = collections.namedtuple("Variant", "cfg htp csp")

LIBRARY_NAME = latin2("Tóvárosi Városi Könyvtár")
ADDRESS = b"https://konyvtar.tovaros.hu"

PAGE_HEAD = (
    b"<!DOCTYPE html>\n"
    b'<html lang="hu">\n'
    b"<head>\n"
    b'<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-2">\n'
    b"<title>$KONYVTARNEV</title>\n"
)


def file_name(k):
    return "f%02d" % (k + 1)


def value_name(k):
    return "v%02d" % (k + 1)


def stylesheet_variant(k):
    """The name of the variant of the stylesheet shape `k`."""
    return "c%02d" % (k + 1)


def landing_places(patch):
    """Where the rules appended from the patch `patch` (a path) land where
    the patch does not have them: selector -> its at-rules, outermost first."""
    for k, shape in enumerate(STYLESHEET_SHAPES):
        if os.path.basename(patch) == stylesheet_variant(k) + ".csp":
            return shape.lands
    return {}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_site(directory):
    """Writes the site's inputs into `directory` (and the stylesheets that
    stand in its www/ before the run); returns its variants, in run order."""
    config = [b"shapes.html", LIBRARY_NAME, ADDRESS]
    body = []
    for k, shape in enumerate(TEXT_SHAPES):
        if b"\n" in shape.data or b"\r" in shape.data:
            raise ValueError("a text shape is one line: %r" % shape.what)
        if IN_FILE in shape.places:
            name = file_name(k)
            config.append(b"+" + name.encode())
            write(os.path.join(directory, "ful.%s.def.txt" % name), shape.data + b"\n")
            body.append(b'<div id="%s"><!-- $%s --></div>' % (name.encode(), name.encode()))
        if IN_VALUE in shape.places:
            name = value_name(k)
            config.append(b"+" + name.encode() + b" " + shape.data)
            body.append(b'<p id="%s" title="$%s">$%s</p>' % (name.encode(), name.encode(), name.encode()))
    write(os.path.join(directory, "shapes.cfg"), b"".join(line + b"\n" for line in config))
    write(
        os.path.join(directory, "shapes.htp"),
        PAGE_HEAD
        + b"</head>\n<body>\n<h1>$KONYVTARNEV</h1>\n"
        + b"".join(line + b"\n" for line in body)
        + b"</body>\n</html>\n",
    )
    variants = [Variant("shapes.cfg", "shapes.htp", "shapes.csp")]
    write(
        os.path.join(directory, "shapes.csp"),
        b"/* KELL: cim */\nh1\n{\n  font-size: 150%;\n}\n",
    )

    # Each stylesheet shape is a variant of its own, with a page that links
    # its stylesheet.
    for k, shape in enumerate(STYLESHEET_SHAPES):
        name = stylesheet_variant(k)
        config = b"%s.html\n%s\n%s\n" % (name.encode(), LIBRARY_NAME, ADDRESS)
        write(os.path.join(directory, name + ".cfg"), config)
        write(
            os.path.join(directory, name + ".htp"),
            PAGE_HEAD
            + b'<link rel="stylesheet" type="text/css" href="%s.css">\n' % name.encode()
            + b"</head>\n<body>\n<h1>$KONYVTARNEV</h1>\n</body>\n</html>\n",
        )
        write(os.path.join(directory, name + ".csp"), shape.patch)
        if shape.old is not None:
            write(os.path.join(directory, "www", name + ".css"), shape.old)
        variants.append(Variant(name + ".cfg", name + ".htp", name + ".csp"))
    os.makedirs(os.path.join(directory, "www"), exist_ok=True)
    return variants
