"""Reads and writes the end-to-end case files.

A text that spans several lines may be written as a list of strings, one
line each (a line keeps its line end); the list stands for their
concatenation. So a long console expectation diffs line by line. Only the
text fields are lists of lines: stdout, stderr and console (also in rerun),
and the contents in files and expect; args, dirs, untouched and platforms
stay lists of items. An element of such a list may give its lines by
platform, {"posix": ..., "windows": ...}, each a text or a list of lines:
where only a few lines differ, the case need not be written twice.
"""

import json
import re

TEXT_FIELDS = ("stdout", "stderr", "console")
# In console expectations: a line feed that the program writes in binary,
# which no text stream translates; a line may end in it.
RAW_LINE_FEED = "{lf}"
CONTENT_FIELDS = ("files", "expect")


def joined(value, platform="posix"):
    """A text field's text on `platform`: a list of lines is joined, a line
    given by platform is that platform's."""
    if not isinstance(value, list):
        return value
    return "".join(joined(line[platform], platform) if isinstance(line, dict) else line for line in value)


def _joined_unless_by_platform(value):
    """For the layout: a list that gives lines by platform stays as it is."""
    if isinstance(value, list) and any(isinstance(line, dict) for line in value):
        return value
    return joined(value)


def lines_of(text):
    """A text as the list of its lines, or the text itself when it has at
    most one line."""
    if not isinstance(text, str):
        return text
    lines = re.split(r"(?<=\n)|(?<=" + re.escape(RAW_LINE_FEED) + ")", text)
    # Only what ends at "\n" or RAW_LINE_FEED is a line, so a lone CR stays
    # inside its line.
    parts, current = [], ""
    for piece in lines:
        current += piece
        if current.endswith("\n") or current.endswith(RAW_LINE_FEED):
            parts.append(current)
            current = ""
    if current:
        parts.append(current)
    return parts if len(parts) > 1 else text


def _map_case(case, text):
    case = dict(case)
    for field in TEXT_FIELDS:
        if field in case:
            case[field] = text(case[field])
    for field in CONTENT_FIELDS:
        if field in case:
            case[field] = {path: text(content) for path, content in case[field].items()}
    if "rerun" in case:
        case["rerun"] = _map_case(case["rerun"], text)
    return case


def load(path, platform="posix"):
    """The cases of a case file as they run on `platform`, every text joined
    into one string."""
    with open(path, encoding="utf-8") as f:
        return [_map_case(case, lambda value: joined(value, platform)) for case in json.load(f)]


def load_for_layout(path):
    """The cases of a case file with every text joined but those that give
    lines by platform."""
    with open(path, encoding="utf-8") as f:
        return [_map_case(case, _joined_unless_by_platform) for case in json.load(f)]


def _is_lines(value):
    """A list of lines: strings, and lines given by platform."""
    return (
        isinstance(value, list)
        and value
        and all(isinstance(v, (str, dict)) for v in value)
        and any(isinstance(v, dict) or v.endswith("\n") or v.endswith(RAW_LINE_FEED) for v in value)
    )


def _dump_value(value, indent):
    if _is_lines(value):
        inner = (",\n" + " " * (indent + 1)).join(
            _dump_value({k: lines_of(v) for k, v in line.items()}, indent + 1)
            if isinstance(line, dict)
            else json.dumps(line)
            for line in value
        )
        return "[" + inner + "]"
    if isinstance(value, dict) and value:
        pad = " " * (indent + 1)
        items = [
            json.dumps(k) + ": " + _dump_value(v, indent + 1 + len(json.dumps(k)) + 2)
            for k, v in value.items()
        ]
        return "{" + (",\n" + pad).join(items) + "}"
    return json.dumps(value)


def dump(cases):
    """The text of a case file: one field a line, long texts one line an
    element."""
    out = []
    for case in cases:
        case = _map_case(case, lines_of)
        fields = [
            json.dumps(k) + ": " + _dump_value(v, 5 + len(json.dumps(k)) + 2) for k, v in case.items()
        ]
        out.append("    {" + ",\n     ".join(fields) + "}")
    return "[\n" + ",\n".join(out) + "\n]\n"


if __name__ == "__main__":
    # Lays out the case files given: python3 tests/e2e/case_file.py FILE...
    import sys

    for path in sys.argv[1:]:
        cases = load_for_layout(path)
        with open(path, "w", encoding="utf-8") as f:
            f.write(dump(cases))
        assert load_for_layout(path) == cases, path
