#!/usr/bin/env python3
"""The exported sites as readers with needs meet them, in a headless browser driven through its
DevTools protocol (cdp.py); run by CTest (tests/browser.cmake).

    accessibility.py KIVRA WRITE_GUIDES SAMPLE.NG

Exports the sample, a shaped guide (write_guides' SHAPE021.NG: untitled files, texts wider
than a screen, links that lead nowhere, markup in every text), a guide whose list of entries
goes by letter in parts (PARTS.NG), and a shelf of the sample, the shaped guide, a guide whose
menus are damaged and a file that is no guide, exported with KIVRA_LANG=de-CH. Then, on every
page of the three sites, the shelf's own pages and each guide's start page on the shelf:

  - the page's lang is en (de-CH on the shelf);
  - the first thing that takes the focus is the link that skips to the text (#main, the page's
    <main>); focused, it shows, at least 24 px each way, its text at 4.5:1 or more;
  - the search field has a label, and the page a polite live region for the search's results;
  - in the light and the dark scheme, from the computed styles: every text (links among them)
    at 4.5:1 or more against its background, visited links too; the search field's border and
    the focus ring at 3:1 or more;
  - at 200% zoom (a device scale factor of 2 at half the width) every text's size on the
    screen is twice that at 100%, and the page does not scroll sideways (a wide block scrolls
    inside itself), nor at 360 px;
  - no link or field is smaller than 24 px either way, at 1000 and at 360 px;
  - every page of a site has a title of its own.

The search: typing into a page's field fills its live region with the status line and the
results, whose marks of the query's words stand at 3:1 or more against the results' background
with their text at 4.5:1 on them, in both schemes; Escape empties it. The same on search.html,
and on the shelf, whose results name each guide's title and file.

Screenshots at 1000 px, 360 px and 200% zoom, in both schemes, of a few pages, into WORK/shots;
KIVRA_SCREENSHOTS=DIR also copies those the README shows there (dark.png, zoom.png: the
section of Cursor keys at 200%, phone-dark.png), and KIVRA_SHOTS_ALL=DIR all of them. The browser: KIVRA_CHROMIUM (a path or a command name), else chromium, else
chromium-browser on PATH; without one the test reports itself skipped.

Exit status: 0 passed, 1 failed, 77 skipped (no browser).
"""

import base64
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

SKIP = 77
# The shaped guide of the check, and a word its texts hold.
SHAPE_SEED = 21
SHAPE_WORD = "record"
# The problems of one kind shown for a page; the rest are counted.
SHOWN = 5

failures = 0


def fail(message):
    global failures
    failures += 1
    print("FAIL: " + message, file=sys.stderr)


def passed(message):
    print("ok: " + message)


