#!/usr/bin/env python3
"""The browser reader in a headless browser, driven through its DevTools protocol (cdp.py).

    web_reader.py BROWSER KIVRA FOLDER SAMPLE GUIDES

FOLDER is the reader's folder (index.html, the scripts, the module), SAMPLE the sample database,
GUIDES the directory of write_guides (its DAMAGEnn.NG). The reader is opened from file:, and
the sample given to its file picker (DOM.setFileInputFiles):
  - the index page, the page of the Editing file, its long text "Cut and paste" and the section
    a see-also link leads to show the same visible text, line for line, as the export's pages
    (kivra --html) at the same places, with the same links (their texts and where they lead)
    and the same document titles; the address names the place as the export does
    (#SAMP002.html#s0000071F), and back returns to the page before;
  - the page has the export's language, and its first element, the first to take the focus, is
    the export's link that skips to the text: taken from the keyboard, it moves the focus to
    the page's <main> and leaves the address (the place) as it was;
  - every page of a few shaped guides (those of at most 25 pages among the first 12) shows the
    export's visible text, links and title;
  - every database of the damaged table shows the message its full run ends with, or opens
    with no message when the full run ends with "Done.";
  - the page's Content-Security-Policy holds: an inline script, a script of another origin and a
    request to another origin are refused;
  - from a web host (a server of the test's own on 127.0.0.1), ?url= opens a database of the
    same host at the place the address names, and refuses one of another host;
  - no console error or uncaught exception on any of them (but the CSP's own reports);
  - the page meets readers with needs as the export's pages do: contrast in both schemes, 200%
    zoom, targets of 24 px or more (the checks of accessibility.py beside this script).
KIVRA_SCREENSHOTS=DIR keeps a picture of the Editing page (web-reader.png, 1000x700).

Exit status 0 passed, 1 failed.
"""

import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import base64
from pathlib import Path
from urllib.parse import quote

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402
import accessibility  # noqa: E402

failures = []
# The exports the reader is held against are in the pages' own language, as the reader is.
EXPORT_ENV = {k: v for k, v in os.environ.items() if k != "KIVRA_LANG"}


def check(ok, what):
    if ok:
        print("ok:", what)
    else:
        print("FAIL:", what, file=sys.stderr)
        failures.append(what)
    return ok


def file_url(path):
    return "file://" + quote(str(path))


def give_file(browser, path):
    """Gives the file to the reader's picker (the DOM domain enabled)."""
    root = browser.call("DOM.getDocument")["root"]["nodeId"]
    node = browser.call("DOM.querySelector", nodeId=root, selector="#guide-file")["nodeId"]
    browser.call("DOM.setFileInputFiles", files=[str(path)], nodeId=node)


class Page:
    """The browser, with the page's console errors collected."""

    def __init__(self, binary):
        self.b = Browser(binary)
        self.b.call("Log.enable")
        self.b.call("DOM.enable")

    def close(self):
        self.b.close()

    def errors(self):
        """The console errors and uncaught exceptions so far (and forgets them)."""
        found = []
        while True:
            try:
                self.b.call("Runtime.evaluate", expression="0")  # takes in the pending events
                break
            except RuntimeError:
                break
        for e in self.b.events:
            m = e.get("method")
            p = e.get("params", {})
            if m == "Runtime.exceptionThrown":
                found.append("exception: " + json.dumps(p.get("exceptionDetails", {}).get("text")))
            elif m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                found.append("console.error: " + json.dumps([a.get("value") for a in p.get("args", [])]))
            elif m == "Log.entryAdded" and p.get("entry", {}).get("level") == "error":
                found.append("log: " + p["entry"].get("text", ""))
        self.b.events.clear()
        return found

    def open(self, url):
        # A page at about:blank first: a navigation within one document (the address's fragment
        # alone changing) would fire no load event.
        self.b.open("about:blank")
        self.b.open(url)

    def evaluate(self, expression):
        return self.b.evaluate(expression)

    def wait_for(self, expression):
        return self.b.wait_for(expression)

    def give_file(self, path):
        give_file(self.b, path)

    def visible(self, selector):
        """The visible text of the element, line by line."""
        return self.evaluate("(() => { const e = document.querySelector(%s); return e ? e.innerText.split('\\n') : null; })()"
                             % json.dumps(selector))

    def links(self, selector):
        """The links in the element: the text of each and the place it leads to, as the page's
        name and the id there. The export's links are resolved against its page; the reader's
        name the place in the address's fragment (#SAMP002.html#s0000071F)."""
        return self.evaluate("""(() => {
          const e = document.querySelector(%s);
          if (e === null) return null;
          const reader = document.getElementById('guide-file') !== null;
          return [...e.querySelectorAll('a[href]')].map((a) => {
            const href = a.getAttribute('href');
            if (reader) return [a.textContent, href.startsWith('#') ? href.slice(1) : 'not in the reader: ' + href];
            const to = new URL(href, location.href);
            return [a.textContent, to.pathname.split('/').pop() + to.hash];
          });
        })()""" % json.dumps(selector))

    def shown_page(self):
        """What a page shows as the export's would be compared: its visible text, its links and
        its document title."""
        return {"text": self.visible("main"), "links": self.links("main"), "title": self.evaluate("document.title")}


