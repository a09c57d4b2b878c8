#!/usr/bin/env python3
"""Builds varnok's package with CPack, installs it as a user would, and runs
the installed program on a copy of the installed example site.

Usage: check_package.py deb --build-dir DIR --version V
       check_package.py zip --build-dir DIR --version V --emulator CMD

deb: the .deb's control fields; installed with dpkg into a scratch root, the
program, its man page (found by man, rendered by groff without a warning) and
the docs and example site in share/doc/varnok.
zip: the Windows .zip, unpacked into a scratch directory: exactly the files a
Windows user needs (varnok.exe, README.txt, the guide and the man page as
HTML, the example site's inputs); every text file with CR LF line ends and no
other CR or LF; every link of its HTML pages, and every file that README.txt
names, found in the zip; its varnok.exe runs the example site under the
emulator (Wine).

The package is built into a directory of its own, so the build tree keeps no
trace. Exits 77 (CTest: skipped) when a tool is missing, unless CI=true, where
a missing tool is a failure.
"""

import argparse
import glob
import html.parser
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import zipfile

SKIPPED = 77

# What a run of the example site writes, relative to its output directory.
SITE_OUTPUTS = [
    "index.html", "eng/index.html", "ger/index.html", "orbisk.css",
    "m.html", "eng/m.html", "ger/m.html", "orbiskhand.css",
    "app.html", "eng/app.html", "app.css",
    "vak.html", "eng/vak.html", "ger/vak.html", "vak.css",
]
# Files that the .deb must hold.
DEB_FILES = [
    "/usr/bin/varnok", "/usr/share/man/man1/varnok.1", "/usr/share/doc/varnok/README.md",
    "/usr/share/doc/varnok/docs/user-guide.md", "/usr/share/doc/varnok/examples/site/fulek.cfg",
]
HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples", "site")
# The zip holds these besides the example site's inputs.
ZIP_FILES = ["varnok.exe", "README.txt", "docs/user-guide.html", "docs/varnok.1.html"]
# Link schemes that lead out of the zip on purpose.
EXTERNAL_SCHEMES = {"http", "https", "mailto"}
# A path that README.txt names: "\"-separated, ending in one of the zip's own
# kinds of file. Absolute paths (C:\...) are the reader's own folders.
README_PATH = re.compile(r"(?<![\w.:\\-])((?:\.\.\\|[\w.-]+\\)+[\w.-]+\.(?:html|txt|exe))\b")
# The zip's name, and the version in the readme's title.
README_ZIP_NAME = re.compile(r"varnok-[\w.]+-win64")
README_VERSION = re.compile(r"\bvarnok (\d[\w.]*\w)")


class Failure(Exception):
    pass


def missing_tools(tools):
    return [tool for tool in tools if shutil.which(tool) is None]


def run(argv, **kwargs):
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, **kwargs)
    if result.returncode != 0:
        output = (result.stdout + result.stderr).decode("latin-1")
        raise Failure("%s exited with %d\n%s" % (shlex.join(argv), result.returncode, output))
    return result


def build_package(build_dir, generator, work):
    packages = os.path.join(work, "packages")
    run(["cpack", "-G", generator, "-B", packages], cwd=build_dir)
    found = glob.glob(os.path.join(packages, "*." + generator.lower()))
    if len(found) != 1:
        raise Failure("cpack made %s, not one .%s" % (found, generator.lower()))
    return found[0]