# The checks that run in the page. Each returns a list of problems, each a line of text.
PAGE_JS = r"""
(() => {
const parse = (c) => {
  const m = /rgba?\(([^)]*)\)/.exec(c);
  if (!m) return null;
  const p = m[1].split(/[\s,\/]+/).filter((x) => x !== "").map(Number);
  return {r: p[0], g: p[1], b: p[2], a: p.length > 3 ? p[3] : 1};
};
const over = (top, under) => ({
  r: top.r * top.a + under.r * (1 - top.a),
  g: top.g * top.a + under.g * (1 - top.a),
  b: top.b * top.a + under.b * (1 - top.a),
  a: 1,
});
const lum = (c) => {
  const f = (v) => {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
};
const ratio = (x, y) => {
  const a = lum(x), b = lum(y);
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
};
const hex = (c) => "#" + [c.r, c.g, c.b].map((v) => Math.round(v).toString(16).padStart(2, "0")).join("");
// The colour behind an element: its own background and those of its ancestors, laid over one
// another down to the first opaque one (the canvas's when none is).
const background = (el) => {
  const layers = [];
  for (let e = el; e; e = e.parentElement) {
    const c = parse(getComputedStyle(e).backgroundColor);
    if (c && c.a > 0) {
      layers.push(c);
      if (c.a >= 1) break;
    }
  }
  const dark = matchMedia("(prefers-color-scheme: dark)").matches;
  let bg = dark ? {r: 18, g: 18, b: 18, a: 1} : {r: 255, g: 255, b: 255, a: 1};
  for (let i = layers.length - 1; i >= 0; i--) bg = over(layers[i], bg);
  return bg;
};
const named = (el) => {
  let s = el.tagName.toLowerCase();
  if (el.id) s += "#" + el.id;
  if (el.className && typeof el.className === "string") s += "." + el.className.trim().split(/\s+/).join(".");
  const t = (el.textContent || "").trim().replace(/\s+/g, " ");
  return s + (t ? " \"" + t.slice(0, 40) + "\"" : "");
};
const skip = () => document.querySelector("body > a.skip");
// The elements that hold text of their own that the page shows.
const texts = () => {
  const out = new Set();
  const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    if (n.nodeValue.trim() === "") continue;
    const el = n.parentElement;
    if (!el || el.closest("noscript, script, style") || el.closest("a.skip")) continue;
    if (!el.checkVisibility({checkOpacity: true, checkVisibilityCSS: true})) continue;
    out.add(el);
  }
  return Array.from(out);
};
const colour = (el, prop) => {
  const c = parse(getComputedStyle(el)[prop]);
  return over(c, background(el));
};
// The colour that a custom property of the style sheet names, through an element of its own.
const property = (name) => {
  const probe = document.createElement("span");
  probe.style.color = "var(" + name + ")";
  document.body.append(probe);
  const c = parse(getComputedStyle(probe).color);
  probe.remove();
  return c;
};
const targets = () => Array.from(document.querySelectorAll("a[href], input, button, select, textarea"))
  .filter((el) => el !== skip() && el.checkVisibility({checkVisibilityCSS: true}))
  .filter((el) => { const r = el.getBoundingClientRect(); return r.width > 0 && r.height > 0; });
const small = (el) => { const r = el.getBoundingClientRect(); return r.width < 23.99 || r.height < 23.99; };
const size = (el) => { const r = el.getBoundingClientRect(); return r.width.toFixed(1) + "x" + r.height.toFixed(1); };

window.__checks = {
  // What every page has: its language, the skip link first, a labelled field, a live region.
  frame(lang) {
    const p = [];
    if (document.documentElement.lang !== lang) p.push("lang is \"" + document.documentElement.lang + "\", not " + lang);
    const first = document.querySelector("a[href], input, button, select, textarea, [tabindex]");
    const s = skip();
    if (!s || first !== s || document.body.firstElementChild !== s) {
      p.push("the first to take the focus is " + (first ? named(first) : "nothing") + ", not the skip link");
    } else {
      const main = document.getElementById("main");
      if (s.getAttribute("href") !== "#main" || !main || main.tagName !== "MAIN") p.push("the skip link leads elsewhere than <main>");
      s.focus();
      const r = s.getBoundingClientRect();
      if (document.activeElement !== s) p.push("the skip link takes no focus");
      if (r.top < 0 || r.left < 0 || small(s)) p.push("the focused skip link shows at " + size(s) + " +" + r.left + "+" + r.top);
      const c = ratio(colour(s, "color"), background(s));
      if (c < 4.5) p.push("the focused skip link's text stands at " + c.toFixed(2) + ":1");
      s.blur();
    }
    const field = document.getElementById("search-field");
    if (!field) {
      p.push("no search field");
    } else {
      const label = (field.getAttribute("aria-label") || "").trim() ||
                    Array.from(field.labels || []).map((l) => l.textContent.trim()).join(" ");
      if (!label) p.push("the search field has no label");
    }
    const live = Array.from(document.querySelectorAll("[aria-live]"));
    if (live.length === 0 || live.some((el) => el.getAttribute("aria-live") !== "polite")) {
      p.push("live regions: " + live.map((el) => named(el) + " " + el.getAttribute("aria-live")).join(", "));
    }
    const results = document.getElementById("search-results");
    const region = results ? results.closest("[aria-live]") : document.getElementById("search-panel");
    if (!region || region.getAttribute("aria-live") !== "polite" ||
        (results && !region.contains(document.getElementById("search-status")))) {
      p.push("the search's results stand in no polite live region");
    }
    return p;
  },
  // Text at 4.5:1, visited links too; the field's border and the focus ring at 3:1; marks at 3:1
  // against what is around them.
  contrast() {
    const p = [];
    const low = [];
    for (const el of texts()) {
      const c = ratio(colour(el, "color"), background(el));
      if (c < 4.5) low.push(named(el) + " " + c.toFixed(2) + ":1 (" + hex(colour(el, "color")) + " on " + hex(background(el)) + ")");
    }
    if (low.length > 0) p.push(low.length + " texts below 4.5:1: " + low.slice(0, %(shown)d).join("; "));
    const back = background(document.body);
    for (const [name, least] of [["--visited", 4.5], ["--link", 4.5], ["--muted", 4.5], ["--warn", 4.5], ["--focus", 3]]) {
      const c = ratio(over(property(name), back), back);
      if (c < least) p.push(name + " stands at " + c.toFixed(2) + ":1");
    }
    const field = document.getElementById("search-field");
    if (field) {
      const border = colour(field, "borderTopColor");
      for (const [what, bg] of [["the field", background(field)], ["the page", background(field.parentElement)]]) {
        const c = ratio(border, bg);
        if (c < 3) p.push("the search field's border against " + what + ": " + c.toFixed(2) + ":1");
      }
      field.focus();
      const ring = ratio(over(parse(getComputedStyle(field).outlineColor), back), background(field.parentElement));
      if (ring < 3) p.push("the focus ring of the field: " + ring.toFixed(2) + ":1");
      field.blur();
    }
    for (const m of document.querySelectorAll("mark")) {
      const c = ratio(background(m), background(m.parentElement));
      if (c < 3) { p.push("a mark against its surroundings: " + c.toFixed(2) + ":1"); break; }
    }
    return p;
  },
  // The size of each text on the screen, in device pixels, in the order of the page.
  sizes() {
    return texts().map((el) => parseFloat(getComputedStyle(el).fontSize) * devicePixelRatio);
  },
  names() {
    return texts().map(named);
  },
  // No target smaller than 24 px either way; the page never wider than the window.
  layout() {
    const p = [];
    const tiny = targets().filter(small);
    if (tiny.length > 0) p.push(tiny.length + " targets below 24 px: " + tiny.slice(0, %(shown)d).map((el) => named(el) + " " + size(el)).join("; "));
    const root = document.documentElement;
    if (root.scrollWidth > root.clientWidth + 1) p.push("the page scrolls sideways: " + root.scrollWidth + " px in " + root.clientWidth);
    return p;
  },
  marks() { return document.querySelectorAll("mark").length; },
};
return true;
})()
""".replace("%(shown)d", str(SHOWN))


