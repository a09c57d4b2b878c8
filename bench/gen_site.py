#!/usr/bin/env python3
"""Generates synthetic varnok sites for the benchmark.

A site is a directory of inputs as a web administrator writes them: for every
page variant a configuration (.cfg), a template per language (.htp and
<name>.<code>.htp) and a stylesheet patch (.csp); text files beside the
templates (ful.<name>.def[.<code>].txt and a few configured names) in several
languages, some of them saved in UTF-8; and an output directory "www" that
already holds each variant's stylesheet, part of whose required rules it
lacks. The templates are HTML pages with menus, search forms whose select
lists carry <option value="..."> lines (so "IndexKihagy" acts), dollar forms,
markers, blocks kept by a "+" line and blocks only discovered (removed), and
filler text (news, new books with catalogue links, opening hours) up to the
requested size.

The same seed and parameters give the same bytes. Besides the site the
generator writes manifest.json: the command line to run varnok with, every
input file, the files already in the output directory, every page with the
inputs it is made from, and what the run is expected to end with.

Besides ordinary sites it makes the pathological ones of the benchmark
(--shape): many distinct discovered dollar forms, deeply nested kept blocks, a
text file that re-creates its own block, a text file that doubles the page at
every nested pass, and the one-line site that is the baseline of the memory
figures.

Python standard library only.
"""

import argparse
import json
import os
import random
import shutil
from dataclasses import dataclass

VARIANTS = [
    # name, page file, patch
    ("fulek", "index.html", "orbisk.csp"),
    ("m", "m.html", "orbiskhand.csp"),
    ("app", "app.html", "app.csp"),
    ("vak", "vak.html", "vak.csp"),
]

# Further languages, in the order a site declares them; the base language is
# Hungarian.
LANGUAGE_CODES = ["eng", "ger", "fra", "ita", "pol", "ces", "slk", "spa", "hrv", "rum"]
HTML_LANG = {"": "hu", "eng": "en", "ger": "de", "fra": "fr", "ita": "it", "pol": "pl",
             "ces": "cs", "slk": "sk", "spa": "es", "hrv": "hr", "rum": "ro"}

# Small word banks per language; every character fits ISO 8859-2. Languages
# without a bank of their own borrow one.
WORDS = {
    "": ("könyvtár olvasó kölcsönzés hosszabbítás előjegyzés katalógus folyóirat "
         "hangoskönyv gyermekrészleg olvasóterem nyitvatartás beiratkozás szerző cím "
         "tárgyszó kiadó évszám sorozat újdonság rendezvény felnőtt ifjúsági zenei "
         "helyismereti gyűjtemény díjtalan szombaton vasárnap hétfőn kedden").split(),
    "eng": ("library reader loan renewal reservation catalogue journal audiobook "
            "children reading room opening hours membership author title subject "
            "publisher year series new event adult youth music local history "
            "collection free Saturday Sunday Monday Tuesday").split(),
    "ger": ("Bibliothek Leser Ausleihe Verlängerung Vormerkung Katalog Zeitschrift "
            "Hörbuch Kinderabteilung Lesesaal Öffnungszeiten Anmeldung Verfasser Titel "
            "Schlagwort Verlag Jahr Reihe Neuheit Veranstaltung Erwachsene Jugend Musik "
            "Heimatkunde Sammlung kostenlos Samstag Sonntag Montag Dienstag größer").split(),
    "fra": ("bibliothèque lecteur prêt prolongation réservation catalogue revue "
            "livre audio enfants salle horaires inscription auteur titre sujet éditeur "
            "année série nouveauté événement adultes jeunesse musique collection "
            "gratuit samedi dimanche lundi mardi").split(),
    "ita": ("biblioteca lettore prestito rinnovo prenotazione catalogo rivista "
            "audiolibro ragazzi sala orario iscrizione autore titolo soggetto editore "
            "anno collana novità evento adulti giovani musica raccolta gratuito sabato "
            "domenica lunedì martedì").split(),
    "pol": ("biblioteka czytelnik wypożyczenie przedłużenie rezerwacja katalog "
            "czasopismo audiobook dzieci czytelnia godziny zapis autor tytuł temat "
            "wydawca rok seria nowość wydarzenie dorośli młodzież muzyka zbiory "
            "bezpłatnie sobota niedziela poniedziałek wtorek").split(),
    "ces": ("knihovna čtenář výpůjčka prodloužení rezervace katalog časopis "
            "audiokniha děti studovna otevírací doba registrace autor název téma "
            "nakladatel rok řada novinka akce dospělí mládež hudba sbírka zdarma "
            "sobota neděle pondělí úterý").split(),
}
for _code, _borrowed in (("slk", "ces"), ("spa", "ita"), ("hrv", "ces"), ("rum", "ita")):
    WORDS[_code] = WORDS[_borrowed]

# Characters that make a text file count as UTF-8 when it is saved so (at least
# three of them), and that ISO 8859-2 cannot hold, so they become references.
UTF8_ONLY = ["–", "„", "”", "€", "—"]

OPTION_VALUES = ["szerzo", "cim", "targy", "isbn", "issn", "raktari", "kiado", "ev",
                 "sorozat", "nyelv"]

DOLLAR_WORDS = ["jelszo", "telefon", "email", "utca", "tagdij", "olvasojegy", "igazgato",
                "fiok", "terem", "busz", "parkolo", "wifi", "nyomtato", "szamla", "adoszam"]
MARKER_WORDS = ["info", "hirek", "nyitvatartas", "lablec", "ajanlo", "esemeny", "szabalyzat",
                "kapcsolat", "terkep", "tamogato", "palyazat", "kozlemeny"]
