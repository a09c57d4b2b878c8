"""Debian's chromium as the browser checks drive it: headless and offline,
with a fresh profile of its own.

`arguments` is the command line of one browser; check_pages.load runs one per
page to dump its DOM. `Session` keeps one browser open for many pages and
talks to it over the DevTools protocol on a pair of pipes (the browser reads
requests on descriptor 3 and writes answers on descriptor 4, each message a
JSON text ended by a NUL byte), so that a check can ask the page itself what
a dumped DOM does not say, such as the charset it was decoded by.
"""

import fcntl
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

# No first-run work, no background traffic, no updates.
FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
]

# A guard against a browser that hangs, not a measure of speed: a loaded
# machine takes a few seconds for a page at most.
TIMEOUT = 120


def find():
    return shutil.which("chromium")


def unavailable(message):
    """The exit status of a check that lacks a tool: CTest's "skipped" (77),
    or a failure under CI=true, where every tool must be there."""
    if os.environ.get("CI") == "true":
        print("FAILED: " + message)
        return 1
    print("skipped: " + message)
    return 77


def arguments(browser, profile):
    flags = FLAGS + ["--user-data-dir=" + profile]
    # Chromium refuses to run as root inside its sandbox.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")
    return [browser] + flags


class Session:
    """One browser with one tab: `open` loads a page and waits for its load
    event, `evaluate` runs an expression in it and returns its value."""

    def __init__(self, browser):
        self.profile = tempfile.mkdtemp(prefix="varnok-chromium-")
        self.log = tempfile.TemporaryFile()
        self.pending = b""
        self.events = []
        self.last_id = 0
        to_browser, self.requests = os.pipe()
        self.answers, from_browser = os.pipe()

        def descriptors():
            # Moved high first, so that neither lands on 3 or 4 before the
            # other is moved.
            reading = fcntl.fcntl(to_browser, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        try:
            self.process = subprocess.Popen(
                arguments(browser, self.profile) + ["--remote-debugging-pipe", "about:blank"],
                stdin=subprocess.DEVNULL,
                stdout=self.log,
                stderr=self.log,
                pass_fds=(3, 4),
                preexec_fn=descriptors,
            )
        finally:
            os.close(to_browser)
            os.close(from_browser)
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=self.session)
        self.call("Page.setLifecycleEventsEnabled", {"enabled": True}, session=self.session)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        try:
            if self.process.poll() is None:
                try:
                    self.call("Browser.close")
                    self.process.wait(timeout=TIMEOUT)
                except (RuntimeError, OSError, subprocess.TimeoutExpired):
                    self.process.kill()
                    self.process.wait()
        finally:
            os.close(self.requests)
            os.close(self.answers)
            self.log.close()
            shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, path):
        """Loads the file `path` and waits until its load event (after its
        stylesheets) has fired."""
        url = "file://" + os.path.abspath(path)
        navigation = self.call("Page.navigate", {"url": url}, session=self.session)
        if navigation.get("errorText"):
            raise RuntimeError("chromium could not open %s: %s" % (url, navigation["errorText"]))
        loader = navigation["loaderId"]
        self.wait_for(
            lambda event: event.get("method") == "Page.lifecycleEvent"
            and event["params"]["name"] == "load"
            and event["params"]["loaderId"] == loader
        )

    def evaluate(self, expression):
        answer = self.call(
            "Runtime.evaluate", {"expression": expression, "returnByValue": True}, session=self.session
        )
        if "exceptionDetails" in answer:
            raise RuntimeError("the page's script failed: %s" % json.dumps(answer["exceptionDetails"]))
        return answer["result"].get("value")

    # --- the protocol ---

    def call(self, method, params=None, session=None):
        self.last_id += 1
        request = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            request["sessionId"] = session
        data = json.dumps(request).encode() + b"\0"
        while data:
            data = data[os.write(self.requests, data) :]
        asked = self.last_id
        answer = self.wait_for(lambda message: message.get("id") == asked)
        if "error" in answer:
            raise RuntimeError("chromium refused %s: %s" % (method, json.dumps(answer["error"])))
        return answer["result"]

    def wait_for(self, wanted):
        """The first message, kept or still to come, that `wanted` accepts;
        the events before it are kept for a later wait."""
        for k, message in enumerate(self.events):
            if wanted(message):
                return self.events.pop(k)
        deadline = time.monotonic() + TIMEOUT
        while True:
            message = self.receive(deadline)
            if wanted(message):
                return message
            if "id" not in message:
                self.events.append(message)

    def receive(self, deadline):
        while b"\0" not in self.pending:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.answers], [], [], max(left, 0))
            if not ready:
                raise RuntimeError("chromium did not answer within %d seconds%s" % (TIMEOUT, self.tail()))
            data = os.read(self.answers, 1 << 16)
            if not data:
                raise RuntimeError("chromium ended (exit status %s)%s" % (self.process.poll(), self.tail()))
            self.pending += data
        message, _, self.pending = self.pending.partition(b"\0")
        return json.loads(message)

    def tail(self):
        self.log.seek(0)
        text = self.log.read().decode("utf-8", "replace")[-2000:]
        return ":\n" + text if text else ""
