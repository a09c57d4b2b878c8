#!/usr/bin/env python3
"""Runs varnok end to end on data-driven cases and compares, byte for byte, the
exit status, standard output, standard error and the files written.

Usage: run.py --command CMD [--platform posix|windows] CASES.json...

CMD is the command that starts the binary (split like a shell would), so the
same cases run against the native build or against the Windows executable
under an emulator. The case format is described in tests/e2e/README.md.
"""

import argparse
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_file  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tree_files import read_tree  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OLD_TIME = 1_000_000_000  # 2001-09-09: a time stamp that no run of today writes
# The name under which the binary starts, as the program sees it in argv[0].
PROGRAM_NAME = "./varnok"
# The drive under which Wine shows the Unix file system to a program.
WINE_ROOT_DRIVE = "Z:"
# The user and group "nobody": a case with "user" runs as them when the runner
# is the superuser, who may write every file.
UNPRIVILEGED_ID = 65534
# In console expectations: a line feed that no text stream translates.
RAW_LINE_FEED = case_file.RAW_LINE_FEED
# How a case's diff is applied to a copy of its tree: the two tools that the
# user guide names, each as strict as it can be told to be (no fuzz, no
# questions, no backup files).
DIFF_APPLIERS = {
    "patch": ["patch", "-p0", "--binary", "--force", "--fuzz=0", "--no-backup-if-mismatch", "--quiet", "-i"],
    "git apply": ["git", "apply", "-p0"],
}


class Skip(Exception):
    """A case that this machine cannot run; the message says why."""


def as_bytes(text):
    """Case texts are byte strings written as JSON strings: code points 0-255
    stand for the bytes of the same value."""
    return text.encode("latin-1")


def local(path):
    """A path of a case (in files, dirs, expect, untouched, and an argument)
    is a byte string too: the bytes of the name on disk, as the program
    sees them on POSIX (a UTF-8 name is its UTF-8 bytes)."""
    return os.fsdecode(as_bytes(path))


class Platform:
    """How the bytes that the program shows differ by platform."""

    def __init__(self, name, command):
        self.name = name
        self.separator = "\\" if name == "windows" else "/"
        self.program = self.program_name(command)

    def program_name(self, command):
        """argv[0] as the program sees it. Started through Wine (an emulator
        word before the .exe), a Windows program gets the Windows path of its
        file, whatever argv[0] it was given: the absolute Unix path on Wine's
        root drive, with "\\" separators."""
        if self.name == "windows" and len(command) > 1:
            for word in command[1:]:
                if word.lower().endswith(".exe"):
                    return WINE_ROOT_DRIVE + word.replace("/", "\\")
        return PROGRAM_NAME

    def console(self, text):
        if self.name == "windows":
            # PathAppendA drops a leading "." component from the path it forms.
            text = re.sub(r"(?<!\S)\.\{/\}", "", text)
        text = text.replace("{/}", self.separator).replace("{prog}", self.program)
        # "{lf}" is a line feed that the program writes in binary, past the
        # text stream's translation.
        return b"\n".join(as_bytes(self.text_stream(piece)) for piece in text.split(RAW_LINE_FEED))

    def argument(self, text):
        """An argument as the user types it: "{/}" is the separator there."""
        return text.replace("{/}", self.separator)

    def file(self, text):
        """A file's expected bytes: "{/}" the program's separator, "{lf}" a
        line feed written past the text stream's translation."""
        text = text.replace("{/}", self.separator)
        return b"\n".join(as_bytes(self.text_stream(piece)) for piece in text.split(RAW_LINE_FEED))

    def given(self, text):
        """A file's bytes as the case gives them: "{/}" the separator."""
        return as_bytes(text.replace("{/}", self.separator))

    def text_stream(self, text):
        # Text streams on Windows write every line feed as CR LF, also the one
        # of an explicit "\r\n".
        return text.replace("\n", "\r\n") if self.name == "windows" else text


def outputs_of_earlier_runs(directory, names):
    """A tree's inputs only: a directory that holds a .keep is an output
    directory, of which only the .keep is copied, whatever a run of the
    program in the repository left there."""
    if ".keep" in names:
        return [name for name in names if name != ".keep"]
    return []


def describe(data):
    if isinstance(data, int):
        return repr(data)
    return repr(data) if len(data) < 2000 else repr(data[:2000]) + "..."