BLOCK_WORDS = ["kereso", "akcio", "reszletes", "gyorskereso", "kiemelt", "banner", "naptar",
               "kosar", "belepes", "fejlesztes", "ertesito", "ujdonsag"]


@dataclass
class SiteParams:
    variants: int = 4
    languages: int = 4          # the base language included
    template_size: int = 50_000  # bytes of each template
    entries: int = 40           # dollar forms and markers, configured and discovered
    blocks: int = 8             # blocks in each template, each of its own name
    kept_fraction: float = 0.75  # of the blocks, the share kept by a "+" line
    option_filter: str = "auto"  # "auto": every variant but the first; "all"; "none"
    seed: int = 1


def latin2(text):
    # Letters that ISO 8859-2 lacks (French and Italian accents) are written as
    # character references, as an administrator would write them in the pages.
    return text.encode("iso8859_2", "xmlcharrefreplace")


class Writer:
    """Writes the files of one site and keeps the manifest's lists."""

    def __init__(self, root):
        self.root = root
        self.inputs = []
        self.outputs_init = []
        if os.path.exists(root):
            shutil.rmtree(root)
        os.makedirs(os.path.join(root, "www"))

    def write(self, rel, data, crlf=False, is_input=True):
        if isinstance(data, str):
            data = latin2(data)
        if crlf:
            data = data.replace(b"\n", b"\r\n")
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        if is_input:
            self.inputs.append(rel)
        if rel.startswith("www/"):
            self.outputs_init.append(rel)


def names_with_suffix(words, count, rng, width):
    names = []
    for i in range(count):
        names.append("%s%0*d" % (words[i % len(words)], width, i))
    rng.shuffle(names)
    return names


def sentence(rng, code, words=8):
    bank = WORDS[code]
    s = " ".join(rng.choice(bank) for _ in range(words))
    return s[0].upper() + s[1:] + "."


