#!/usr/bin/env python3
"""Reads what varnok makes of the example site and of a site of every text
and stylesheet shape (shapes_site.py) with programs written elsewhere:
headless Chromium, html5lib and tinycss2.

Usage: check_readers.py --command VARNOK --check text|html|css [--keep]

Each site's inputs go to a fresh directory, and varnok runs there (with the
site's variants named on its command line). Then, by --check:

text   Every text that the sources put into the pages reads in Chromium as
       the sources mean it, character for character. The site is built a
       second time with every text replaced by a token: each text run of a
       text file (between its tags), and each configuration value that
       reaches the page (the library's name and address, the value of a
       dollar form), so that the two runs make pages of the same elements.
       Where a token shows in the second run's DOM, the first run's DOM must
       show the text it replaced, as the source means it: its bytes decoded
       as UTF-8 where they decode strictly and varnok took the source as
       UTF-8 (a text file: its notice; a configuration line: at least three
       characters that varnok's detection counts; a text file's leading
       byte order mark is then no text of it), else as ISO 8859-2, its
       character references resolved (html.unescape) and its runs of white
       space collapsed. Each element whose own text or attribute holds a
       token is compared whole.
html   Every page parses in html5lib with no error code that its template
       does not have (positions ignored).
css    Every stylesheet parses in tinycss2 with no error that its inputs (the
       stylesheet that stood there before the run, and the patch) did not
       have. Every rule that the run appended stands where the patch has it
       (at the top, or in the same at-rule), or where its stylesheet shape
       says it lands (shapes_site.py: `lands`), and every selector of an
       appended top-level rule gets its declarations in Chromium: in a page
       built to match the selector, each property the declarations set has
       the same computed value as when the declarations are set on the
       element itself, important, where they win over every rule.

Exits 77 (CTest: skipped) when a tool that the check needs is missing,
unless CI=true, where a missing tool is a failure.
"""

import argparse
import codecs
import collections
import concurrent.futures
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import check_pages
import shapes_site

SKIPPED = 77
TOKEN = re.compile(r"s://zqx\d{4}q|zqx\d{4}q")
WHITE_SPACE = b" \t\r\n\f"
# A tag or a comment in a text file or a value; what lies between is text.
MARKUP = re.compile(rb"<!--.*?-->|<[A-Za-z/!?][^>]*>", re.S)
TEXT_RUN = re.compile(rb"([ \t\r\n\f]*)(.*?)([ \t\r\n\f]*)\Z", re.S)
EXAMPLE_VARIANTS = [
    shapes_site.Variant("fulek.cfg", "fulek.htp", "orbisk.csp"),
    shapes_site.Variant("m.cfg", "m.htp", "orbiskhand.csp"),
    shapes_site.Variant("app.cfg", "app.htp", "app.csp"),
    shapes_site.Variant("vak.cfg", "vak.htp", "vak.csp"),
]
INPUT_EXTENSIONS = (".cfg", ".htp", ".csp")
BROWSER_WORKERS = 2

# The characters that varnok's UTF-8 detection counts; a text that holds at
# least three of them is taken as UTF-8.
RECOGNISED = [
    (0x00A0, 0x00A3), (0x00A5, 0x00A7), (0x00AB, 0x00AB), (0x00B0, 0x00B1), (0x00BB, 0x00BB),
    (0x00BF, 0x00DD), (0x00DF, 0x00FD), (0x00FF, 0x0101), (0x0104, 0x0107), (0x010C, 0x0113),
    (0x0118, 0x011B), (0x012A, 0x012B), (0x0139, 0x013A), (0x013D, 0x013E), (0x0141, 0x0144),
    (0x0147, 0x0148), (0x014C, 0x014D), (0x0150, 0x0155), (0x0158, 0x0165), (0x0168, 0x016B),
    (0x016E, 0x0171), (0x0178, 0x017E), (0x01CD, 0x01CE), (0x0391, 0x03A1), (0x03A3, 0x03A9),
    (0x03B1, 0x03C1), (0x03C3, 0x03C9), (0x0401, 0x0401), (0x0410, 0x044F), (0x0451, 0x0451),
    (0x2013, 0x2014), (0x201D, 0x201E), (0x20AC, 0x20AC),
]