def expect_same(page, what, got, expected, how="the same visible text as the export"):
    if check(got == expected and expected is not None, what + ": " + how):
        return
    print("  export:", json.dumps(expected, ensure_ascii=False), file=sys.stderr)
    print("  reader:", json.dumps(got, ensure_ascii=False), file=sys.stderr)


def expect_same_page(page, what, expected):
    """The reader's page shows the export's: its visible text, its links, its title."""
    got = page.shown_page()
    expect_same(page, what, got["text"], expected["text"])
    expect_same(page, what, got["links"], expected["links"], "the same links as the export (texts and places)")
    expect_same(page, what, got["title"], expected["title"], "the export's title")


# The frame of a page as the comparison takes it: its language, and its first element, which
# is also the first to take the focus (the link that skips to the text): its text and target.
FRAME_JS = """(() => {
  const first = document.body.firstElementChild;
  const focusable = document.querySelector('a[href], input, button, select, textarea, [tabindex]');
  return JSON.stringify({
    lang: document.documentElement.lang,
    first: first === null ? null : [first.tagName, first.className, first.textContent, first.getAttribute('href')],
    focusedFirst: focusable === first,
    target: (document.getElementById('main') || {}).tagName || null,
  });
})()"""


def export_texts(page, site):
    """What the export's places show, read in the same browser."""
    texts = {}
    page.open(file_url(site / "index.html"))
    texts["index"] = page.shown_page()
    texts["frame"] = json.loads(page.evaluate(FRAME_JS))
    page.open(file_url(site / "SAMP002.html"))
    texts["editing"] = page.shown_page()
    texts["cut"] = page.visible("#s0000071F")
    texts["seealso"] = page.visible("#s00000580 p.seealso")
    texts["seealso-links"] = page.links("#s00000580 p.seealso")
    page.open(file_url(site / "SAMP003.html"))
    texts["searching"] = page.shown_page()
    texts["find"] = page.visible("#s00000900")
    page.open(file_url(site / "unfiled.html"))
    texts["unfiled"] = page.shown_page()
    page.errors()
    return texts


def skip_link(page, expected):
    """The reader's frame is the export's: its language, the skip link first; the link, taken
    from the keyboard, moves the focus to the text and leaves the place alone."""
    got = json.loads(page.evaluate(FRAME_JS))
    check(got["lang"] == expected["lang"] == "en", "the page's language is the export's: %r" % got["lang"])
    check(got["first"] == expected["first"] and expected["first"] == ["A", "skip", "Skip to the text", "#main"]
          and got["focusedFirst"] and expected["focusedFirst"] and got["target"] == expected["target"] == "MAIN",
          "the first thing on the page and the first to take the focus is the export's skip link to <main>: %s" % got["first"])
    before = page.evaluate("location.hash")
    page.evaluate("document.querySelector('a.skip').focus(), true")
    for kind in ("keyDown", "keyUp"):
        page.b.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter", windowsVirtualKeyCode=13,
                    nativeVirtualKeyCode=13, **({"text": "\r"} if kind == "keyDown" else {}))
    page.wait_for("document.activeElement === document.getElementById('main')")
    check(page.evaluate("location.hash") == before and page.evaluate("document.getElementById('main').dataset.place") == before,
          "the skip link takes the focus to the text and leaves the address at %r" % before)


def in_view(page, id_):
    """The element is scrolled to as far as the page lets it: at the top of the window, or the
    page at its end."""
    return page.evaluate("""(() => {
      const e = document.getElementById(%s);
      if (e === null) return false;
      const top = e.getBoundingClientRect().top + window.scrollY;
      const most = document.scrollingElement.scrollHeight - window.innerHeight;
      return Math.abs(window.scrollY - Math.min(top, most)) <= 1 && (top <= most || window.scrollY > 0 || most <= 0);
    })()""" % json.dumps(id_))


