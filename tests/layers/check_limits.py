#!/usr/bin/env python3
"""Fails where the sources of src/ pass the limits the code is held to.

Usage: check_limits.py function-size --src SRC_DIR --build-dir BUILD_DIR
       check_limits.py file-size --src SRC_DIR
       check_limits.py message-prefix --src SRC_DIR
       check_limits.py logic-error --src SRC_DIR
       check_limits.py --self-test

function-size: no function longer than 120 lines, as clang-tidy's
  readability-function-size counts them (the lines after the one that opens
  the function, to its closing brace), in the .cpp files of src/ that the
  build compiles, tests and the literal reference files (*_reference.*) left
  out; functions of the headers of src/ that those files include are counted
  too. clang-tidy reads the build's compile_commands.json and runs on several
  files at a time. Where the compiler is a cross compiler (mingw), its C++
  library is found by asking it, as clang cannot find it alone. Exits 77
  (CTest: skipped) when clang-tidy is missing, unless CI=true, where that
  fails.
file-size: no file of src/ longer than 600 lines by `wc -l`, tests and the
  literal reference files left out.
message-prefix: the program's prefix "varnok: " stands in the string
  literals of exactly one file of src/ that is no test (its messages' one
  home); comments may mention it.
logic-error: no `throw std::logic_error` in src/ outside program_error.h and
  the literal reference files: every error the program raises is its own.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
LINE_LIMIT = 120
FILE_LIMIT = 600
PREFIX = "varnok: "


def is_test(name):
    return name.endswith("_test.cpp")


def is_reference(name):
    return re.search(r"_reference\.(cpp|h)$", name) is not None


def source_files(src):
    """Every .cpp and .h file of `src`, as paths, in name order."""
    found = []
    for root, _, names in os.walk(src):
        found += [os.path.join(root, n) for n in names if n.endswith((".cpp", ".h"))]
    return sorted(found)


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


# --- C++ text: comments, string literals and the code between them ---------


def is_identifier_byte(c):
    return c.isalnum() or c == "_"


RAW_PREFIXES = ("R", "u8R", "uR", "UR", "LR")


def split_code(text):
    """The pieces of the C++ `text` as (kind, line, piece), kind "code",
    "comment", "string" (a string literal's bytes between its quotes, escapes
    as written) or "char", line the 1-based line where the piece begins."""
    pieces = []
    i, line, n = 0, 1, len(text)
    code_start, code_line = 0, 1
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            kind, body = "comment", text[i:end]
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            kind, body = "comment", text[i:end]
        elif c == '"' and word_before(text, i) in RAW_PREFIXES:
            # A raw string: R"delimiter( ... )delimiter".
            open_paren = text.find("(", i)
            delimiter = text[i + 1:open_paren]
            close = text.find(")" + delimiter + '"', open_paren)
            close = n if close < 0 else close
            end = min(close + len(delimiter) + 2, n)
            kind, body = "string", text[open_paren + 1:close]
        elif c == '"' or (c == "'" and not in_number(text, i)):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            kind, body = ("string" if c == '"' else "char"), text[i + 1:j]
        else:
            if c == "\n":
                line += 1
            i += 1
            continue
        if i > code_start:
            pieces.append(("code", code_line, text[code_start:i]))
        pieces.append((kind, line, body))
        line += text.count("\n", i, end)
        i = code_start = end
        code_line = line
    if n > code_start:
        pieces.append(("code", code_line, text[code_start:n]))
    return pieces


def word_before(text, i):
    """The run of identifier bytes right before `i`."""
    j = i
    while j > 0 and is_identifier_byte(text[j - 1]):
        j -= 1
    return text[j:i]


def in_number(text, i):
    """Whether the quote at `i` is a digit separator (1'000'000): it stands in
    a number, a run of identifier bytes and dots that begins with a digit."""
    j = i
    while j > 0 and (is_identifier_byte(text[j - 1]) or text[j - 1] in ".'"):
        j -= 1
    return j < i and (text[j].isdigit() or (text[j] == "." and j + 1 < i and text[j + 1].isdigit()))


# --- the checks ------------------------------------------------------------


def check_file_size(src):
    failures = []
    for path in source_files(src):
        name = os.path.basename(path)
        if is_test(name) or is_reference(name):
            continue
        with open(path, "rb") as f:
            lines = f.read().count(b"\n")
        if lines > FILE_LIMIT:
            failures.append("%s: %d lines (limit %d)" % (os.path.relpath(path, src), lines, FILE_LIMIT))
    return failures


def prefix_sites(src):
    """The files of src/ that are no test and hold the prefix in a string
    literal, each with the lines where it stands."""
    sites = {}
    for path in source_files(src):
        if is_test(os.path.basename(path)):
            continue
        for kind, line, body in split_code(read(path)):
            if kind == "string" and PREFIX in body:
                sites.setdefault(os.path.relpath(path, src), []).append(line)
    return sites


def check_message_prefix(src):
    sites = prefix_sites(src)
    if len(sites) == 1:
        return []
    if not sites:
        return ['no file of src/ holds "%s" in a string literal' % PREFIX]
    return ['"%s" stands in string literals of %d files, not one:' % (PREFIX, len(sites))] + [
        "  %s: line %s" % (path, ", ".join(map(str, lines))) for path, lines in sorted(sites.items())
    ]


THROW_LOGIC_ERROR = re.compile(r"\bthrow\s+(::\s*)?std\s*::\s*logic_error\b")


def check_logic_error(src):
    failures = []
    for path in source_files(src):
        relative = os.path.relpath(path, src)
        if relative == "program_error.h" or is_reference(relative):
            continue
        for kind, line, body in split_code(read(path)):
            if kind != "code":
                continue
            for match in THROW_LOGIC_ERROR.finditer(body):
                at = line + body.count("\n", 0, match.start())
                failures.append("%s:%d: %s" % (relative, at, match.group(0)))
    return failures


# --- function sizes, by clang-tidy -----------------------------------------

TIDY_CONFIG = "{CheckOptions: [{key: readability-function-size.LineThreshold, value: %d}]}" % LINE_LIMIT
WARNING = re.compile(
    r"^(.*?):(\d+):\d+: warning: function '([^']*)' exceeds .*\[readability-function-size\]$")
LINES_NOTE = re.compile(r"^(.*?):(\d+):\d+: note: (\d+) lines including whitespace and comments")


def cross_library_arguments(compiler):
    """For a mingw g++, what clang needs to read its C++ library: the C++
    and C include directories that the compiler searches, without the
    compiler's own intrinsic headers, which only it understands."""
    listing = subprocess.run([compiler, "-xc++", "-E", "-v", "-"], input="", capture_output=True, text=True)
    directories, inside = [], False
    for line in listing.stderr.splitlines():
        if line.startswith("#include <...> search starts here:"):
            inside = True
        elif line.startswith("End of search list."):
            inside = False
        elif inside:
            directory = os.path.normpath(line.strip())
            if "/c++" in directory or "/lib/gcc/" not in directory:
                directories.append(directory)
    arguments = ["--target=" + os.path.basename(compiler).split("-g++")[0], "-nostdlibinc"]
    for directory in directories:
        arguments += ["-isystem", directory]
    return arguments