def strict_utf8(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def detected_as_utf8(data):
    """Whether varnok's detection takes `data`, which decodes strictly as
    UTF-8, for UTF-8."""
    text = strict_utf8(data)
    if text is None:
        return False
    counted = sum(1 for c in text if any(low <= ord(c) <= high for low, high in RECOGNISED))
    return counted >= 3


def shown(text):
    return check_pages.shown(text)


# --- The sites and their runs ---


class Run:
    """One run of varnok over a site: its pages and stylesheets, each with
    the inputs it was made from."""

    def __init__(self, directory):
        self.directory = directory
        self.pages = []  # (page path relative to the site, template path)
        self.stylesheets = []  # (stylesheet path, patch path)
        self.utf8_files = set()  # text files that varnok took as UTF-8
        self.old_stylesheets = {}  # stylesheet path -> bytes before the run, or None

    def path(self, relative):
        return os.path.join(self.directory, relative)


def language_template(template, code):
    stem, extension = os.path.splitext(template)
    return template if code is None else "%s.%s%s" % (stem, code, extension)


def run_varnok(command, directory, variants):
    """Runs varnok over the site in `directory`, with its `variants` named on
    the command line."""
    run = Run(directory)
    for variant in variants:
        stylesheet = os.path.join("www", os.path.splitext(os.path.basename(variant.csp))[0] + ".css")
        old = run.path(stylesheet)
        run.old_stylesheets[stylesheet] = open(old, "rb").read() if os.path.exists(old) else None
    arguments = [
        "-cfg", ";".join(v.cfg for v in variants),
        "-htp", ";".join(v.htp for v in variants),
        "-csp", ";".join(v.csp for v in variants),
    ]  # fmt: skip
    result = subprocess.run(
        [os.path.abspath(command)] + arguments,
        cwd=directory,
        stdin=subprocess.DEVNULL,
        capture_output=True,
    )
    if result.returncode != 0:
        raise RuntimeError(
            "varnok exited with %d in %s:\n%s"
            % (result.returncode, directory, result.stderr.decode("latin-1"))
        )
    # The progress lines say which variant wrote which file.
    variant = None
    configurations = iter(variants)
    for line in result.stdout.decode("latin-1").replace("\r", "").split("\n"):
        if line.startswith("Feldolgozas: "):
            variant = next(configurations)
            continue
        notice = re.match(r"varnok: notice: file (.*) has utf8 encoding$", line)
        if notice:
            run.utf8_files.add(os.path.normpath(notice.group(1)))
            continue
        written = re.match(r" \+ (.*) (OK|maradt)$", line)
        if not written:
            continue
        path = os.path.normpath(written.group(1))
        if path.endswith(".css"):
            run.stylesheets.append((path, variant.csp))
        else:
            below = os.path.relpath(path, "www").split(os.sep)
            code = below[0] if len(below) > 1 else None
            run.pages.append((path, language_template(variant.htp, code)))
    return run


def example_site(target):
    check_pages.copy_site_inputs(target)
    return EXAMPLE_VARIANTS


def shapes(target):
    os.makedirs(target)
    return shapes_site.write_site(target)


SITES = [("example site", example_site), ("shapes site", shapes)]


def load_all(browser, paths):
    with concurrent.futures.ThreadPoolExecutor(max_workers=BROWSER_WORKERS) as pool:
        return list(pool.map(lambda path: check_pages.load(browser, path), paths))


# --- text: the texts as Chromium shows them ---


class Tokens:
    """The texts replaced by tokens, each with what it means."""

    def __init__(self):
        self.meaning = {}  # token (or "s://" + token) -> text
        self.sources = {}  # token -> where its text came from

    def new(self, meaning, source, prefix=""):
        token = "zqx%04dq" % (len(self.meaning) + 1)
        self.meaning[prefix + token] = meaning
        self.sources[prefix + token] = source
        return token.encode()

    def sources_of(self, text):
        return {self.sources[t] for t in TOKEN.findall(text) if t in self.sources}

    def resolve(self, text):
        """`text` with every token replaced by what it means."""

        def meaning(match):
            found = match.group(0)
            if found in self.meaning:
                return self.meaning[found]
            # A token of another text that happens to follow "s://".
            return found[:4] + self.meaning[found[4:]]

        return TOKEN.sub(meaning, text)


def mean(data, codec):
    return html.unescape(data.decode(codec))


def replace_texts(data, codec, tokens, source):
    """`data` with every text run (what stands between tags, without its
    white space at either end) replaced by a token."""
    out = []
    at = 0

    def text_run(run):
        lead, core, trail = TEXT_RUN.match(run).groups()
        if not core:
            return run
        return lead + tokens.new(mean(core, codec), source) + trail

    for match in MARKUP.finditer(data):
        out.append(text_run(data[at : match.start()]))
        out.append(match.group(0))
        at = match.end()
    out.append(text_run(data[at:]))
    return b"".join(out)


def form_of(template, name):
    """The form of `name` in `template`, as varnok classifies it."""
    if b"<!-- $" + name + b"_begin -->" in template and b"<!-- $" + name + b"_end -->" in template:
        return "block"
    if b"<!-- $" + name + b" -->" in template:
        return "marker"
    return "dollar" if b"$" + name in template else None


def replace_configuration(data, directory, template, tokens, source):
    """The configuration `data` with the library's name, its address and every
    dollar form's value replaced by tokens. `template` is the base
    template's path; a language's template is found beside it."""
    out = []
    code = None
    position = 0
    for number, line in enumerate(data.splitlines(keepends=True), 1):
        body = line.rstrip(b"\r\n")
        ending = line[len(body) :]
        collapsed = re.sub(rb"[ \t]+", b" ", body.strip(WHITE_SPACE))
        words = collapsed.split(b" ", 1)
        if not collapsed or collapsed.startswith(b"#"):
            out.append(line)
            continue
        if words[0].lower() == b"language" and len(words) == 2:
            code, position = words[1].lower().decode("latin-1"), 0
            out.append(line)
            continue
        position += 1
        codec = "utf-8" if detected_as_utf8(collapsed) else "iso8859_2"
        where = "%s(%d)" % (source, number)
        if position == 2:
            body = tokens.new(mean(collapsed, codec), where)
        elif position == 3:
            if b"://" in collapsed:
                body = b"s://" + tokens.new(mean(collapsed, codec), where, prefix="s://")
            else:
                body = tokens.new(mean(collapsed, codec), where)
        elif position > 3 and collapsed.startswith(b"+") and len(words) == 2:
            name = words[0][1:]
            with open(os.path.join(directory, language_template(template, code)), "rb") as f:
                if form_of(f.read(), name) == "dollar":
                    body = words[0] + b" " + replace_texts(words[1], codec, tokens, where)
        out.append(body + ending)
    return b"".join(out)


def text_files(directory):
    for folder, subfolders, names in os.walk(directory):
        if ".keep" in names or os.path.relpath(folder, directory).split(os.sep)[0] == "www":
            subfolders[:] = []
            continue
        for name in names:
            if not name.endswith(INPUT_EXTENSIONS):
                yield os.path.relpath(os.path.join(folder, name), directory)


def tokenise_site(real, replaced, variants, utf8_files):
    """Copies the site's inputs from `real` into `replaced` with their texts
    replaced by tokens; returns the tokens, and the text files whose UTF-8
    count disagrees with varnok. `utf8_files` are the text files that varnok
    took as UTF-8."""
    shutil.copytree(real, replaced)
    tokens = Tokens()
    doubts = {}  # source -> why the count of its characters disagrees with varnok
    for path in text_files(real):
        with open(os.path.join(real, path), "rb") as f:
            data = f.read()
        # A text file whose bytes decode strictly as UTF-8 is UTF-8 when
        # varnok took it so. The count that decides for a configuration line
        # must agree; a file without the notice may also be one that no page
        # reads, so that only counts when its texts show.
        strict = strict_utf8(data) is not None
        taken = os.path.normpath(path) in utf8_files
        if strict and taken != detected_as_utf8(data):
            doubts[path] = "varnok %s it as UTF-8, against the count of its characters" % (
                "took" if taken else "did not take"
            )
        codec = "utf-8" if strict and taken else "iso8859_2"
        if codec == "utf-8" and data.startswith(codecs.BOM_UTF8):
            # The mark of a file taken as UTF-8 is no text of it.
            data = data[len(codecs.BOM_UTF8) :]
        with open(os.path.join(replaced, path), "wb") as f:
            f.write(replace_texts(data, codec, tokens, path))
    for variant in variants:
        with open(os.path.join(real, variant.cfg), "rb") as f:
            data = f.read()
        with open(os.path.join(replaced, variant.cfg), "wb") as f:
            f.write(replace_configuration(data, real, variant.htp, tokens, variant.cfg))
    return tokens, doubts


def element_name(element):
    name = element.tag
    if element.attrs.get("id"):
        name += "#" + element.attrs["id"]
    for c in (element.attrs.get("class") or "").split():
        name += "." + c
    return name


def element_path(element):
    names = []
    for node in check_pages.ancestors(element):
        if node.tag in ("#document", "html"):
            break
        names.append(element_name(node))
    return "/".join(reversed(names))


def own_text(element):
    return "".join(child for child in element.children if isinstance(child, str))


def compare_page(dom, replaced_dom, tokens):
    """The problems of one page, the number of texts and characters compared,
    and the sources of the texts shown."""
    real, replaced = check_pages.DomReader(), check_pages.DomReader()
    real.feed(dom)
    real.close()
    replaced.feed(replaced_dom)
    replaced.close()
    if [e.tag for e in real.elements] != [e.tag for e in replaced.elements]:
        for k, (a, b) in enumerate(zip(real.elements, replaced.elements)):
            if a.tag != b.tag:
                break
        else:
            k = min(len(real.elements), len(replaced.elements))
        problem = "the page's elements differ from those of the run with tokens, from element %d on" % k
        return [problem], 0, 0, set()
    problems, texts, characters = [], 0, 0
    shown_sources = set()
    for model in replaced.elements:
        shown_sources |= tokens.sources_of(own_text(model))
    for element, model in zip(real.elements, replaced.elements):
        if any(a.tag in check_pages.HIDDEN for a in check_pages.ancestors(model)):
            continue
        if TOKEN.search(own_text(model)):
            texts += 1
            want = shown(tokens.resolve(model.text()))
            got = shown(element.text())
            characters += len(want)
            if want != got:
                sources = ", ".join(sorted(tokens.sources_of(model.text())))
                problems.append(
                    "%s (from %s)\n      the sources mean: %s\n      Chromium shows:   %s"
                    % (element_path(element), sources, ascii(want), ascii(got))
                )
        for name, value in model.attrs.items():
            if value and TOKEN.search(value):
                texts += 1
                want = tokens.resolve(value)
                got = element.attrs.get(name)
                characters += len(want)
                if want != got:
                    problems.append(
                        "%s, attribute %s\n      the sources mean: %s\n      Chromium shows:   %s"
                        % (element_path(element), name, ascii(want), ascii(got))
                    )
    return problems, texts, characters, shown_sources


def check_text(command, work, browser):
    failures = 0
    for label, make in SITES:
        site = os.path.join(work, label.replace(" ", "-"))
        real_dir = os.path.join(site, "real")
        variants = make(real_dir)
        pristine = os.path.join(site, "inputs")
        shutil.copytree(real_dir, pristine)
        run = run_varnok(command, real_dir, variants)
        tokens, doubts = tokenise_site(pristine, os.path.join(site, "tokens"), variants, run.utf8_files)
        replaced = run_varnok(command, os.path.join(site, "tokens"), variants)
        if [p for p, _ in run.pages] != [p for p, _ in replaced.pages]:
            print("FAILED %s: the run with tokens made other pages" % label)
            failures += 1
            continue
        pages = [p for p, _ in run.pages]
        doms = load_all(browser, [run.path(p) for p in pages] + [replaced.path(p) for p in pages])
        all_texts = all_characters = 0
        for k, page in enumerate(pages):
            problems, texts, characters, sources = compare_page(doms[k], doms[len(pages) + k], tokens)
            problems += ["%s: %s" % (source, doubts[source]) for source in sorted(sources & set(doubts))]
            all_texts += texts
            all_characters += characters
            if problems:
                failures += 1
                print("FAILED %s %s" % (label, page))
                for problem in problems:
                    print("    " + problem)
            else:
                print("ok     %s %s: %d texts" % (label, page, texts))
        print(
            "%s: %d pages, %d texts (%d characters) compared"
            % (label, len(pages), all_texts, all_characters)
        )
    return failures


# --- html: html5lib's errors ---


def html5lib_errors(data):
    import html5lib

    parser = html5lib.HTMLParser(strict=False)
    parser.parse(data)
    return parser.errors  # (position, code, data)


def check_html(command, work):
    failures = 0
    for label, make in SITES:
        directory = os.path.join(work, label.replace(" ", "-"))
        run = run_varnok(command, directory, make(directory))
        for page, template in run.pages:
            with open(run.path(page), "rb") as f:
                page_errors = html5lib_errors(f.read())
            with open(run.path(template), "rb") as f:
                template_codes = {code for _, code, _ in html5lib_errors(f.read())}
            new = [error for error in page_errors if error[1] not in template_codes]
            if new:
                failures += 1
                print("FAILED %s %s (template %s)" % (label, page, template))
                for (line, column), code, data in new:
                    print("    line %d, column %d: %s %s" % (line, column, code, data or ""))
            else:
                print(
                    "ok     %s %s: %d errors, each of a code its template has"
                    % (label, page, len(page_errors))
                )
    return failures


# --- css: tinycss2's errors and the appended rules in Chromium ---

NESTING_AT_RULES = {"media", "supports", "document", "-moz-document", "layer", "container"}


def css_parse(data):
    import tinycss2
    import webencodings

    # A stylesheet without @charset is read in the charset of the page that
    # links it.
    rules, _ = tinycss2.parse_stylesheet_bytes(
        data, environment_encoding=webencodings.lookup("iso-8859-2"), skip_comments=True, skip_whitespace=True
    )
    return rules


def css_text(tokens):
    import tinycss2

    return re.sub(r"\s+", " ", tinycss2.serialize(tokens)).strip()


def declaration_errors(content):
    import tinycss2

    declarations = tinycss2.parse_declaration_list(content, skip_comments=True, skip_whitespace=True)
    return [(d.kind, d.message) for d in declarations if d.type == "error"]


def css_walk(nodes, context=()):
    """Every error, as (kind, message), and every qualified rule, as (its
    at-rules, selector text, declarations text, node)."""
    import tinycss2

    errors, rules = [], []
    for node in nodes:
        if node.type == "error":
            errors.append((node.kind, node.message))
        elif node.type == "qualified-rule":
            rules.append((context, css_text(node.prelude), css_text(node.content), node))
            errors += declaration_errors(node.content)
        elif node.type == "at-rule" and node.content is not None:
            if node.lower_at_keyword in NESTING_AT_RULES:
                inner = tinycss2.parse_rule_list(node.content, skip_comments=True, skip_whitespace=True)
                at_rule = "@%s %s" % (node.at_keyword, css_text(node.prelude))
                more_errors, more_rules = css_walk(inner, context + (at_rule,))
                errors += more_errors
                rules += more_rules
            else:
                errors += declaration_errors(node.content)
    return errors, rules


def selectors_of(prelude):
    """The selectors of a rule's selector list."""
    parts, current = [], []
    for token in prelude:
        if token.type == "literal" and token.value == ",":
            parts.append(current)
            current = []
        else:
            current.append(token)
    parts.append(current)
    return [css_text(part) for part in parts if css_text(part)]


COMPOUND = re.compile(r"([A-Za-z][A-Za-z0-9-]*|\*)?((?:[#.][A-Za-z0-9_-]+|\[[^\]]+\])*)\Z")
SIMPLE = re.compile(r"([#.])([A-Za-z0-9_-]+)|\[([^\]=\s]+)(?:=\"?([^\]\"]*)\"?)?\]")


def selector_chain(selector):
    """The elements, outermost first, of a page that `selector` matches at its
    last one, or None when it has parts that no built page can match
    (pseudo-classes, sibling combinators)."""
    chain = []
    for step in re.split(r"\s*>\s*|\s+", selector.strip()):
        match = COMPOUND.match(step)
        if not match:
            return None
        tag = match.group(1) if match.group(1) not in (None, "*") else "div"
        element = {"tag": tag.lower(), "id": None, "classes": [], "attrs": {}}
        for simple in SIMPLE.finditer(match.group(2)):
            if simple.group(1) == "#":
                element["id"] = simple.group(2)
            elif simple.group(1) == ".":
                element["classes"].append(simple.group(2))
            else:
                element["attrs"][simple.group(3)] = simple.group(4) or ""
        chain.append(element)
    return chain


PROBE_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8">
<link rel="stylesheet" href="%(stylesheet)s">
</head><body><script>
(function () {
  var probe = %(probe)s;
  var node = null;
  probe.chain.forEach(function (step) {
    var parent = node || document.body;
    if (step.tag === "html") node = document.documentElement;
    else if (step.tag === "body") node = document.body;
    else { node = document.createElement(step.tag); parent.appendChild(node); }
    if (step.id) node.id = step.id;
    step.classes.forEach(function (c) { node.classList.add(c); });
    Object.keys(step.attrs).forEach(function (a) { node.setAttribute(a, step.attrs[a]); });
  });
  // The properties that the declarations set, shorthands as their longhands.
  var parsed = document.createElement("div").style;
  parsed.cssText = probe.declarations;
  var names = [];
  for (var i = 0; i < parsed.length; i++) names.push(parsed[i]);
  var style = getComputedStyle(node);
  var before = names.map(function (name) { return style.getPropertyValue(name); });
  // Set on the element itself and important, they win over every rule.
  names.forEach(function (name) {
    node.style.setProperty(name, parsed.getPropertyValue(name), "important");
  });
  var after = getComputedStyle(node);
  var result = {matches: node.matches(probe.selector), properties: names.map(function (name, k) {
    return [name, before[k], after.getPropertyValue(name)];
  })};
  document.documentElement.setAttribute("data-result", JSON.stringify(result));
})();
</script></body></html>
"""


def probe_result(dom):
    reader = check_pages.DomReader()
    reader.feed(dom)
    reader.close()
    for element in reader.elements:
        if element.tag == "html" and "data-result" in element.attrs:
            return json.loads(element.attrs["data-result"])
    raise RuntimeError("the probe page left no result")


def check_css(command, work, browser):
    import tinycss2

    failures = 0
    probes = []  # (label, stylesheet, selector, probe page)
    for label, make in SITES:
        directory = os.path.join(work, label.replace(" ", "-"))
        run = run_varnok(command, directory, make(directory))
        for stylesheet, patch in run.stylesheets:
            with open(run.path(stylesheet), "rb") as f:
                errors, rules = css_walk(css_parse(f.read()))
            old = run.old_stylesheets.get(stylesheet) or b""
            old_errors, old_rules = css_walk(css_parse(old))
            with open(run.path(patch), "rb") as f:
                patch_errors, patch_rules = css_walk(css_parse(f.read()))
            problems = []
            for error in errors:
                if error not in old_errors and error not in patch_errors:
                    problems.append("tinycss2: %s: %s" % error)
            remaining = collections.Counter((c, s, d) for c, s, d, _ in old_rules)
            lands = shapes_site.landing_places(patch)
            appended = []
            for context, selector, declarations, node in rules:
                if remaining[(context, selector, declarations)] > 0:
                    remaining[(context, selector, declarations)] -= 1
                    continue
                places = {c for c, s, d, _ in patch_rules if (s, d) == (selector, declarations)}
                if places and selector in lands:
                    places = {lands[selector]}
                if not places:
                    problems.append(
                        "%s { %s } is in neither the old stylesheet nor the patch" % (selector, declarations)
                    )
                elif context not in places:
                    problems.append(
                        "%s lands in %s; the patch has it %s"
                        % (
                            selector,
                            " ".join(context) or "the top",
                            " or ".join(" ".join(p) or "at the top" for p in sorted(places)),
                        )
                    )
                elif not context:
                    appended.append(node)
            if problems:
                failures += 1
                print("FAILED %s %s" % (label, stylesheet))
                for problem in problems:
                    print("    " + problem)
            else:
                print(
                    "ok     %s %s: no new error, %d rules appended in place"
                    % (label, stylesheet, len(appended))
                )
            for node in appended:
                for selector in selectors_of(node.prelude):
                    chain = selector_chain(selector)
                    if chain is None:
                        print(
                            "note   %s %s: %s cannot be built into a page; not checked in Chromium"
                            % (label, stylesheet, selector)
                        )
                        continue
                    page = os.path.join(work, "probe%03d.html" % len(probes))
                    declarations = tinycss2.serialize(node.content)
                    probe = {"selector": selector, "chain": chain, "declarations": declarations}
                    with open(page, "w", encoding="utf-8") as f:
                        f.write(
                            PROBE_PAGE
                            % {
                                "stylesheet": "file://" + os.path.abspath(run.path(stylesheet)),
                                "probe": json.dumps(probe).replace("</", "<\\/"),
                            }
                        )
                    probes.append((label, stylesheet, selector, page))
    doms = load_all(browser, [page for _, _, _, page in probes])
    for (label, stylesheet, selector, _), dom in zip(probes, doms):
        result = probe_result(dom)
        problems = []
        if not result["matches"]:
            problems.append("the page built for it does not match it")
        if not result["properties"]:
            problems.append("its declarations set no property Chromium knows")
        for name, shown_value, declared in result["properties"]:
            if shown_value != declared:
                problems.append("%s is %s, the rule gives %s" % (name, shown_value, declared))
        if problems:
            failures += 1
            print("FAILED %s %s: %s" % (label, stylesheet, selector))
            for problem in problems:
                print("    " + problem)
        else:
            count = len(result["properties"])
            print("ok     %s %s: %s applies (%d properties)" % (label, stylesheet, selector, count))
    return failures


# --- the tools ---


def missing(check):
    """What the check needs and does not find: a message, or None."""
    needs = {"text": ["chromium"], "html": ["html5lib"], "css": ["tinycss2", "chromium"]}[check]
    lacking = []
    for tool in needs:
        if tool == "chromium":
            if shutil.which("chromium") is None:
                lacking.append("chromium is not installed (apt-get install chromium)")
        else:
            try:
                __import__(tool)
            except ImportError:
                lacking.append(
                    "%s is not installed for %s (apt-get install python3-%s)" % (tool, sys.executable, tool)
                )
    return "; ".join(lacking) or None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--command", required=True, help="the varnok binary")
    parser.add_argument("--check", required=True, choices=["text", "html", "css"])
    parser.add_argument("--keep", action="store_true", help="keep the scratch directory and name it")
    options = parser.parse_args()

    lacking = missing(options.check)
    if lacking:
        if os.environ.get("CI") == "true":
            print("FAILED: " + lacking)
            return 1
        print("skipped: " + lacking)
        return SKIPPED

    browser = shutil.which("chromium")
    work = tempfile.mkdtemp(prefix="varnok-readers-")
    try:
        if options.check == "text":
            failures = check_text(options.command, work, browser)
        elif options.check == "html":
            failures = check_html(options.command, work)
        else:
            failures = check_css(options.command, work, browser)
        print("%d failed" % failures)
        return 1 if failures else 0
    finally:
        if options.keep:
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