def shown(page, hash_):
    """Waits until the reader shows the place hash_ (its page rendered)."""
    return page.wait_for("document.getElementById('main').dataset.place === %s" % json.dumps(hash_))


def reader_in_browser(page, folder, sample, site):
    expected = export_texts(page, site)
    reader = file_url(folder / "index.html")
    page.open(reader)
    page.give_file(sample)
    page.wait_for("document.getElementById('reader-status').textContent === 'SAMPLE.NG is open.'")
    expect_same_page(page, "the index page (title, credits, menus, files)", expected["index"])
    check(page.evaluate("document.title") == "Sample Guide", "the index page's title")
    check(page.links("main")[-5:] == [["SAMP001  Topics: Files", "SAMP001.html"], ["SAMP002  Topics: Editing", "SAMP002.html"],
                                      ["SAMP003  Topics: Searching", "SAMP003.html"], ["SAMP004  About this guide", "SAMP004.html"],
                                      ["Texts in no source file", "unfiled.html"]],
          "the index page's file links name each file and its title")
    skip_link(page, expected["frame"])

    # A menu item leads to the Editing page; its address names the page as the export does.
    page.evaluate("document.querySelector('#menu-1-2 a').click(), true")
    shown(page, "#SAMP002.html")
    expect_same_page(page, "the Editing page", expected["editing"])
    check(page.evaluate("document.title") == "Topics: Editing \u2014 SAMP002 \u2014 Sample Guide", "the Editing page's title")
    skip_link(page, expected["frame"])
    expect_same(page, "the long text Cut and paste", page.visible("#s0000071F"), expected["cut"])
    expect_same(page, "the see-also links of Cursor keys", page.visible("#s00000580 p.seealso"), expected["seealso"])
    expect_same(page, "the see-also links of Cursor keys", page.links("#s00000580 p.seealso"), expected["seealso-links"],
                "the same links as the export (texts and places)")
    check(page.evaluate("getComputedStyle(document.querySelector('#s00000580 pre')).lineHeight") == "18px",
          "the export's style sheet sets the texts' lines 1.125em apart, so box drawing joins")

    # A see-also link to another page, then one on this page; back returns each time.
    page.evaluate("[...document.querySelectorAll('#s00000580 p.seealso a')].find(a => a.textContent === 'Find').click(), true")
    shown(page, "#SAMP003.html#s00000900")
    expect_same(page, "the section a see-also link leads to", page.visible("#s00000900"), expected["find"])
    expect_same_page(page, "the Searching page", expected["searching"])
    check(in_view(page, "s00000900"), "the section the address names is scrolled into view")
    page.evaluate("history.back(), true")
    shown(page, "#SAMP002.html")
    expect_same_page(page, "back on the Editing page", expected["editing"])
    page.evaluate("document.querySelector('#s00000580 p.seealso a').click(), true")
    shown(page, "#SAMP002.html#s0000071F")
    check(in_view(page, "s0000071F"), "#SAMP002.html#s0000071F: the long text in view")
    page.evaluate("history.back(), true")
    shown(page, "#SAMP002.html")
    page.evaluate("history.back(), true")
    shown(page, "")
    check(True, "back returns to the index page")
    page.evaluate("history.forward(), true")
    shown(page, "#SAMP002.html")
    check(True, "forward goes to the Editing page again")
    page.evaluate("location.hash = '#unfiled.html', true")
    shown(page, "#unfiled.html")
    expect_same_page(page, "the page of the texts in no source file", expected["unfiled"])
    errors = page.errors()
    check(errors == [], "no console error while reading the sample: %s" % errors)

    # A database dropped on the page opens as one given to the picker.
    page.open(reader + "#SAMP003.html")
    for kind in ("dragEnter", "dragOver", "drop"):
        page.b.call("Input.dispatchDragEvent", type=kind, x=400, y=300,
                    data={"items": [], "files": [str(sample)], "dragOperationsMask": 1})
    shown(page, "#SAMP003.html")
    check(page.visible("main h1") == ["Topics: Searching"], "a database dropped on the page opens at the address's place")
    errors = page.errors()
    check(errors == [], "no console error on the drop: %s" % errors)


