"""Reading a directory tree whole, for the tests that compare what runs leave."""

import os


def read_tree(top, relative_to=None):
    """Every file below `top`: its path relative to `relative_to` (by default
    `top`) to its bytes."""
    found = {}
    for directory, _, names in os.walk(top):
        for name in names:
            full = os.path.join(directory, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, relative_to or top)] = f.read()
    return found
