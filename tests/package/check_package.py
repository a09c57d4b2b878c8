#!/usr/bin/env python3
"""Builds varnok's package with CPack, installs it as a user would, and runs
the installed program on a copy of the installed example site.

Usage: check_package.py deb --build-dir DIR --version V
       check_package.py zip --build-dir DIR --version V --emulator CMD

deb: the .deb's control fields; installed with dpkg into a scratch root, the
program, its man page (found by man, rendered by groff without a warning) and
the docs and example site in share/doc/varnok.
zip: the Windows .zip's files, every text file with CR LF line ends; its
varnok.exe runs the example site under the emulator (Wine).

The package is built into a directory of its own, so the build tree keeps no
trace. Exits 77 (CTest: skipped) when a tool is missing, unless CI=true, where
a missing tool is a failure.
"""

import argparse
import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import zipfile

SKIPPED = 77

# What a run of the example site writes, relative to its output directory.
SITE_OUTPUTS = [
    "index.html", "eng/index.html", "ger/index.html", "orbisk.css",
    "m.html", "eng/m.html", "ger/m.html", "orbiskhand.css",
    "app.html", "eng/app.html", "app.css",
    "vak.html", "eng/vak.html", "ger/vak.html", "vak.css",
]
# Files that each package must hold.
DEB_FILES = [
    "/usr/bin/varnok", "/usr/share/man/man1/varnok.1", "/usr/share/doc/varnok/README.md",
    "/usr/share/doc/varnok/docs/user-guide.md", "/usr/share/doc/varnok/examples/site/fulek.cfg",
]
ZIP_FILES = [
    "varnok.exe", "README.md", "docs/user-guide.md", "examples/site/fulek.cfg", "examples/site/www/.keep",
]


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


def check_zip(options, work):
    package = build_package(options.build_dir, "ZIP", work)
    top = "varnok-%s-win64/" % options.version
    with zipfile.ZipFile(package) as archive:
        names = archive.namelist()
        for name in ZIP_FILES:
            if top + name not in names:
                raise Failure("the zip lacks %s%s (it holds %s)" % (top, name, names))
        for name in names:
            if name.endswith("/") or name.endswith(".exe") or name.endswith(".keep"):
                continue
            data = archive.read(name)
            if data.count(b"\n") != data.count(b"\r\n") or b"\n" not in data:
                raise Failure("%s does not have CR LF line ends" % name)
        archive.extractall(work)
    site = os.path.join(work, top, "examples", "site")
    # Wine hands a text stream's CR LF through; the explicit CR of the
    # program's own line end comes before it.
    exe = os.path.join(work, top, "varnok.exe")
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