def readers_needs(binary, folder, sample, work):
    """The reader's page meets readers as the export's pages do (the checks of the site's
    accessibility test, in a browser of its own): every text at 4.5:1 or more in the light and
    the dark scheme, every text twice its size at 200% zoom with nothing scrolling sideways, and
    no link or field (the picker among them) smaller than 24 px either way, at 1000 and 360 px;
    on the page with no guide, the index page, the Editing page and a database's message."""
    empty = work / "EMPTY.NG"
    empty.write_bytes(b"")
    browser = Browser(binary)
    try:
        a11y = accessibility.Page(browser)
        browser.call("DOM.enable")
        for label, place, db, wait in (
                ("the page with no guide", "", None, None),
                ("the index page", "", sample, "document.getElementById('main').dataset.place === ''"),
                ("the Editing page", "#SAMP002.html", sample, "document.getElementById('main').dataset.place === '#SAMP002.html'"),
                ("a database's message", "", empty, "document.querySelector('p.failure') !== null")):
            a11y.view(1000, 700, 1)
            a11y.scheme("light")
            a11y.open(file_url(folder / "index.html") + place)
            if db is not None:
                give_file(browser, db)
                browser.wait_for(wait)
            problems = accessibility.readers_needs(a11y)
            problems += ["script error: " + e for e in a11y.exceptions()]
            check(problems == [], "%s: contrast in both schemes, 200%% zoom, targets of 24 px%s" %
                  (label, "" if problems == [] else ": " + "; ".join(problems)))
    finally:
        browser.close()


def screenshot(page, folder, sample, keep):
    page.b.call("Emulation.setDeviceMetricsOverride", width=1000, height=700, deviceScaleFactor=1, mobile=False)
    page.b.call("Emulation.setEmulatedMedia", features=[{"name": "prefers-color-scheme", "value": "light"}])
    page.open(file_url(folder / "index.html") + "#SAMP002.html")
    page.give_file(sample)
    shown(page, "#SAMP002.html")
    png = base64.b64decode(page.b.call("Page.captureScreenshot", format="png")["data"])
    ok = png[:8] == b"\x89PNG\r\n\x1a\n" and int.from_bytes(png[16:20], "big") == 1000
    check(ok, "a screenshot of the Editing page, 1000 pixels wide (%d bytes)" % len(png))
    if keep:
        os.makedirs(keep, exist_ok=True)
        (Path(keep) / "web-reader.png").write_bytes(png)
    page.errors()


def shaped_guides(page, kivra, folder, guides, work):
    """Every page of a few shaped guides, in the reader and in the export."""
    compared = 0
    for db in sorted(guides.glob("SHAPE*.NG"))[:12]:
        site = work / ("site-" + db.stem)
        r = subprocess.run([kivra, "--html", "--quiet", str(site), str(db)], capture_output=True, timeout=60, env=EXPORT_ENV)
        if not check(r.returncode == 0, "%s exported" % db.name):
            continue
        pages = sorted(p.name for p in site.glob("*.html") if p.name not in ("entries.html", "search.html")
                       and not p.name.startswith("entries-"))
        if len(pages) > 25:
            continue
        expected = {}
        for name in pages:
            page.open(file_url(site / name))
            expected[name] = page.shown_page()
        page.open(file_url(folder / "index.html"))
        page.give_file(db)
        page.wait_for("document.getElementById('reader-status').textContent === %s" % json.dumps(db.name + " is open."))
        differ = []
        for name in pages:
            place = "" if name == "index.html" else "#" + quote(name)
            page.evaluate("location.hash = %s, true" % json.dumps(place))
            shown(page, place)
            got = page.shown_page()
            differ += ["%s (%s)" % (name, what) for what in ("text", "links", "title") if got[what] != expected[name][what]]
        check(differ == [], "%s: %d pages show the export's visible text, links and title%s" %
              (db.name, len(pages), "" if differ == [] else "; these differ: %s" % differ))
        compared += 1
    check(compared >= 4, "shaped guides compared page by page: %d" % compared)
    errors = page.errors()
    check(errors == [], "no console error on the shaped guides: %s" % errors)