class Case:
    def __init__(self, data, source):
        self.data = data
        self.name = data["name"]
        self.source = source
        self.failures = []

    def check(self, what, expected, actual):
        if expected != actual:
            self.failures.append(
                "%s differs\n    expected: %s\n    actual:   %s"
                % (what, describe(expected), describe(actual))
            )

    def prepare(self, root, platform):
        if "after" in self.data and not shutil.which(self.data["after"][0]):
            raise Skip("no %s here to run after the run" % self.data["after"][0])
        if "tmpfs" in self.data:
            self.mount_tmpfs(root)
        if "tree" in self.data:
            shutil.copytree(
                os.path.join(REPO, self.data["tree"]), root, ignore=outputs_of_earlier_runs, dirs_exist_ok=True
            )
        for directory in self.data.get("dirs", []):
            os.makedirs(os.path.join(root, local(directory)), exist_ok=True)
        for path, content in self.data.get("files", {}).items():
            full = os.path.join(root, local(path))
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(platform.given(content))
        for path, target in self.data.get("symlinks", {}).items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            os.symlink(target, full)
        if "user" in self.data:
            # The unprivileged user must reach the case directory and read
            # what the case gives.
            os.chmod(root, 0o755)
        for path, mode in self.data.get("modes", {}).items():
            os.chmod(os.path.join(root, path), int(mode, 8))

    def mount_tmpfs(self, root):
        """A small file system of its own at a directory of the case: writes
        that pass its size fail as on a full disk."""
        disk = self.data["tmpfs"]
        self.mounted = None
        target = os.path.join(root, disk["dir"])
        os.makedirs(target, exist_ok=True)
        if not shutil.which("mount"):
            raise Skip("no tmpfs can be mounted here: no mount command")
        mounted = subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=%s" % disk["size"], "tmpfs", target],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
        )
        if mounted.returncode != 0:
            reason = mounted.stdout.decode(errors="replace").strip()
            raise Skip("no tmpfs can be mounted here: %s" % reason)
        self.mounted = target

    def unmount_tmpfs(self):
        if getattr(self, "mounted", None):
            subprocess.run(["umount", self.mounted], stdin=subprocess.DEVNULL)
            self.mounted = None

    def restore_modes(self, root):
        """Leaves every directory of the case writable again, so that it can be
        removed."""
        for path in self.data.get("modes", {}):
            full = os.path.join(root, path)
            if os.path.isdir(full) and not os.path.islink(full):
                os.chmod(full, 0o755)

    def launch(self, command, root, platform, merged=False, args=None):
        if args is None:
            args = self.data.get("args", [])
        args = [local(platform.argument(arg)) for arg in args]
        limit = self.data.get("fsize_limit")

        def limit_file_size():
            import resource

            # With SIGXFSZ ignored, a write past the limit fails with EFBIG
            # instead of killing the process, as a full disk would.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        user = self.data.get("user")

        def start():
            if limit is not None:
                limit_file_size()
            if user is not None and os.geteuid() == 0:
                os.setgroups([])
                os.setgid(UNPRIVILEGED_ID)
                os.setuid(UNPRIVILEGED_ID)

        if len(command) == 1:
            argv, executable = [PROGRAM_NAME] + args, command[0]
            if user is not None:
                # A copy the unprivileged user can reach, wherever the build is:
                # a new one for every run, since the system may still hold the
                # one of the run before for a moment after it ended.
                copies = len([n for n in os.listdir(root) if n.startswith(".varnok-bin")])
                executable = os.path.join(root, ".varnok-bin-%d" % copies)
                shutil.copy(command[0], executable)
                os.chmod(executable, 0o755)
        elif user is not None:
            raise Skip("runs as another user only with the native binary")
        else:
            argv, executable = command + args, None
        # Standard input is a file of the case, or the null device.
        stdin_path = os.path.join(root, self.data["stdin"]) if "stdin" in self.data else os.devnull
        with open(stdin_path, "rb") as stdin:
            return subprocess.run(
                argv,
                executable=executable,
                cwd=os.path.join(root, self.data.get("cwd", ".")),
                stdin=stdin,
                stdout=subprocess.PIPE,
                # Both streams into one pipe show the order in which lines appear.
                stderr=subprocess.STDOUT if merged else subprocess.PIPE,
                timeout=120,
                preexec_fn=start if limit is not None or user is not None else None,
            )

    def check_run(self, label, result, expect, platform):
        self.check(label + "exit status", expect.get("status", 0), result.returncode)
        if "console" in expect:
            self.check(label + "console", platform.console(expect["console"]), result.stdout)
            return
        self.check(label + "stdout", platform.console(expect.get("stdout", "")), result.stdout)
        self.check(label + "stderr", platform.console(expect.get("stderr", "")), result.stderr)

    def check_files(self, root, platform):
        # The program writes through a link to the file it names; the link
        # itself stays as it was.
        for path, target in self.data.get("symlinks", {}).items():
            full = os.path.join(root, path)
            if not os.path.islink(full) or os.readlink(full) != target:
                self.failures.append("%s is no longer a link to %s" % (path, target))
        for path, content in self.data.get("expect", {}).items():
            full = os.path.join(root, local(path))
            if content is None:
                if os.path.lexists(full):
                    self.failures.append("%s should not exist" % path)
            elif not os.path.isfile(full):
                self.failures.append("%s was not written" % path)
            else:
                # A file that the case gives and expects with the same content
                # is one the program must leave alone: its bytes stay as given.
                given = self.data.get("files", {}).get(path)
                expected = platform.given(content) if content == given else platform.file(content)
                with open(full, "rb") as f:
                    self.check("file " + path, expected, f.read())

    def rerun(self, command, root, platform):
        again = self.data["rerun"]
        untouched = []
        for path in again.get("untouched", []):
            if os.path.isfile(os.path.join(root, local(path))):
                untouched.append(path)
            else:
                self.failures.append("second run: %s is missing before it" % path)
        for path in untouched:
            os.utime(os.path.join(root, local(path)), (OLD_TIME, OLD_TIME))
        result = self.launch(command, root, platform, merged="console" in again, args=again.get("args"))
        self.check_run("second run: ", result, again, platform)
        for path in untouched:
            if int(os.stat(os.path.join(root, local(path))).st_mtime) != OLD_TIME:
                self.failures.append("second run: %s was written again" % path)
        self.check_files(root, platform)

    def run_after(self, root, platform):
        """The case's command after the runs, in the run's directory."""
        ran = subprocess.run(
            [platform.argument(word) for word in self.data["after"]],
            cwd=os.path.join(root, self.data.get("cwd", ".")),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            timeout=120,
        )
        if ran.returncode != 0:
            self.failures.append(
                "%s after the run failed (status %d): %s"
                % (self.data["after"][0], ran.returncode, ran.stdout.decode(errors="replace").strip())
            )

    def apply_diff(self, root, diff):
        """Copies of the case directory with the diff applied, one per tool;
        the caller removes them."""
        for applier in DIFF_APPLIERS.values():
            if not shutil.which(applier[0]):
                raise Skip("no %s here to apply the diff with" % applier[0])
        copies = {}
        patch_file = os.path.join(root, ".varnok-diff")
        with open(patch_file, "wb") as f:
            f.write(diff)
        for tool, applier in DIFF_APPLIERS.items():
            copy = tempfile.mkdtemp(prefix="varnok-e2e-applied-")
            copies[tool] = copy
            shutil.copytree(root, copy, symlinks=True, dirs_exist_ok=True)
            os.remove(os.path.join(copy, ".varnok-diff"))
            applied = subprocess.run(
                applier + [patch_file],
                cwd=os.path.join(copy, self.data.get("cwd", ".")),
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT,
                timeout=120,
            )
            if applied.returncode != 0:
                self.failures.append(
                    "%s did not apply the diff (status %d): %s"
                    % (tool, applied.returncode, applied.stdout.decode(errors="replace").strip())
                )
        os.remove(patch_file)
        return copies

    def compare_trees(self, what, expected_root, actual_root):
        expected, actual = read_tree(expected_root), read_tree(actual_root)
        for path in sorted(set(expected) | set(actual)):
            if path not in actual:
                self.failures.append("%s lacks %s, which the run left" % (what, path))
            elif path not in expected:
                self.failures.append("%s holds %s, which the run did not leave" % (what, path))
            else:
                self.check("%s: file %s" % (what, path), expected[path], actual[path])

    def run(self, command, platform):
        root = tempfile.mkdtemp(prefix="varnok-e2e-")
        copies = {}
        try:
            self.prepare(root, platform)
            result = self.launch(command, root, platform, merged="console" in self.data)
            self.check_run("", result, self.data, platform)
            self.check_files(root, platform)
            if self.data.get("apply_diff"):
                copies = self.apply_diff(root, result.stdout)
            if "rerun" in self.data:
                self.rerun(command, root, platform)
            if "after" in self.data:
                self.run_after(root, platform)
            if "same_trees" in self.data:
                first, second = (os.path.join(root, tree) for tree in self.data["same_trees"])
                self.compare_trees(self.data["same_trees"][1], first, second)
            for tool, copy in copies.items():
                self.compare_trees("the tree that %s made from the diff" % tool, root, copy)
        except subprocess.TimeoutExpired:
            self.failures.append("timed out")
        finally:
            self.unmount_tmpfs()
            self.restore_modes(root)
            shutil.rmtree(root, ignore_errors=True)
            for copy in copies.values():
                shutil.rmtree(copy, ignore_errors=True)
        return not self.failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--command", required=True)
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("cases", nargs="+")
    options = parser.parse_args()
    command = shlex.split(options.command)
    if len(command) == 1:
        command = [os.path.abspath(command[0])]
    elif options.platform == "windows":
        # The cases run in directories of their own: the program behind the
        # emulator must be found from there.
        command = command[:1] + [
            os.path.abspath(word) if word.lower().endswith(".exe") else word for word in command[1:]
        ]
    platform = Platform(options.platform, command)

    passed = failed = skipped = 0
    for source in options.cases:
        for data in case_file.load(source, options.platform):
            case = Case(data, source)
            if options.platform not in data.get("platforms", ["posix", "windows"]):
                skipped += 1
                continue
            try:
                ran = case.run(command, platform)
            except Skip as reason:
                skipped += 1
                print("skip   %s: %s" % (case.name, reason))
                continue
            if ran:
                passed += 1
                print("ok     %s" % case.name)
            else:
                failed += 1
                print("FAILED %s (%s)" % (case.name, os.path.basename(source)))
                for failure in case.failures:
                    print("    " + failure)
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