class Page:
    """The browser on one page at a time, its window set as a screen of a size and scale."""

    def __init__(self, browser):
        self.b = browser
        self.b.call("Emulation.setScrollbarsHidden", hidden=True)
        # The page has the focus, as a window in front has: :focus and :focus-visible apply.
        self.b.call("Emulation.setFocusEmulationEnabled", enabled=True)
        self.view(1000, 700, 1)
        self.scheme("light")

    def view(self, width, height, scale, mobile=False):
        self.b.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                    mobile=mobile)
        self.settle()

    def scheme(self, which):
        self.b.call("Emulation.setEmulatedMedia", media="screen",
                    features=[{"name": "prefers-color-scheme", "value": which}])
        self.settle()

    def settle(self):
        # Two frames: the style and the layout of the new emulation are in place.
        try:
            self.b.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))")
        except RuntimeError:
            pass

    def open(self, url):
        # A page opened again at another fragment would only scroll, with no load to wait for.
        if self.b.evaluate("location.href.split('#')[0]") == url.split("#")[0]:
            self.b.open("about:blank")
        self.b.open(url)
        self.b.wait_for("document.readyState === 'complete'")
        self.b.evaluate(PAGE_JS)
        self.settle()

    def run(self, check, *args):
        return self.b.evaluate("window.__checks.%s(%s)" % (check, ", ".join(json.dumps(a) for a in args)))

    def shot(self, path):
        self.settle()
        data = self.b.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def exceptions(self):
        found = [e for e in self.b.events if e.get("method") == "Runtime.exceptionThrown"]
        self.b.events = [e for e in self.b.events if e.get("method") != "Runtime.exceptionThrown"]
        return [json.dumps(e["params"]["exceptionDetails"].get("exception", {}).get("description", ""))[:200]
                for e in found]