def full_run_line(kivra, db, work):
    """The exit status of a full run of db and the first line it ends with."""
    run = work / "full"
    shutil.rmtree(run, ignore_errors=True)
    run.mkdir()
    shutil.copy(db, run / db.name)
    r = subprocess.run([kivra, db.name, "/Q"], cwd=run, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return r.returncode, r.stdout.decode("latin-1").split("\r\n")[0]


def damaged_table(page, kivra, folder, guides, work):
    names = sorted(p for p in guides.glob("DAMAGE*.NG") if not p.with_suffix(".ARGS").exists())
    check(len(names) > 20, "the damaged table: %d databases" % len(names))
    page.open(file_url(folder / "index.html"))
    for db in names:
        status, line = full_run_line(kivra, db, work)
        page.give_file(db)
        # The reader names what it opened, or says why it could not.
        got = page.wait_for("(() => { const f = document.querySelector('p.failure'); if (f) return 'failure ' + f.textContent;"
                            " const s = document.getElementById('reader-status').textContent;"
                            " return s === %s ? 'open ' + (document.getElementById('guide-note') || {textContent: ''}).textContent"
                            " : ''; })()" % json.dumps(db.name + " is open."))
        if status == 0:
            ok = got == "open "
        elif got.startswith("failure "):
            ok = got == "failure %s: %s" % (db.name, line)
        else:
            ok = got.startswith("open ") and ('("%s")' % line) in got
        check(ok, "%s (%s): the page shows %r" % (db.name, line, got))
        # The next file replaces the message: the page is made afresh for it.
        page.open(file_url(folder / "index.html"))
    errors = page.errors()
    check(errors == [], "no console error on the damaged databases: %s" % errors)


def csp(page, folder):
    page.open(file_url(folder / "index.html"))
    page.errors()
    got = page.evaluate("""(async () => {
      const refused = [];
      document.addEventListener('securitypolicyviolation', (e) => refused.push(e.effectiveDirective));
      const inline = document.createElement('script');
      inline.textContent = 'window.inlineRan = true;';
      document.body.append(inline);
      const foreign = document.createElement('script');
      foreign.src = 'https://example.invalid/x.js';
      document.body.append(foreign);
      let fetched = 'no';
      try { await fetch('https://example.invalid/'); fetched = 'yes'; } catch (e) { fetched = 'refused'; }
      await new Promise((r) => setTimeout(r, 200));
      return JSON.stringify({ inline: window.inlineRan === true, fetched, refused: refused.sort() });
    })()""")
    got = json.loads(got)
    check(not got["inline"], "the CSP: an inline script does not run")
    check(got["fetched"] == "refused", "the CSP: a request to another origin is refused")
    check(got["refused"] == ["connect-src", "script-src-elem", "script-src-elem"],
          "the CSP reports each refusal: %s" % got["refused"])
    meta = page.evaluate("document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
    check("'unsafe-inline'" not in meta and "default-src 'none'" in meta, "the CSP: %s" % meta)
    page.errors()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".wasm": "application/wasm", ".js": "text/javascript", ".mjs": "text/javascript",
                      ".css": "text/css", ".html": "text/html", "": "application/octet-stream"}

    def log_message(self, *args):
        pass


def from_host(page, folder, sample, work):
    served = work / "served"
    shutil.copytree(folder, served)
    shutil.copy(sample, served / "SAMPLE.NG")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=str(served)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        base = "http://127.0.0.1:%d/" % server.server_address[1]
        page.open(base + "index.html?url=SAMPLE.NG#SAMP002.html#s0000071F")
        shown(page, "#SAMP002.html#s0000071F")
        check(in_view(page, "s0000071F"),
              "?url=SAMPLE.NG on the page's own host opens the guide at the place the address names")
        page.open(base + "index.html?url=NONE.NG")
        got = page.wait_for("(document.querySelector('p.failure') || {}).textContent")
        check(got == "NONE.NG: 404 File not found", "?url= of a file the host lacks: %r" % got)
        page.errors()
        page.open(base + "index.html?url=http://localhost:1/X.NG")
        got = page.wait_for("(document.querySelector('p.failure') || {}).textContent")
        check(got == "http://localhost:1/X.NG: the reader opens databases of its own host only", "?url= of another host: %r" % got)
        errors = page.errors()
        check(errors == [], "no console error from the web host: %s" % errors)
    finally:
        server.shutdown()


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    binary = argv[1]
    kivra = os.path.abspath(argv[2])
    folder, sample, guides = (Path(a).resolve() for a in argv[3:6])
    work = Path(tempfile.mkdtemp(prefix="kivra-web-reader-"))
    try:
        site = work / "site"
        r = subprocess.run([kivra, "--html", "--quiet", str(site), str(sample)], capture_output=True, timeout=60,
                           env=EXPORT_ENV)
        if not check(r.returncode == 0, "the sample exported"):
            return 1
        page = Page(binary)
        try:
            for step in (lambda: reader_in_browser(page, folder, sample, site),
                         lambda: screenshot(page, folder, sample, os.environ.get("KIVRA_SCREENSHOTS")),
                         lambda: shaped_guides(page, kivra, folder, guides, work),
                         lambda: damaged_table(page, kivra, folder, guides, work),
                         lambda: csp(page, folder),
                         lambda: from_host(page, folder, sample, work),
                         lambda: readers_needs(binary, folder, sample, work)):
                try:
                    step()
                except (RuntimeError, OSError, ValueError, KeyError) as e:
                    check(False, "the browser: %s" % e)
        finally:
            page.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("web reader in browser: %d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("web reader in browser: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