def compile_database(build_dir, src, scratch):
    """A compile_commands.json in `scratch` with one command for each .cpp file
    of src/ that is no test and no reference, the one of the checked core
    where there are two (it compiles the most). Returns the files."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    source_root = os.path.abspath(src) + os.sep
    chosen = {}
    for entry in entries:
        path = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        name = os.path.basename(path)
        if not path.startswith(source_root) or is_test(name) or is_reference(name):
            continue
        command = entry.get("command", "")
        if path not in chosen or "VARNOK_CHECK_INVARIANTS" in command:
            chosen[path] = entry
    cross = {}
    for entry in chosen.values():
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        compiler = words[0]
        if "mingw" in os.path.basename(compiler):
            if compiler not in cross:
                cross[compiler] = cross_library_arguments(compiler)
            words = [words[0]] + cross[compiler] + words[1:]
        entry.pop("command", None)
        entry["arguments"] = words
    with open(os.path.join(scratch, "compile_commands.json"), "w") as f:
        json.dump(list(chosen.values()), f)
    return sorted(chosen)


def tidy(clang_tidy, database_dir, header_filter, path):
    """The functions longer than the limit that clang-tidy finds in `path`
    and the headers it includes, as (file, line, name, lines); raises
    RuntimeError when clang-tidy cannot read the file."""
    result = subprocess.run(
        [clang_tidy, "--quiet", "-p", database_dir, "-checks=-*,readability-function-size",
         "-config=" + TIDY_CONFIG, "-header-filter=" + header_filter, "--extra-arg=-w", path],
        capture_output=True, text=True)
    found, pending = [], None
    for line in result.stdout.splitlines():
        warning = WARNING.match(line)
        if warning:
            pending = (warning.group(1), int(warning.group(2)), warning.group(3))
            continue
        note = LINES_NOTE.match(line)
        if note and pending and note.group(1) == pending[0] and int(note.group(2)) == pending[1]:
            found.append(pending + (int(note.group(3)),))
    if result.returncode != 0:
        raise RuntimeError("clang-tidy failed on %s:\n%s%s"
                           % (path, result.stdout[-2000:], result.stderr[-2000:]))
    return found


def long_functions(clang_tidy, database_dir, header_filter, paths, jobs):
    found = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for functions in pool.map(lambda p: tidy(clang_tidy, database_dir, header_filter, p), paths):
            found.update(functions)
    return sorted(found)


def probe_threshold(clang_tidy):
    """clang-tidy must report a function one line over the limit and not one
    at the limit, or this check would pass on anything."""
    scratch = tempfile.mkdtemp(prefix="varnok-limits-")
    try:
        def function(name, lines):
            # The counted lines: the body's statements and the closing brace.
            statements = "".join("  int v%d = 0;\n" % i for i in range(lines - 2))
            return "int %s() {\n%s  return 0;\n}\n" % (name, statements)
        path = os.path.join(scratch, "probe.cpp")
        with open(path, "w") as f:
            f.write(function("atTheLimit", LINE_LIMIT) + function("overTheLimit", LINE_LIMIT + 1))
        with open(os.path.join(scratch, "compile_commands.json"), "w") as f:
            command = ["c++", "-std=c++17", "-c", path]
            json.dump([{"directory": scratch, "file": path, "arguments": command}], f)
        found = tidy(clang_tidy, scratch, "^$", path)
        return [(name, lines) for (_, _, name, lines) in found] == [("overTheLimit", LINE_LIMIT + 1)]
    finally:
        shutil.rmtree(scratch)


def check_function_size(src, build_dir, clang_tidy, jobs):
    scratch = tempfile.mkdtemp(prefix="varnok-limits-")
    try:
        paths = compile_database(build_dir, src, scratch)
        if not paths:
            return ["no file of %s in %s/compile_commands.json" % (src, build_dir)]
        if not probe_threshold(clang_tidy):
            return ["clang-tidy does not report a function of %d lines: the check would see nothing"
                    % (LINE_LIMIT + 1)]
        header_filter = "^" + re.escape(os.path.abspath(src) + os.sep)
        failures = []
        for path, line, name, lines in long_functions(clang_tidy, scratch, header_filter, paths, jobs):
            if is_reference(os.path.basename(path)) or is_test(os.path.basename(path)):
                continue
            failures.append("%s:%d: %s: %d lines (limit %d)"
                            % (os.path.relpath(path, src), line, name, lines, LINE_LIMIT))
        print("%d files read by clang-tidy" % len(paths))
        return failures
    finally:
        shutil.rmtree(scratch)


# --- the self-test ---------------------------------------------------------


def self_test():
    """The C++ reader must tell literals from comments and code."""
    text = (
        '// "varnok: " in a comment\n'
        'const char a[] = "varnok: warning: "; /* "varnok: " */\n'
        "int n = 1'000'000; char q = '\"'; char e = '\\'';\n"
        'auto r = R"x(a "varnok: " b)x";\n'
        'auto s = "esc \\" varnok: x"; throw std::logic_error("m");\n'
        "// throw std::logic_error\n"
    )
    pieces = split_code(text)
    strings = [(line, body) for kind, line, body in pieces if kind == "string"]
    expected = [(2, "varnok: warning: "), (4, 'a "varnok: " b'), (5, 'esc \\" varnok: x'), (5, "m")]
    assert strings == expected, strings
    chars = [body for kind, _, body in pieces if kind == "char"]
    assert chars == ['"', "\\'"], chars
    comments = [line for kind, line, _ in pieces if kind == "comment"]
    assert comments == [1, 2, 6], comments
    code = "".join(body for kind, _, body in pieces if kind == "code")
    assert "1'000'000" in code and "throw std::logic_error(" in code and code.count("logic_error") == 1, code
    assert is_reference("expansion_reference.cpp") and is_reference("classification_reference.h")
    assert not is_reference("reference.cpp") and is_test("a_test.cpp") and not is_test("a_test.h")
    assert word_before('x = u8R"', 7) == "u8R" and word_before('f("', 2) == ""
    print("self-test passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", nargs="?",
                        choices=["function-size", "file-size", "message-prefix", "logic-error"])
    parser.add_argument("--src")
    parser.add_argument("--build-dir")
    parser.add_argument("--clang-tidy", default="clang-tidy")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--self-test", action="store_true")
    options = parser.parse_args()
    if options.self_test:
        return self_test()
    if options.check is None or options.src is None:
        parser.error("a check and --src are needed")
    if options.check == "function-size":
        if shutil.which(options.clang_tidy) is None:
            message = "%s not installed (apt-get install clang-tidy)" % options.clang_tidy
            if os.environ.get("CI") == "true":
                print("FAILED: " + message)
                return 1
            print("skipped: " + message)
            return SKIPPED
        try:
            failures = check_function_size(options.src, options.build_dir, options.clang_tidy, options.jobs)
        except (OSError, RuntimeError, ValueError) as error:
            failures = ["FAILED: %s" % error]
    elif options.check == "file-size":
        failures = check_file_size(options.src)
    elif options.check == "message-prefix":
        failures = check_message_prefix(options.src)
    else:
        failures = check_logic_error(options.src)
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("%s: within the limits" % options.check)
    return 0


if __name__ == "__main__":
    sys.exit(main())