def file_url(path):
    return "file://" + "/".join(part.replace("%", "%25").replace(" ", "%20").replace("#", "%23").replace("?", "%3F")
                                for part in path.split("/"))


def check_page(page, path, lang, label):
    """Every check of one page; returns the page's title."""
    page.view(1000, 700, 1)
    page.scheme("light")
    page.open(file_url(path))
    problems = []
    problems += page.run("frame", lang)
    problems += readers_needs(page)
    title = page.b.evaluate("document.title")
    problems += ["script error: " + e for e in page.exceptions()]
    if problems:
        for p in problems:
            fail(label + ": " + p)
    else:
        passed(label + ": lang, skip link, labelled field, live region, contrast in both schemes, 200% zoom, targets")
    return title


def readers_needs(page):
    """The problems of the page open in the light scheme at 1000 px: its contrast in both
    schemes, its texts at 200% zoom, its targets and its width at 1000 px, 200% and 360 px.
    Leaves the window at 360 px."""
    problems = []
    for scheme in ("light", "dark"):
        page.scheme(scheme)
        problems += [scheme + ": " + p for p in page.run("contrast")]
    page.scheme("light")
    problems += ["1000 px: " + p for p in page.run("layout")]
    at100 = page.run("sizes")
    names = page.run("names")
    page.view(500, 350, 2)
    at200 = page.run("sizes")
    problems += ["200%: " + p for p in page.run("layout")]
    if len(at100) != len(at200):
        problems.append("200%%: %d texts where 100%% shows %d" % (len(at200), len(at100)))
    else:
        off = [names[k] + " %.1f px, %.1f px at 100%%" % (at200[k], at100[k])
               for k in range(len(at100)) if abs(at200[k] - 2 * at100[k]) > 0.01]
        if off:
            problems.append("200%%: %d texts not twice their size: %s" % (len(off), "; ".join(off[:SHOWN])))
    page.view(360, 740, 1, mobile=True)
    problems += ["360 px: " + p for p in page.run("layout")]
    return problems


def check_site(page, site, lang, label, pages=None):
    """Every page of a site (or those named), and that the titles of all its pages (as the
    browser reads them, or from the files) are all different."""
    every = sorted(n for n in os.listdir(site) if n.endswith(".html"))
    titles = {}
    for name in every:
        if pages is None or name in pages:
            title = check_page(page, os.path.join(site, name), lang, label + "/" + name)
        else:
            with open(os.path.join(site, name), encoding="utf-8") as f:
                title = html.unescape(re.search("<title>(.*?)</title>", f.read(), re.S).group(1))
        titles.setdefault(title, []).append(name)
    shared = {t: n for t, n in titles.items() if len(n) > 1}
    if shared:
        fail(label + ": pages share a title: " + "; ".join("%s: %s" % (t, ", ".join(n)) for t, n in shared.items()))
    else:
        passed("%s: %d pages, each with a title of its own" % (label, len(every)))


def check_search(page, url, query, label, on_page=False):
    """The results of a query: on a search page from its address, else typed into the field;
    they fill a polite live region whose marks stand out in both schemes; Escape empties the
    panel. Returns the results' lines."""
    page.view(1000, 700, 1)
    page.scheme("light")
    if not on_page:
        page.open(url)
        page.b.type_into_field(query)
    else:
        page.open(url + "?q=" + query)
    region = "document.getElementById('search-results') ? document.getElementById('search-results')" \
             ".closest('[aria-live]') : document.getElementById('search-panel')"
    page.b.wait_for("(() => { const r = %s; return r && r.querySelector('li') !== null; })()" % region)
    problems = []
    if page.b.evaluate("(() => { const r = %s; return r.getAttribute('aria-live') === 'polite' && "
                       "r.querySelector('.search-status').textContent.length > 0; })()" % region) is not True:
        problems.append("the status line and the results are not in a polite live region")
    if page.run("marks") == 0:
        problems.append("no word of the query is marked")
    for scheme in ("light", "dark"):
        page.scheme(scheme)
        problems += [scheme + ": " + p for p in page.run("contrast")]
    page.scheme("light")
    problems += page.run("layout")
    lines = page.b.evaluate("(() => { const r = %s; return Array.from(r.querySelectorAll('li'))"
                            ".map((li) => li.textContent); })()" % region)
    if not on_page:
        page.b.evaluate("document.getElementById('search-field').focus(), true")
        page.b.key("Escape", "Escape", 27)
        if page.b.evaluate("document.getElementById('search-panel').childElementCount") != 0:
            problems.append("Escape leaves the panel full")
    problems += ["script error: " + e for e in page.exceptions()]
    for p in problems:
        fail(label + ": " + p)
    if not problems:
        passed(label + ": %d results in a polite live region, their marks at 3:1 in both schemes" % len(lines))
    return lines