class SiteModel:
    """The names and values of one site, shared by its variants and languages."""

    def __init__(self, p):
        self.p = p
        rng = random.Random("names/%d" % p.seed)
        self.codes = LANGUAGE_CODES[: max(0, p.languages - 1)]
        self.langs = [""] + self.codes
        width = max(2, len(str(max(p.entries, p.blocks))))
        n = p.entries
        n_dollar = max(1 if n else 0, n * 40 // 100)
        n_marker = max(1 if n > 1 else 0, n * 30 // 100)
        n_disc_dollar = (n - n_dollar - n_marker) // 2
        n_disc_marker = n - n_dollar - n_marker - n_disc_dollar
        self.dollars = names_with_suffix(DOLLAR_WORDS, n_dollar, rng, width)
        self.markers = names_with_suffix(MARKER_WORDS, n_marker, rng, width)
        disc = names_with_suffix(["nincs", "regi", "torolt", "teszt"],
                                 n_disc_dollar + n_disc_marker, rng, width)
        self.disc_dollars = disc[:n_disc_dollar]
        self.disc_markers = disc[n_disc_dollar:]
        blocks = names_with_suffix(BLOCK_WORDS, p.blocks, rng, width)
        kept = round(p.blocks * p.kept_fraction)
        if p.blocks and p.kept_fraction > 0:
            kept = max(1, kept)
        # Kept blocks: every third holds a marker filled from its text file, the
        # others hold a search form whose select list the option filter acts on.
        self.blocks = []
        for i, name in enumerate(blocks):
            if i < kept:
                kind = "marker" if i % 3 == 2 else "form"
            else:
                kind = "removed"
            self.blocks.append((name, kind))
        rng.shuffle(self.blocks)
        # A few markers take a configured file name instead of the default one.
        self.configured_files = {m: m + ".{code}.txt" for m in self.markers[::5]}
        self.switched_off = [n for i, n in enumerate(self.disc_dollars + self.disc_markers) if i % 2]
        self.switched_off += [b for b, k in self.blocks if k == "removed"][::2]

    def dollar_value(self, name, code):
        rng = random.Random("value/%d/%s/%s" % (self.p.seed, name, code))
        return " ".join(rng.choice(WORDS[code]) for _ in range(rng.randint(1, 4)))

    def text_file_name(self, name, code):
        if name in self.configured_files:
            return self.configured_files[name].replace(".{code}", "." + code if code else "")
        return "ful.%s.def%s.txt" % (name, "." + code if code else "")


def filler(rng, code, size):
    """HTML of about `size` bytes: lists of new books, news and opening hours."""
    out = []
    total = 0
    while total < size:
        if total and size - total < 120:
            break
        r = rng.random()
        if r < 0.5:
            items = []
            for _ in range(rng.randint(3, 8)):
                rec = rng.randint(100000, 999999)
                author = rng.choice(WORDS[code]).capitalize()
                title = " ".join(rng.choice(WORDS[code]) for _ in range(rng.randint(2, 6)))
                items.append('  <li><a href="$KONYVTARURL/cgi-bin/orbisk?az=%d">%s: %s</a> (%d)</li>'
                             % (rec, author, title, rng.randint(1950, 2026)))
            chunk = '<ul class="ujdonsagok">\n' + "\n".join(items) + "\n</ul>\n"
        elif r < 0.85:
            chunk = "<p>" + " ".join(sentence(rng, code, rng.randint(6, 14))
                                     for _ in range(rng.randint(1, 4))) + "</p>\n"
            if rng.random() < 0.3:
                chunk += "\n"
        else:
            rows = "".join("<tr><td>%s</td><td>%d-%d</td></tr>\n"
                           % (rng.choice(WORDS[code]), rng.randint(8, 10), rng.randint(16, 20))
                           for _ in range(rng.randint(2, 6)))
            chunk = '<table class="nyitva">\n' + rows + "</table>\n"
        out.append(chunk)
        total += len(chunk)
    return "".join(out)


def search_form(rng, code, name):
    values = rng.sample(OPTION_VALUES, rng.randint(4, len(OPTION_VALUES)))
    lines = ['<form class="%s" action="$KONYVTARURL/cgi-bin/orbisk" method="get">' % name,
             '  <label for="m%s">%s:</label>' % (name, rng.choice(WORDS[code]).capitalize()),
             '  <select name="mezo" id="m%s">' % name]
    for v in values:
        lines.append('    <option value="%s">%s</option>' % (v, rng.choice(WORDS[code]).capitalize()))
    lines += ["  </select>",
              '  <input type="text" name="kifejezes" size="40">',
              '  <input type="submit" value="%s">' % rng.choice(WORDS[code]),
              "</form>"]
    return "\n".join(lines) + "\n"


def template_text(model, variant, code):
    p = model.p
    name, page, patch = variant
    rng = random.Random("template/%d/%s/%s" % (p.seed, name, code))
    up = "../" if code else ""
    head = ['<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">',
            '<html lang="%s">' % HTML_LANG[code],
            "<head>",
            '<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-2">',
            "<title>$KONYVTARNEV - %s</title>" % rng.choice(WORDS[code]),
            '<link rel="stylesheet" type="text/css" href="%s%s">' % (up, patch.replace(".csp", ".css")),
            "</head>",
            '<body class="%s">' % name,
            '<div class="fejlec">',
            '<h1><a href="$KONYVTARURL/">$KONYVTARNEV</a></h1>',
            '<ul class="nyelvek">']
    for c in model.langs:
        if c == code:
            head.append('  <li class="aktiv">%s</li>' % (language_name(c) if c else "magyar"))
        elif c == "":
            head.append('  <li><a href="../%s" hreflang="hu">magyar</a></li>' % page)
        else:
            href = ("%s/%s" % (c, page)) if not code else ("../%s/%s" % (c, page))
            head.append('  <li><!-- $%s_nyelv_begin --><a href="%s" hreflang="%s"><!-- $%s_nyelv --></a>'
                        '<!-- $%s_nyelv_end --></li>' % (c, href, HTML_LANG[c], c, c))
    # The language entry of the page's own language stays a block with a marker
    # in its own template, as every other template has it.
    if code:
        head.append('  <li class="rejtett"><!-- $%s_nyelv_begin --><!-- $%s_nyelv --><!-- $%s_nyelv_end --></li>'
                    % (code, code, code))
    head += ["</ul>", "</div>", '<ul class="fulek">']
    for v in variant_list(p.variants):
        cls = ' class="aktiv"' if v[0] == name else ""
        head.append('  <li%s><a href="%s">%s</a></li>' % (cls, v[1], v[0]))
    head += ["</ul>", '<div class="tartalom">']
    foot = ["</div>",
            '<p class="lablec"><a href="$KONYVTARURL/">$KONYVTARURL</a> &middot; $KONYVTARNEV</p>',
            "</body>", "</html>"]

    pieces = []
    for d in model.dollars:
        for _ in range(rng.randint(1, 3)):
            pieces.append('<p class="adat">%s: <b>$%s</b></p>\n' % (rng.choice(WORDS[code]).capitalize(), d))
    for m in model.markers:
        pieces.append('<div class="%s">\n<!-- $%s -->\n</div>\n' % (m, m))
    for d in model.disc_dollars:
        pieces.append("<p>%s $%s.</p>\n" % (sentence(rng, code, 4)[:-1], d))
    for m in model.disc_markers:
        pieces.append("<!-- $%s -->\n" % m)

    fill_total = max(0, p.template_size - len("\n".join(head + foot)) - sum(len(x) for x in pieces))
    block_share = fill_total * 3 // 10 // max(1, len(model.blocks)) if model.blocks else 0
    block_texts = []
    for i, (b, kind) in enumerate(model.blocks):
        inner = ""
        if kind == "form":
            inner = search_form(rng, code, b)
        elif kind == "marker":
            inner = '<div class="%s">\n<h2>%s</h2>\n<!-- $%s -->\n</div>\n' % (b, rng.choice(WORDS[code]), b)
        else:
            inner = '<div class="%s">\n<h2>%s</h2>\n<p>%s</p>\n</div>\n' % (b, rng.choice(WORDS[code]),
                                                                         sentence(rng, code))
        inner += filler(rng, code, block_share) if block_share else ""
        block_texts.append([b, inner])
    # Every fourth block stands inside the block before it.
    outer = []
    for i, (b, inner) in enumerate(block_texts):
        if i % 4 == 3 and outer:
            ob = outer[-1]
            ob[1] = ob[1] + wrap_block(b, inner)
        else:
            outer.append([b, inner])
    pieces += [wrap_block(b, inner) for b, inner in outer]
    rng.shuffle(pieces)
    gap_fill = max(0, fill_total - block_share * len(model.blocks))
    # Filler chunks overshoot their gap; each gap aims at the running total so
    # that the template ends near its size.
    body = []
    written = 0
    for i in range(len(pieces) + 1):
        due = gap_fill * (i + 1) // (len(pieces) + 1) - written
        if due > 0:
            chunk = filler(rng, code, due)
            written += len(chunk)
            body.append(chunk)
        if i < len(pieces):
            body.append(pieces[i])
    return "\n".join(head) + "\n" + "".join(body) + "\n".join(foot) + "\n"


def wrap_block(name, inner):
    return "<!-- $%s_begin -->\n%s<!-- $%s_end -->\n" % (name, inner, name)


def variant_list(count):
    return VARIANTS[:count] + [("v%d" % i, "v%d.html" % i, "v%d.csp" % i)
                               for i in range(len(VARIANTS) + 1, count + 1)]


def text_file_body(model, name, code, rng):
    utf8 = rng.random() < 0.12
    parts = ["<p><b>%s</b></p>" % sentence(rng, code, 3)]
    for _ in range(rng.randint(1, 6)):
        parts.append("<p>%s</p>" % " ".join(sentence(rng, code, rng.randint(5, 12))
                                            for _ in range(rng.randint(1, 3))))
    if utf8:
        # Dashes, quotes and the euro sign, as an editor saving in UTF-8 puts them.
        parts.append("<p>%s %s %s 2026%s09%s01 %s%s%s, 500 %s</p>"
                     % (sentence(rng, code, 3), UTF8_ONLY[0], sentence(rng, code, 2),
                        UTF8_ONLY[0], UTF8_ONLY[0], UTF8_ONLY[1], rng.choice(WORDS[code]),
                        UTF8_ONLY[2], UTF8_ONLY[3]))
        return "\n".join(parts).encode("utf-8") + b"\n"
    return latin2("\n".join(parts) + "\n")


def language_name(of):
    names = {"eng": "English", "ger": "Deutsch", "fra": "Français", "ita": "Italiano",
             "pol": "Polski", "ces": "Čeština", "slk": "Slovenčina", "spa": "Español",
             "hrv": "Hrvatski", "rum": "Română"}
    return names.get(of, of)


CSS_SELECTORS = ["body", "div.fejlec h1", "ul.fulek li", "ul.fulek li.aktiv", "ul.nyelvek li",
                 "div.tartalom", "form select", "p.lablec", "ul.ujdonsagok li", "table.nyitva td",
                 "div.hirek h2", "p.adat b", "li.rejtett", "div.akcio"]

CSS_DECLARATIONS = [("color", "#222"), ("color", "#663"), ("margin", "0"), ("margin", "0 0 1em 0"),
                    ("padding", "0.3em 1em"), ("background", "#fdfcf7"), ("background", "#996"),
                    ("border", "1px solid #996"), ("display", "inline"), ("font-weight", "bold"),
                    ("font-family", "Verdana, Arial, sans-serif"), ("width", "100%")]


def css_rule(rng, selector):
    decls = ["  %s: %s;" % rng.choice(CSS_DECLARATIONS) for _ in range(rng.randint(1, 4))]
    return "%s\n{\n%s\n}\n" % (selector, "\n".join(decls))


def write_stylesheets(w, model, variant):
    name, page, patch = variant
    rng = random.Random("css/%d/%s" % (model.p.seed, name))
    blocks = []
    selectors = rng.sample(CSS_SELECTORS, rng.randint(6, len(CSS_SELECTORS)))
    csp = ["/* Tóvárosi Városi Könyvtár: a(z) %s lap stílusai." % name,
           '   A "KELL:" megjegyzéssel kezdődő szabályoknak benne kell lenniük a',
           "   www/%s stíluslapban; a többi csak minta. */" % patch.replace(".csp", ".css"), ""]
    for s in selectors:
        block = "/* KELL: %s */\n%s" % (rng.choice(WORDS[""]), css_rule(rng, s))
        blocks.append((s, block))
        csp.append(block)
    csp.append("/* minta, nem kötelező */\n" + css_rule(rng, "div.minta"))
    w.write(patch, "\n".join(csp), crlf=True)
    css = ["/* %s */" % name, ""]
    for i, (s, block) in enumerate(blocks):
        if i % 4 in (0, 1):
            css.append(block)              # present verbatim
        elif i % 4 == 2:
            css.append(css_rule(rng, s))   # the administrator's own rule
        # else missing: the run appends it
    css.append(css_rule(rng, "a.sajat"))
    w.write("www/" + patch.replace(".csp", ".css"), "\n\n".join(css), crlf=True)


def generate_site(root, p):
    """Writes the site `p` into `root` (replacing it) and returns its manifest."""
    w = Writer(root)
    model = SiteModel(p)
    variants = variant_list(p.variants)
    pages = []
    text_files = {}
    for vi, variant in enumerate(variants):
        name, page, patch = variant
        rng = random.Random("cfg/%d/%s" % (p.seed, name))
        filt = p.option_filter == "all" or (p.option_filter == "auto" and vi > 0)
        lines = ["# Tóvárosi Városi Könyvtár: a(z) %s lap." % name]
        titles = {"": "Tóvárosi Városi Könyvtár", "eng": "Tóváros Town Library",
                  "ger": "Stadtbibliothek Tóváros"}
        for code in model.langs:
            if code:
                lines += ["", "Language %s" % code]
            lines += [page, titles.get(code, "Tóváros %s" % WORDS[code][0]),
                      "https://konyvtar.tovaros.hu" if rng.random() < 0.8 else "konyvtar.tovaros.hu"]
            for d in model.dollars:
                lines.append("+%s %s" % (d, model.dollar_value(d, code)))
            for m in model.markers:
                if m in model.configured_files:
                    lines.append("+%s %s" % (m, model.text_file_name(m, code)))
                else:
                    lines.append("+%s" % m)
            for b, kind in model.blocks:
                if kind != "removed":
                    lines.append("+%s" % b)
            for off in model.switched_off:
                lines.append("-%s" % off)
            if filt:
                lines.append("+IndexKihagy %s" % " ".join(rng.sample(OPTION_VALUES, 3)))
        cfg = "\n".join(lines) + "\n"
        # The third variant's configuration was saved in UTF-8; its lines with
        # accented letters are converted on reading.
        data = cfg.encode("utf-8") if vi == 2 else latin2(cfg)
        w.write(name + ".cfg", data, crlf=vi != 1)
        for code in model.langs:
            htp = name + (".%s" % code if code else "") + ".htp"
            w.write(htp, template_text(model, variant, code), crlf=(vi + len(code)) % 3 != 0)
            out = "www/" + (code + "/" if code else "") + page
            reads = [name + ".cfg", htp]
            for m in model.markers + [b for b, k in model.blocks if k == "marker"]:
                reads.append(model.text_file_name(m, code))
            for c in model.codes:
                reads.append("ful.%s_nyelv.def%s.txt" % (c, "." + code if code else ""))
            pages.append({"path": out, "inputs": reads})
            for r in reads[2:]:
                text_files.setdefault(r, (r, code))
        write_stylesheets(w, model, variant)
    for rel, (_, code) in sorted(text_files.items()):
        rng = random.Random("text/%d/%s" % (p.seed, rel))
        if "_nyelv." in rel:
            of = rel.split(".")[1][: -len("_nyelv")]
            data = latin2(language_name(of) + "\n")
        else:
            name = rel.split(".")[1] if rel.startswith("ful.") else rel
            data = text_file_body(model, name, code, rng)
        w.write(rel, data, crlf=rng.random() < 0.7)
    args = ["-cfg", ";".join(v[0] + ".cfg" for v in variants),
            "-htp", ";".join(v[0] + ".htp" for v in variants),
            "-csp", ";".join(v[2] for v in variants),
            "-output", "www"]
    return finish(w, args, pages, {"exit": 0})


def finish(w, args, pages, expect):
    manifest = {"args": args, "inputs": w.inputs, "outputs_init": w.outputs_init,
                "pages": pages, "expect": expect}
    with open(os.path.join(w.root, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1)
    return manifest


def single_page(w, template, cfg_lines, texts=(), expect=None, crlf=False,
                patch="/* KELL: alap */\nbody\n{\n  margin: 0;\n}\n", stylesheet=None):
    """A site of one variant and one language, made of the given texts. The
    stylesheet, when given, is the existing www/p.css that `patch` completes."""
    w.write("p.cfg", "\n".join(cfg_lines) + "\n", crlf=crlf)
    w.write("p.htp", template if isinstance(template, bytes) else latin2(template), crlf=crlf)
    for rel, data in texts:
        w.write(rel, data, crlf=crlf)
    w.write("p.csp", patch, crlf=crlf)
    if stylesheet is not None:
        w.write("www/p.css", stylesheet, crlf=crlf)
    args = ["-cfg", "p.cfg", "-htp", "p.htp", "-csp", "p.csp", "-output", "www"]
    pages = [{"path": "www/p.html", "inputs": ["p.cfg", "p.htp"] + [t[0] for t in texts]}]
    return finish(w, args, pages, expect or {"exit": 0})


HEAD = ('<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-2">\n'
        "<title>$KONYVTARNEV</title>\n</head>\n<body>\n")
FOOT = "</body>\n</html>\n"
CFG = ["p.html", "Tóvárosi Városi Könyvtár", "https://konyvtar.tovaros.hu"]


def shape_oneline(root, count, seed):
    """The smallest site: a one-line template; the baseline of the memory figures."""
    w = Writer(root)
    return single_page(w, "<p>$KONYVTARNEV</p>\n", CFG)


def shape_dollars(root, count, seed, size=1_300_000):
    """`count` distinct dollar forms that no line sets, in a template of `size` bytes.

    Every form is discovered and vanishes from the page.
    """
    w = Writer(root)
    rng = random.Random("dollars/%d" % seed)
    width = len(str(count - 1))
    names = ["v%0*d" % (width, i) for i in range(count)]
    rng.shuffle(names)
    lines = []
    for i in range(0, count, 10):
        lines.append('<p class="jel">' + ", ".join("$" + n for n in names[i:i + 10]) + ".</p>")
    body = "\n".join(lines) + "\n"
    pad = size - len(HEAD) - len(FOOT) - len(body)
    text = HEAD + body + (filler(rng, "", pad) if pad > 0 else "") + FOOT
    return single_page(w, text, CFG, expect={"exit": 0, "page_lacks": "$v"})


def shape_nested(root, count, seed):
    """`count` kept blocks of distinct names, each inside the one before it.

    Every block replacement starts a nested pass, and the nesting limit is
    10,000 passes: 10,000 blocks end with the name of the 10,000th block
    replaced, the last name in key order.
    """
    w = Writer(root)
    rng = random.Random("nested/%d" % seed)
    width = len(str(count))
    names = ["n%0*d" % (width, i) for i in range(1, count + 1)]
    order = names[:]
    rng.shuffle(order)  # nesting order differs from key order
    opens = "".join("<!-- $%s_begin --><div>\n" % n for n in order)
    closes = "".join("</div><!-- $%s_end -->\n" % n for n in reversed(order))
    text = HEAD + opens + "<p>$KONYVTARNEV</p>\n" + closes + FOOT
    cfg = CFG + ["+" + n for n in names]
    if count >= 10000:
        expect = {"exit": 1, "stderr_last": "varnok: tul mely beagyazas: " + max(names)}
    else:
        expect = {"exit": 0, "page_lacks": "_begin"}
    return single_page(w, text, cfg, expect=expect)


def shape_recreate(root, count, seed):
    """A text file of about 1 KB that re-creates the block it fills."""
    w = Writer(root)
    rng = random.Random("recreate/%d" % seed)
    text = HEAD + "<!-- $hirek_begin -->\n<div class=\"hirek\">\n<!-- $hirek -->\n</div>\n<!-- $hirek_end -->\n" + FOOT
    tail = "<!-- $hirek_begin -->\n<!-- $hirek -->\n<!-- $hirek_end -->\n"
    news = ""
    while len(news) + len(tail) < 1024 - 60:
        news += "<p>%s</p>\n" % sentence(rng, "", 10)
    body = news + tail
    expect = {"exit": 1, "stderr_last": "varnok: tul mely beagyazas: hirek"}
    return single_page(w, text, CFG + ["+hirek"], texts=[("ful.hirek.def.txt", latin2(body))],
                       expect=expect)


def shape_doubling(root, count, seed):
    """A text file for the marker m that holds m's marker twice and the block of z.

    Every nested pass doubles the marker count and so the page, until the page
    size limit stops it.
    """
    w = Writer(root)
    text = HEAD + "<!-- $m -->\n<!-- $z_begin --><!-- $z_end -->\n" + FOOT
    body = b"<!-- $m --><!-- $m --><!-- $z_begin --><!-- $z_end -->\n"
    expect = {"exit": 1, "stderr_last": "varnok: tul nagy lap: www/p.html"}
    return single_page(w, text, CFG + ["+m", "+z"], texts=[("ful.m.def.txt", body)], expect=expect)


def shape_languages(root, count, seed):
    """`count` Language sections (100, the most a configuration may hold), each
    with its own template and a page, whose language entries have no text
    files: every table takes every language's entry, and each entry warns of
    its missing file, count × (count + 1) warnings.
    """
    w = Writer(root)
    count = count or 100
    codes = ["l%02d" % i for i in range(min(count, 100))]
    menu = "".join("<li><!-- $%s_nyelv --></li>\n" % c for c in codes)
    cfg = CFG[:]
    for code in codes:
        cfg += ["Language " + code, "p.html", "Könyvtár " + code, "konyvtar.tovaros.hu/" + code]
    w.write("p.cfg", "\n".join(cfg) + "\n")
    templates = ["p.htp"] + ["p.%s.htp" % c for c in codes]
    for name in templates:
        w.write(name, HEAD + "<ul>\n" + menu + "</ul>\n<p>$KONYVTARNEV</p>\n" + FOOT)
    w.write("p.csp", "/* KELL: alap */\nbody\n{\n  margin: 0;\n}\n")
    args = ["-cfg", "p.cfg", "-htp", "p.htp", "-csp", "p.csp", "-output", "www"]
    pages = [{"path": "www/p.html", "inputs": ["p.cfg"] + templates}]
    last = "varnok: warning: file ./ful.%s_nyelv.def.%s.txt not found" % (codes[-1], codes[-1])
    expect = {"exit": 0, "stderr_last": last}
    return finish(w, args, pages, expect)


def shape_filtered_recreate(root, count, seed):
    """A text file that re-creates its own kept block while IndexKihagy filters blocks.

    Every nested pass brings in two more begin markers of g and one end
    marker, so g's block grows with the page; the nesting limit ends it.
    """
    w = Writer(root)
    text = "<!-- $e_begin -->E<!-- $e_end -->\n<!-- $g_begin -->G<!-- $g_end -->\n<!-- $n -->\n"
    body = ("<!-- $e_begin -->e<!-- $e_end -->\n<!-- $g_begin -->a_end -->\n"
            "<!-- $g_begin -->b<!-- $g_end -->\n<!-- $n -->\n")
    cfg = ["p.html", "Case Library", "https://case.example", "+n n.txt", "+g", "+IndexKihagy foo"]
    expect = {"exit": 1, "stderr_last": "varnok: tul mely beagyazas: g"}
    return single_page(w, text, cfg, texts=[("n.txt", latin2(body))], expect=expect)


def shape_nested_filtered(root, count, seed):
    """`count` nested kept blocks of distinct names, each with option lines, under IndexKihagy."""
    w = Writer(root)
    rng = random.Random("nested-filtered/%d" % seed)
    width = len(str(count))
    names = ["n%0*d" % (width, i) for i in range(1, count + 1)]
    order = names[:]
    rng.shuffle(order)
    opens = "".join('<!-- $%s_begin --><select name="%s">\n<option value="a%d">A\n'
                    '  <option value="k%d">K\n' % (n, n, i % 3, i) for i, n in enumerate(order))
    closes = "".join("</select><!-- $%s_end -->\n" % n for n in reversed(order))
    text = HEAD + opens + "<p>$KONYVTARNEV</p>\n" + closes + FOOT
    cfg = CFG + ["+" + n for n in names] + ["+IndexKihagy a0 a2"]
    if count >= 10000:
        expect = {"exit": 1, "stderr_last": "varnok: tul mely beagyazas: " + max(names)}
    else:
        expect = {"exit": 0, "page_lacks": '"a0"'}
    return single_page(w, text, cfg, expect=expect)


def shape_site119(root, count, seed):
    """The 119-byte site whose dollar form doubles at every nested pass."""
    w = Writer(root)
    cfg = ["t", "+", "+", "+Z $Z<!-- $_me_begin -->$Z<!-- $_me_end -->"]
    text = "$Z<!-- $_me_end --><!-- $_me_begin --><!-- $__begin --><!-- $__end -->"
    w.write("p.cfg", "\n".join(cfg) + "\n")
    w.write("p.htp", latin2(text))
    w.write("p.csp", "/* KELL: alap */\nbody\n{\n  margin: 0;\n}\n")
    args = ["-cfg", "p.cfg", "-htp", "p.htp", "-csp", "p.csp", "-output", "www"]
    pages = [{"path": "www/t", "inputs": ["p.cfg", "p.htp"]}]
    return finish(w, args, pages, {"exit": 1, "stderr_last": "varnok: tul nagy lap: www/t"})


def shape_chains(root, count, seed, starts=200):
    """`count` dollar entries, each putting the next one's form in, and `starts` forms of the first.

    The names sort in chain order, so one pass follows every chain to its
    end: each of the starting forms and each name's own form in the
    template.
    """
    w = Writer(root)
    rng = random.Random("chains/%d" % seed)
    width = len(str(count + 1))
    name = lambda i: "a%0*d" % (width, i)
    cfg = CFG[:]
    for i in range(1, count + 1):
        cfg.append("+%s x $%s" % (name(i), name(i + 1)))
    # Every name stands in the template once, so that every entry is a
    # dollar form.
    body = "".join("<p>$%s</p>\n" % name(1) for _ in range(starts))
    body += "<p>" + " ".join("$" + name(i) for i in range(2, count + 1)) + "</p>\n"
    pad = 100_000 - len(body)
    text = HEAD + body + (filler(rng, "", pad) if pad > 0 else "") + FOOT
    return single_page(w, text, cfg, expect={"exit": 0, "page_lacks": "$" + name(count)})


def shape_names(root, count, seed, size=3_500_000):
    """`count` distinct names, configured and discovered, in a site of about `size` bytes."""
    w = Writer(root)
    rng = random.Random("names/%d" % seed)
    # Unpadded, so that many names are prefixes of others ($nev1 of $nev10).
    names = ["nev%d" % i for i in range(count)]
    cfg = CFG[:]
    lines = []
    for i, n in enumerate(names):
        kind = i % 4
        if kind == 0:
            cfg.append("+%s %s" % (n, sentence(rng, "", 3)))
            lines.append("<p>$%s</p>" % n)
        elif kind == 1:
            # A marker's text comes from its default text file, which need
            # not exist.
            cfg.append("+" + n)
            lines.append("<!-- $%s -->" % n)
        elif kind == 2:
            cfg.append("+" + n)
            lines.append("<!-- $%s_begin --><b>%s</b><!-- $%s_end -->" % (n, sentence(rng, "", 2), n))
        else:
            lines.append("<i>$%s</i>" % n)
    body = "\n".join(lines) + "\n"
    pad = size - len(body) - sum(len(c) + 1 for c in cfg)
    text = HEAD + body + (filler(rng, "", pad) if pad > 0 else "") + FOOT
    return single_page(w, text, cfg, expect={"exit": 0, "page_lacks": "$nev"})


def shape_doubling_nested(root, count, seed):
    """A dollar value that doubles its form and starts a nested pass with a removed block."""
    w = Writer(root)
    cfg = CFG + ["+d $d$d<!-- $z_begin --><!-- $z_end -->"]
    text = HEAD + "<p>$d</p>\n<!-- $z_begin --><!-- $z_end -->\n" + FOOT
    expect = {"exit": 1, "stderr_last": "varnok: tul nagy lap: www/p.html"}
    return single_page(w, text, cfg, expect=expect)


SHAPES = {"oneline": shape_oneline, "dollars": shape_dollars, "nested": shape_nested,
          "recreate": shape_recreate, "doubling": shape_doubling,
          "filtered-recreate": shape_filtered_recreate, "nested-filtered": shape_nested_filtered,
          "site119": shape_site119, "chains": shape_chains, "names": shape_names,
          "doubling-nested": shape_doubling_nested}


SHAPES["languages"] = shape_languages


def shape_option_values(root, count, seed):
    """`count` IndexKihagy values that no option line offers, over a 1.7 MB
    page with one kept block of 5,000 option lines: each is a finding of
    -warn and -check, which must not cost an expansion per value."""
    w = Writer(root)
    count = count or 2000
    options = "".join('<option value="o%d">%d\n' % (i, i) for i in range(5000))
    filler = "<p>szöveg a lapon, szöveg a lapon</p>\n" * 22000
    text = HEAD + filler + "<!-- $lista_begin -->\n" + options + "<!-- $lista_end -->\n" + filler + FOOT
    cfg = CFG + ["+lista", "+IndexKihagy " + " ".join("v%d" % i for i in range(count))]
    return single_page(w, text, cfg)


SHAPES["option-values"] = shape_option_values


def shape_unpaired(root, count, seed):
    """`count` begin markers without their end markers, a line each, in a
    1.2 MB template: each is a finding of -warn and -check with its line."""
    w = Writer(root)
    count = count or 40000
    text = HEAD + "".join("<p>x</p><!-- $a%d_begin -->\n" % i for i in range(count)) + FOOT
    return single_page(w, text, CFG)


SHAPES["unpaired"] = shape_unpaired


def shape_unclosed_comments(root, count, seed):
    """A 1.0 MB patch of `count` required blocks, each with "/* } */" before
    its closing brace, so that each ends inside its comment, and no existing
    stylesheet: every block is appended, and each is two findings of -warn
    and -check with their lines."""
    w = Writer(root)
    count = count or 25000
    patch = "".join("/* KELL: r */\n.s%05d\n{\n  a: 0; /* } */\n}\n" % i for i in range(count))
    return single_page(w, "<p>$KONYVTARNEV</p>\n", CFG, patch=patch)


SHAPES["unclosed-comments"] = shape_unclosed_comments


UNCLOSED_NESTED_BLOCK = "/* KELL: r */\n@media (min-width: %05dpx) {\n.s { a: 0 }\n"


def shape_unclosed_nested(root, count, seed):
    """A 1.0 MB patch of `count` required blocks, each an @media block with a
    rule of its own that the block never closes, so that each is nested and
    the count of its braces never comes back to 0 before the patch ends: each
    ends at its first "}", and all are appended to a stylesheet that is not
    there yet."""
    w = Writer(root)
    count = count or 19000
    patch = "".join(UNCLOSED_NESTED_BLOCK % i for i in range(count))
    return single_page(w, "<p>$KONYVTARNEV</p>\n", CFG, patch=patch)


SHAPES["unclosed-nested"] = shape_unclosed_nested


def shape_shadowed_selectors(root, count, seed):
    """`count` required blocks whose selectors the existing 0.8 MB stylesheet
    holds only inside longer selectors and inside comments, half of them in
    a rule first and half in a comment first: each block is taken as present
    where its selector first heads a rule, and each is a finding of -warn and
    -check."""
    w = Writer(root)
    count = count or 10000
    patch = "".join("/* KELL: r */\n.s%05d a\n{\n  a: 0;\n}\n" % i for i in range(count))
    css = []
    for i in range(count):
        comment = "/* .s%05d a: menülinkek */\n" % i
        rule = ".s%05d a.aktiv, .s%05d a:hover\n{\n  color: #663;\n}\n\n" % (i, i)
        css.append(rule + comment if i % 2 == 0 else comment + rule)
    return single_page(w, "<p>$KONYVTARNEV</p>\n", CFG, patch=patch, stylesheet="".join(css))


SHAPES["shadowed-selectors"] = shape_shadowed_selectors


def shape_block_feeding(root, count, seed, padding=0):
    """A dollar value that holds a kept block's markers and its own dollar
    form, over a template with the block and `count` of the form (10 by
    default), as five lines of configuration: every nested pass brings the
    block back at each form, so the page grows by `count` values a pass and
    its "$" with it, until it goes on as one string. There every turn counts
    the page's bytes into the work, and the work bound ends the page.
    `padding` puts that many bytes of words in front of the value.
    """
    w = Writer(root)
    count = count or 10
    value = ("szoveg " * (padding // 7)) + "$<!-- $eng_nyelv_begin -->$$_x<$ $<!-- $eng_nyelv_end -->"
    cfg = ["m", "_", "_", "+_x " + value, "+eng_nyelv"]
    text = "<!-- $eng_nyelv_begin --><!-- $eng_nyelv_end -->" + "$_x" * count
    w.write("p.cfg", "\n".join(cfg) + "\n")
    w.write("p.htp", latin2(text))
    w.write("p.csp", b"")
    args = ["-cfg", "p.cfg", "-htp", "p.htp", "-csp", "p.csp", "-output", "www"]
    pages = [{"path": "www/m", "inputs": ["p.cfg", "p.htp"]}]
    return finish(w, args, pages, {"exit": 1, "stderr_last": "varnok: tul nagy lap: www/m"})


SHAPES["block-feeding"] = shape_block_feeding


def shape_select_lists(root, count, seed, size=None, dollars=32):
    """A page of about `size` bytes (`count` MB when no size is given; 32 by
    default) made of search forms whose select lists hold an option line each,
    with a "$" in only `dollars` of the forms, however long the page is. Eight
    kept blocks hold half of the forms between them, and IndexKihagy lists
    three of the ten values, so the filter drops their lines in the blocks and
    leaves them elsewhere.

    Nearly every line is an option start and the stretches between "$" grow
    with the page: a search from each option start to the next "$" costs the
    square of the page.
    """
    w = Writer(root)
    rng = random.Random("select-lists/%d" % seed)
    size = size or (count or 32) * 1_000_000
    listed = rng.sample(OPTION_VALUES, 3)
    blocks = ["lista%d" % i for i in range(8)]
    every = size // (2 * len(blocks))  # bytes in each block, and between blocks
    spacing = max(1, size // dollars)
    state = {"written": 0, "next_dollar": spacing // 2}

    def forms(amount):
        out, total = [], 0
        while total < amount:
            action = "/cgi-bin/orbisk"
            if state["written"] >= state["next_dollar"]:
                action = "$KONYVTARURL" + action
                state["next_dollar"] += spacing
            lines = ['<form action="%s" method="get">' % action, '<select name="mezo">']
            for v in rng.sample(OPTION_VALUES, rng.randint(6, len(OPTION_VALUES))):
                lines.append('    <option value="%s">%s</option>' % (v, rng.choice(WORDS[""]).capitalize()))
            lines += ["</select>", '<input type="submit" value="%s">' % rng.choice(WORDS[""]), "</form>"]
            chunk = "\n".join(lines) + "\n"
            out.append(chunk)
            total += len(chunk)
            state["written"] += len(chunk)
        return "".join(out)

    body = []
    for name in blocks:
        body.append(forms(every))
        body.append("<!-- $%s_begin -->\n%s<!-- $%s_end -->\n" % (name, forms(every), name))
    text = HEAD + "".join(body) + FOOT
    cfg = CFG + ["+" + n for n in blocks] + ["+IndexKihagy " + " ".join(listed)]
    return single_page(w, text, cfg)


SHAPES["select-lists"] = shape_select_lists


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("out", help="directory to write the site into (replaced)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--variants", type=int, default=4)
    ap.add_argument("--languages", type=int, default=4, help="languages, the base one included")
    ap.add_argument("--template-size", type=int, default=50_000, help="bytes of each template")
    ap.add_argument("--entries", type=int, default=40,
                    help="dollar forms and markers per template, configured and discovered")
    ap.add_argument("--blocks", type=int, default=8, help="blocks per template, each of its own name")
    ap.add_argument("--kept-fraction", type=float, default=0.75, help="share of the blocks kept")
    ap.add_argument("--option-filter", choices=["auto", "all", "none"], default="auto",
                    help="which variants set IndexKihagy (auto: all but the first)")
    ap.add_argument("--shape", choices=sorted(SHAPES), help="a pathological or baseline site instead")
    ap.add_argument("--count", type=int, default=0, help="the size parameter of --shape")
    a = ap.parse_args()
    if a.shape:
        m = SHAPES[a.shape](a.out, a.count, a.seed)
    else:
        m = generate_site(a.out, SiteParams(a.variants, a.languages, a.template_size, a.entries,
                                            a.blocks, a.kept_fraction, a.option_filter, a.seed))
    print("%s: %d inputs, %d pages" % (a.out, len(m["inputs"]), len(m["pages"])))


if __name__ == "__main__":
    main()