def check_site_run(command, site, separator, line_end):
    """Runs the program twice on the site: the first run writes every output
    and says " OK", the second leaves every one alone and says " maradt"."""
    for word in ("OK", "maradt"):
        result = subprocess.run(command, cwd=site, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        if result.returncode != 0:
            errors = result.stderr.decode("latin-1")
            raise Failure("the installed varnok exited with %d:\n%s" % (result.returncode, errors))
        reported = [
            line[len(b" + "):].decode("latin-1")
            for line in result.stdout.split(b"\n")
            if line.startswith(b" + ")
        ]
        expected = [
            "www" + separator + path.replace("/", separator) + " " + word + line_end for path in SITE_OUTPUTS
        ]
        if reported != expected:
            listing = ["\n  ".join(map(repr, lines)) for lines in (reported, expected)]
            raise Failure("the run reported\n  %s\nnot\n  %s" % tuple(listing))
    for path in SITE_OUTPUTS:
        if not os.path.isfile(os.path.join(site, "www", path)):
            raise Failure("the run did not write www/%s" % path)


def check_deb(options, work):
    package = build_package(options.build_dir, "DEB", work)
    fields = {}
    for name in ("Package", "Version", "Architecture", "Maintainer", "Description", "Depends"):
        fields[name] = run(["dpkg-deb", "--field", package, name]).stdout.decode().strip()
    architecture = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
    expected = {"Package": "varnok", "Version": options.version, "Architecture": architecture}
    for name, value in expected.items():
        if fields[name] != value:
            raise Failure("control field %s is %r, not %r" % (name, fields[name], value))
    for name in ("Maintainer", "Description"):
        if not fields[name]:
            raise Failure("control field %s is empty" % name)
    # Computed from the binary by dpkg-shlibdeps: the C and C++ runtimes.
    depends = [item.split()[0] for item in fields["Depends"].split(",")]
    for library in ("libc6", "libstdc++6"):
        if library not in depends:
            raise Failure("Depends lacks %s: %r" % (library, fields["Depends"]))

    # A scratch root with an empty package database of its own. The runtime
    # libraries are the host's, so their dependencies are not looked for there.
    root = os.path.join(work, "root")
    admin = os.path.join(root, "var", "lib", "dpkg")
    for directory in ("info", "updates"):
        os.makedirs(os.path.join(admin, directory))
    open(os.path.join(admin, "status"), "w").close()
    dpkg = ["dpkg", "--root=" + root, "--log=/dev/null"]
    run(dpkg + ["--force-depends", "--force-script-chrootless", "--force-not-root", "--install", package])
    listed = run(dpkg + ["--listfiles", "varnok"]).stdout.decode().split()
    for path in DEB_FILES:
        if path not in listed:
            raise Failure("the package does not install %s" % path)

    man_dir = os.path.join(root, "usr", "share", "man")
    page = run(["man", "-w", "varnok"], env=dict(os.environ, MANPATH=man_dir)).stdout.decode().strip()
    if os.path.realpath(page) != os.path.realpath(os.path.join(man_dir, "man1", "varnok.1")):
        raise Failure("man finds %r for varnok, not the installed page" % page)
    rendered = run(["groff", "-man", "-ww", "-Tutf8", page])
    if rendered.stderr:
        raise Failure("groff warns about the man page:\n%s" % rendered.stderr.decode())
    if b"varnok" not in rendered.stdout:
        raise Failure("the man page renders without the program's name")

    # share/doc is read-only for users: the example runs from a copy, and the
    # installed site is left as it was.
    installed_site = os.path.join(root, "usr", "share", "doc", "varnok", "examples", "site")
    before = sorted(os.listdir(installed_site)) + sorted(os.listdir(os.path.join(installed_site, "www")))
    site = os.path.join(work, "site")
    shutil.copytree(installed_site, site)
    check_site_run([os.path.join(root, "usr", "bin", "varnok")], site, "/", "\r")
    after = sorted(os.listdir(installed_site)) + sorted(os.listdir(os.path.join(installed_site, "www")))
    if before != after:
        raise Failure("running the copy changed the installed example site")
    version = run([os.path.join(root, "usr", "bin", "varnok"), "-version"]).stdout
    if version != ("varnok %s\r\n" % options.version).encode():
        raise Failure("the installed varnok says %r" % version)


def site_inputs():
    """The example site's input files, relative to the site: those in the
    repository, without what a run wrote into its output directory."""
    names = [name for name in os.listdir(SITE) if os.path.isfile(os.path.join(SITE, name))]
    return sorted(names) + ["www/.keep"]


def check_zip_listing(names, top):
    expected = sorted(ZIP_FILES + ["examples/site/" + name for name in site_inputs()])
    files = sorted(name[len(top):] for name in names if not name.endswith("/"))
    outside = [name for name in names if not name.startswith(top)]
    if outside:
        raise Failure("the zip holds %s outside %s" % (outside, top))
    if files != expected:
        extra = sorted(set(files) - set(expected))
        missing = sorted(set(expected) - set(files))
        raise Failure("the zip's files differ: extra %s, missing %s" % (extra, missing))


def check_line_ends(name, data):
    """CR LF after every line, no lone CR or LF, and a line end at the end."""
    if not data.endswith(b"\r\n"):
        raise Failure("%s does not end in CR LF" % name)
    crlf = data.count(b"\r\n")
    if data.count(b"\n") != crlf or data.count(b"\r") != crlf:
        raise Failure("%s has line ends other than CR LF" % name)


class LinkReader(html.parser.HTMLParser):
    """The links (href, src) of a page, and the ids and names it defines."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []
        self.anchors = set()

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if value is None:
                continue
            if name in ("href", "src"):
                self.links.append(value)
            elif name == "id" or (tag == "a" and name == "name"):
                self.anchors.add(value)

    handle_startendtag = handle_starttag


def check_links(root, files, extra_files):
    """Every relative link of every HTML page leads to a file or directory of
    the zip, and its fragment to an id of the page it names; every file that
    README.txt names is in the zip (or, under www\, among what a run of the
    example site writes, given in `extra_files`)."""
    directories = {""}
    for name in files:
        parts = name.split("/")
        for end in range(1, len(parts)):
            directories.add("/".join(parts[:end]))
    pages = {}
    for name in files:
        if name.endswith(".html"):
            reader = LinkReader()
            with open(os.path.join(root, name), encoding="utf-8") as f:
                reader.feed(f.read())
            reader.close()
            pages[name] = reader
    problems = []
    for name, reader in sorted(pages.items()):
        for link in reader.links:
            parts = urllib.parse.urlsplit(link)
            if parts.scheme or parts.netloc:
                if parts.scheme not in EXTERNAL_SCHEMES:
                    problems.append("%s links to %s" % (name, link))
                continue
            if parts.path.startswith("/"):
                problems.append("%s links to the absolute path %s" % (name, link))
                continue
            target = name
            if parts.path:
                target = os.path.normpath(os.path.join(os.path.dirname(name), urllib.parse.unquote(parts.path)))
                target = target.replace(os.sep, "/")
                if target == ".":
                    target = ""
                if target not in files and target not in directories:
                    problems.append("%s links to %s, which is not in the zip" % (name, link))
                    continue
            if parts.fragment:
                if target not in pages:
                    problems.append("%s links to %s, a fragment of a file that is no page" % (name, link))
                elif urllib.parse.unquote(parts.fragment) not in pages[target].anchors:
                    problems.append("%s links to %s, and %s has no such id" % (name, link, target))
    with open(os.path.join(root, "README.txt"), encoding="latin-1") as f:
        readme = f.read()
    named = README_PATH.findall(readme)
    if not named:
        problems.append("README.txt names no file of the zip")
    for path in named:
        relative = path.replace("\\", "/")
        # A path from ..\ is given from examples\site, where the console is.
        if relative.startswith("../"):
            relative = os.path.normpath(os.path.join("examples/site", relative)).replace(os.sep, "/")
        in_site = "examples/site/" + relative
        if relative not in files and in_site not in files and in_site not in extra_files:
            problems.append("README.txt names %s, which is not in the zip" % path)
    return problems


def check_zip(options, work):
    package = build_package(options.build_dir, "ZIP", work)
    top = "varnok-%s-win64/" % options.version
    if os.path.basename(package) != top[:-1] + ".zip":
        raise Failure("cpack made %s, not %s.zip" % (os.path.basename(package), top[:-1]))
    unpacked = os.path.join(work, "unpacked")
    with zipfile.ZipFile(package) as archive:
        names = archive.namelist()
        check_zip_listing(names, top)
        for name in names:
            if name.endswith("/") or name.endswith(".exe") or name.endswith(".keep"):
                continue
            check_line_ends(name, archive.read(name))
        archive.extractall(unpacked)
    root = os.path.join(unpacked, top)
    files = {name[len(top):] for name in names if not name.endswith("/")}
    outputs = {"examples/site/www/" + path for path in SITE_OUTPUTS}
    problems = check_links(root, files, outputs)
    with open(os.path.join(root, "README.txt"), encoding="latin-1") as f:
        readme = f.read()
    for mentioned in sorted(set(README_ZIP_NAME.findall(readme))):
        if mentioned != top[:-1]:
            problems.append("README.txt names %s, but the zip is %s" % (mentioned, top[:-1]))
    versions = set(README_VERSION.findall(readme))
    if versions != {options.version}:
        problems.append("README.txt gives the version as %s, not %s" % (sorted(versions), options.version))
    if problems:
        raise Failure("\n  ".join(["the zip's links:"] + problems))
    site = os.path.join(root, "examples", "site")
    # Wine hands a text stream's CR LF through; the explicit CR of the
    # program's own line end comes before it.
    exe = os.path.join(root, "varnok.exe")
    check_site_run(shlex.split(options.emulator) + [exe], site, "\\", "\r\r")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["deb", "zip"])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--emulator", default="wine")
    options = parser.parse_args()

    if options.kind == "deb":
        tools = ["cpack", "dpkg", "dpkg-deb", "dpkg-shlibdeps", "file", "man", "groff"]
        packages = "dpkg-dev file man-db groff-base"
    else:
        tools = ["cpack", shlex.split(options.emulator)[-1]]
        packages = "wine wine64"
    missing = missing_tools(tools)
    if missing:
        message = "%s not installed (apt-get install %s)" % (", ".join(missing), packages)
        if os.environ.get("CI") == "true":
            print("FAILED: " + message)
            return 1
        print("skipped: " + message)
        return SKIPPED

    work = tempfile.mkdtemp(prefix="varnok-package-")
    try:
        (check_deb if options.kind == "deb" else check_zip)(options, work)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok     the %s installs a working varnok" % options.kind)
    return 0


if __name__ == "__main__":
    sys.exit(main())