def screenshots(page, shots, pages):
    """Each page at 1000 px, 360 px and 200% zoom, light and dark."""
    views = [("1000", (1000, 700, 1, False)), ("360", (360, 740, 1, True)), ("zoom", (500, 350, 2, False))]
    for name, url in pages:
        for scheme in ("light", "dark"):
            for view, (w, h, scale, mobile) in views:
                page.view(w, h, scale, mobile)
                page.scheme(scheme)
                page.open(url)
                png = os.path.join(shots, "%s-%s-%s.png" % (name, scheme, view))
                page.shot(png)
                with open(png, "rb") as f:
                    head = f.read(24)
                want = (w * scale, h * scale)
                got = (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big"))
                if head[:8] != b"\x89PNG\r\n\x1a\n" or got != want:
                    fail("%s: no %dx%d PNG image" % (png, want[0], want[1]))
    passed("screenshots in " + shots)


def export(kivra, out, dbs, env_extra=None, status=0):
    env = dict(os.environ)
    env.pop("KIVRA_LANG", None)
    env.update(env_extra or {})
    r = subprocess.run([kivra, "--html", "--quiet", out] + dbs, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                       timeout=120)
    if r.returncode != status:
        fail("kivra --html %s %s: status %d, %r %r" % (out, " ".join(dbs), r.returncode, r.stdout, r.stderr))
        return False
    return True


def find_browser():
    wanted = os.environ.get("KIVRA_CHROMIUM")
    if wanted:
        return shutil.which(wanted), "KIVRA_CHROMIUM=%s is no program" % wanted
    return shutil.which("chromium") or shutil.which("chromium-browser"), \
        "no browser: neither chromium nor chromium-browser is on PATH (Debian package chromium), KIVRA_CHROMIUM is not set"


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    kivra, write_guides, sample = argv[1:]
    browser, why = find_browser()
    if not browser:
        print("SKIP: " + why)
        return SKIP
    work = tempfile.mkdtemp(prefix="kivra-a11y-")
    try:
        return run(browser, kivra, write_guides, sample, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(browser, kivra, write_guides, sample, work):
    guides = os.path.join(work, "guides")
    subprocess.run([write_guides, guides, str(SHAPE_SEED + 1)], check=True, stdout=subprocess.DEVNULL)
    shape = os.path.join(guides, "SHAPE%03d.NG" % SHAPE_SEED)
    parts = os.path.join(guides, "PARTS.NG")
    # The guide whose menus are damaged ("Bad menu structure."), titled Hardening, and a text
    # file that is no guide.
    with open(os.path.join(guides, "GUIDES.TXT")) as f:
        damaged = next(line.split("\t")[0] for line in f if line.rstrip("\n").endswith("id 3 in place of the menu"))
    shelf_dbs = os.path.join(work, "shelf-dbs")
    os.makedirs(shelf_dbs)
    for src, name in [(sample, "SAMPLE.NG"), (shape, "SHAPE.NG"), (os.path.join(guides, damaged), "HELP.NG")]:
        shutil.copyfile(src, os.path.join(shelf_dbs, name))
    with open(os.path.join(shelf_dbs, "NOTES.NG"), "w") as f:
        f.write("These are notes, not a guide.\n" * 20)

    sites = {name: os.path.join(work, name) for name in ("sample", "shape", "parts", "shelf")}
    ok = export(kivra, sites["sample"], [sample]) and export(kivra, sites["shape"], [shape]) and \
        export(kivra, sites["parts"], [parts])
    dbs = [os.path.join(shelf_dbs, n) for n in ("SAMPLE.NG", "SHAPE.NG", "HELP.NG", "NOTES.NG")]
    ok = export(kivra, sites["shelf"], dbs, {"KIVRA_LANG": "de-CH"}, status=9) and ok
    if not ok:
        return 1
    shelf_page = open(os.path.join(sites["shelf"], "index.html"), encoding="utf-8").read()
    for line in ("<p class=\"incomplete\">HELP.NG \u2014 Hardening: its export ended with &quot;Bad menu structure.&quot;, "
                 "so it has no pages.</p>",
                 "<p class=\"incomplete\">NOTES.NG: its export ended with &quot;Not a valid NG database file.&quot;, "
                 "so it has no pages.</p>"):
        if line.replace("&quot;", "\"") in shelf_page:
            passed("the shelf names the failed guide: " + html.unescape(re.sub("<[^>]*>", "", line)))
        else:
            fail("the shelf lacks the line " + line)

    b = cdp.Browser(browser)
    try:
        page = Page(b)
        check_site(page, sites["sample"], "en", "sample")
        check_site(page, sites["shape"], "en", "shaped guide")
        # Of the guide of parts, the index pages and two of its 60 pages much alike.
        check_site(page, sites["parts"], "en", "parts", [
            "index.html", "entries.html", "entries-0.html", "entries-A.html", "entries-A-2.html", "entries-B.html",
            "entries-S.html", "search.html", "PART001.html", "PART050.html"])
        check_site(page, sites["shelf"], "de-CH", "shelf", ["index.html", "search.html", "SAMPLE/index.html",
                                                            "SAMPLE/SAMP002.html", "SHAPE/index.html"])

        # The search, typed into a page and from a search page's address.
        check_search(page, file_url(os.path.join(sites["sample"], "SAMP001.html")), "cursor", "sample, typed")
        check_search(page, file_url(os.path.join(sites["sample"], "search.html")), "cursor", "sample/search.html",
                     on_page=True)
        check_search(page, file_url(os.path.join(sites["shape"], "SHAP002.html")), SHAPE_WORD, "shaped guide, typed")
        check_search(page, file_url(os.path.join(sites["shape"], "search.html")), SHAPE_WORD,
                     "shaped guide/search.html", on_page=True)
        lines = check_search(page, file_url(os.path.join(sites["shelf"], "search.html")), "cursor", "shelf/search.html",
                             on_page=True)
        for guide in ("Sample Guide (SAMPLE.NG)", "(SHAPE.NG)"):
            if any(guide in line for line in lines):
                passed("the shelf's results name " + guide)
            else:
                fail("no result of the shelf names %s: %s" % (guide, lines[:3]))

        shots = os.path.join(work, "shots")
        os.makedirs(shots)
        screenshots(page, shots, [
            ("index", file_url(os.path.join(sites["sample"], "index.html"))),
            ("SAMP002", file_url(os.path.join(sites["sample"], "SAMP002.html"))),
            ("keys", file_url(os.path.join(sites["sample"], "SAMP002.html")) + "#s00000580"),
            ("search", file_url(os.path.join(sites["sample"], "search.html")) + "?q=cursor"),
            ("letters", file_url(os.path.join(sites["parts"], "entries-A-2.html"))),
            ("shelf", file_url(os.path.join(sites["shelf"], "index.html"))),
        ])
        keep = os.environ.get("KIVRA_SHOTS_ALL")
        if keep:
            os.makedirs(keep, exist_ok=True)
            for name in os.listdir(shots):
                shutil.copy(os.path.join(shots, name), keep)
        readme = os.environ.get("KIVRA_SCREENSHOTS")
        if readme:
            os.makedirs(readme, exist_ok=True)
            for src, dst in [("SAMP002-dark-1000", "dark"), ("keys-light-zoom", "zoom"),
                             ("SAMP002-dark-360", "phone-dark")]:
                shutil.copyfile(os.path.join(shots, src + ".png"), os.path.join(readme, dst + ".png"))
    except (RuntimeError, StopIteration, OSError, ValueError) as e:
        fail("the browser: " + str(e))
    finally:
        b.close()
    if failures:
        print("accessibility: %d check(s) failed" % failures, file=sys.stderr)
        return 1
    print("accessibility: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
