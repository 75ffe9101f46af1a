#!/usr/bin/env python3
"""A headless browser driven through its DevTools protocol (over --remote-debugging-pipe),
for the site's tests and the benchmark: it types into a page's search field as a reader does.

    cdp.py BROWSER enter  URL WORDS   types WORDS into the search field, presses Enter, prints
                                      the address the page went to and whether its fragment
                                      names an element there ("URL id" or "URL no-id")
    cdp.py BROWSER slash  URL         presses "/" on the page, prints the id of the focused
                                      element
    cdp.py BROWSER time   URL WORDS.. for each query: types it into the field of the page at
                                      URL (loaded afresh), waits for its results and prints
                                      "ms results query", ms from the keystroke to the results
                                      as the page measured them
    cdp.py BROWSER text   URL         prints the text the page shows (document.body.innerText)
    cdp.py BROWSER search URL QUERY   opens the search page URL with ?q=QUERY, waits for its
                                      results and prints each result's text, a line each
    cdp.py BROWSER cut    URL WIDTH MEDIA  loads the page in a window WIDTH pixels wide as a
                                      phone does (MEDIA screen) or as printed (MEDIA print) and
                                      prints the number of text blocks (<pre>) whose lines are
                                      cut: wider than the block, and (on a screen) not scrolling

The browser runs with a profile of its own in a temporary directory; as root it runs without
its sandbox, which refuses root. Exit status 0, or 1 with a message when a step fails or takes
too long.
"""

import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

STEP_SECONDS = 20


class Browser:
    def __init__(self, binary):
        self.profile = tempfile.mkdtemp(prefix="kivra-cdp-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [binary, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "--window-size=1000,700", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        env = dict(os.environ, HOME=self.profile)
        self.proc = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=pipes, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")

    def close(self):
        try:
            self.proc.kill()
            self.proc.wait(timeout=10)
        finally:
            os.close(self.to_browser)
            os.close(self.from_browser)
            shutil.rmtree(self.profile, ignore_errors=True)

    def _read(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise RuntimeError("the browser did not answer in time")
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                raise RuntimeError("the browser ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session is not None and not method.startswith("Target."):
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + STEP_SECONDS
        while True:
            reply = self._read(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method):
        deadline = time.monotonic() + STEP_SECONDS
        while True:
            for k, e in enumerate(self.events):
                if e.get("method") == method:
                    del self.events[: k + 1]
                    return e
            self.events.append(self._read(deadline))

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("the page failed at: " + expression)
        return result["result"].get("value")

    def wait_for(self, expression):
        deadline = time.monotonic() + STEP_SECONDS
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None  # the page is changing under the expression
            if value:
                return value
            time.sleep(0.02)
        raise RuntimeError("waited in vain for: " + expression)

    def open(self, url):
        self.events.clear()
        self.call("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired")

    def key(self, key, code, keycode, text=None):
        down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": keycode}
        if text is not None:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=keycode)

    def type_into_field(self, words):
        self.evaluate("document.getElementById('search-field').focus(), true")
        self.call("Input.insertText", text=words)


def enter(b, url, words):
    b.open(url)
    b.type_into_field(words)
    b.key("Enter", "Enter", 13, "\r")
    went = b.wait_for("location.href !== %s && document.readyState === 'complete' ? location.href : ''"
                      % json.dumps(url))
    has_id = b.evaluate("location.hash === '' || "
                        "document.getElementById(decodeURIComponent(location.hash.slice(1))) !== null")
    print(went, "id" if has_id else "no-id")


def slash(b, url):
    b.open(url)
    b.key("/", "Slash", 191, "/")
    print(b.evaluate("document.activeElement ? document.activeElement.id : ''"))


def timing(b, url, queries):
    for q in queries:
        b.open(url)
        b.type_into_field(q)
        done = "document.documentElement.dataset.searchDone === %s" % json.dumps(q)
        b.wait_for(done)
        ms = b.evaluate("document.documentElement.dataset.searchMs")
        count = b.evaluate("document.querySelectorAll('#search-results li').length")
        print(ms, count, q)


def cut(b, url, width, media):
    b.call("Emulation.setDeviceMetricsOverride", width=int(width), height=800, deviceScaleFactor=1,
           mobile=media == "screen")
    b.call("Emulation.setEmulatedMedia", media=media)
    b.open(url)
    b.wait_for("document.readyState === 'complete'")
    print(b.evaluate("""(() => {
      let n = 0;
      for (const p of document.querySelectorAll('pre')) {
        const wide = p.scrollWidth > p.clientWidth + 1;
        const scrolls = ['auto', 'scroll'].includes(getComputedStyle(p).overflowX);
        if (wide && (%s || !scrolls)) n++;
      }
      return n;
    })()""" % ("true" if media == "print" else "false")))


def text(b, url):
    b.open(url)
    sys.stdout.write(b.evaluate("document.body.innerText"))


def search(b, url, query):
    b.open(url + "?q=" + urllib.parse.quote(query))
    b.wait_for("document.documentElement.dataset.searchDone === %s" % json.dumps(query))
    for item in b.evaluate("Array.from(document.querySelectorAll('#search-results li')).map((li) => li.textContent)"):
        sys.stdout.write(" ".join(item.split()) + "\n")


def main(argv):
    if len(argv) < 4 or argv[2] not in ("enter", "slash", "time", "cut", "text", "search"):
        print(__doc__, file=sys.stderr)
        return 2
    b = Browser(argv[1])
    try:
        if argv[2] == "enter" and len(argv) == 5:
            enter(b, argv[3], argv[4])
        elif argv[2] == "slash" and len(argv) == 4:
            slash(b, argv[3])
        elif argv[2] == "text" and len(argv) == 4:
            text(b, argv[3])
        elif argv[2] == "search" and len(argv) == 5:
            search(b, argv[3], argv[4])
        elif argv[2] == "time":
            timing(b, argv[3], argv[4:])
        elif argv[2] == "cut" and len(argv) == 6 and argv[5] in ("screen", "print"):
            cut(b, argv[3], argv[4], argv[5])
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (RuntimeError, StopIteration, OSError, ValueError) as e:
        print("cdp.py: " + str(e), file=sys.stderr)
        return 1
    finally:
        b.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
