#!/usr/bin/env python3
"""The site's search as a reader types it, in a headless browser driven through its DevTools
protocol (cdp.py); run by CTest (tests/browser.cmake).

    search_table.py KIVRA WRITE_GUIDES

Exports write_guides' QUERIES.NG and PAGES.NG, and a shelf of QUERIES.NG and PAGES.NG, then:

  - for each query of the table, search.html?q=QUERY lists the expected first results in
    order (each result's text, and for some the line it shows), and every result's link
    leads to an element of its page;
  - "café" typed decomposed (NFD) into the field finds what "café" finds;
  - on PAGES.NG, "cursor" says "250 results", shows 100 a page, "More results" leads to page 2
    and 3 (50), and the union of the pages is every result exactly once; page 4 says that it is
    past the last page;
  - on the shelf, "cursor" finds the texts of PAGES.NG and &guide=QUERIES limits a query to
    that guide.

Exit status: 0 passed, 1 failed, 77 skipped (no browser).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

SKIP = 77
failures = 0

# query: the texts of the first results, in order; a result given as (text, line) also shows
# that line.
TABLE = [
    ("default", ["default", "file default short SWITCH", "object macro default"]),
    ("DEFAULT", ["default", "file default short SWITCH", "object macro default"]),
    ("C++", [("C++ classes", "Classes of C++ and their templates.")]),
    ("c#", ["C# notes"]),
    ("3.14", [("Numbers", "3.14 and 1,000")]),
    (".NET", [("Frameworks", "The .NET runtime")]),
    ("x-ray", [("Frameworks", "an x-ray view")]),
    ("cafe", [("C++ classes", "Café is no language."), ("Words", "a café on the corner")]),
    ("CAFÉ", [("C++ classes", "Café is no language."), ("Words", "a café on the corner")]),
    ("UBER", [("Words", "Über alles")]),
    ("naive", [("Words", "a naïve reader")]),
    ("print", [("Words", "send it to the printer")]),
    ("quick brown", [("Words", "the quick brown fox jumps"), ("Apart", "brown, then quick")]),
    ("default value", ["object macro default"]),
]


def fail(message):
    global failures
    failures += 1
    print("FAIL: " + message, flush=True)


def passed(message):
    print("ok: " + message, flush=True)


def file_url(path):
    return "file://" + urllib.parse.quote(os.path.abspath(path))


def export(kivra, out, dbs):
    r = subprocess.run([kivra, "--html", "--quiet", out] + dbs, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=120)
    if r.returncode != 0:
        fail("kivra --html %s: status %d, %r" % (out, r.returncode, r.stdout + r.stderr))
        return False
    return True


def results(b, url, done):
    """The page at url once its search is done (data-search-done == done): the status line and
    each result as [text, line, href, whether the href names an element of its page]."""
    b.open(url)
    b.wait_for("document.documentElement.dataset.searchDone === %s" % json.dumps(done))
    return b.evaluate("""(() => ({
      status: document.getElementById('search-status').textContent,
      items: Array.from(document.querySelectorAll('#search-results li')).map((li) => {
        const a = li.querySelector('a');
        const line = li.querySelector('.line');
        return [a.textContent, line ? line.textContent : null, a.href];
      }),
      more: (() => { const m = document.querySelector('#search-more a'); return m ? m.href : null; })(),
    }))()""")


def leads_somewhere(b, href):
    """Whether href names a page whose element of its fragment exists."""
    page, _, fragment = href.partition("#")
    b.open(page)
    if not fragment:
        return True
    return b.evaluate("document.getElementById(%s) !== null" % json.dumps(urllib.parse.unquote(fragment)))


def check_table(b, site):
    hrefs = set()
    for query, want in TABLE:
        got = results(b, file_url(os.path.join(site, "search.html")) + "?q=" + urllib.parse.quote(query), query)
        items = got["items"]
        shown = []
        ok = len(items) >= len(want)
        for k, w in enumerate(want):
            text, line = (w, None) if isinstance(w, str) else w
            if k >= len(items):
                break
            item = items[k]
            shown.append(item[0] + (" | " + item[1] if item[1] else ""))
            if " ".join(item[0].split()) != text or (line is not None and item[1] != line):
                ok = False
        for item in items:
            hrefs.add(item[2])
        if ok:
            passed("search.html?q=%s: %s" % (query, "; ".join(shown)))
        else:
            fail("search.html?q=%s: wanted %r, got %r" % (query, want,
                                                          [i[0] + (" | " + i[1] if i[1] else "") for i in items]))
    for href in sorted(hrefs):
        if not leads_somewhere(b, href):
            fail("a result leads to %s, which has no such element" % href)
    passed("%d links of the results lead to their sections" % len(hrefs))


def check_decomposed(b, site):
    url = file_url(os.path.join(site, "index.html"))
    b.open(url)
    decomposed = "cafe\u0301"
    b.type_into_field(decomposed)
    b.wait_for("document.documentElement.dataset.searchDone === %s" % json.dumps(decomposed))
    texts = b.evaluate("Array.from(document.querySelectorAll('#search-panel li a')).map((a) => a.textContent)")
    if texts and texts[0] == "C++ classes" and "Words" in texts:
        passed("café typed decomposed finds %r" % texts)
    else:
        fail("café typed decomposed finds %r" % texts)


def check_pages(b, site):
    base = file_url(os.path.join(site, "search.html"))
    seen = []
    page = 1
    url = base + "?q=cursor"
    while url:
        got = results(b, url, "cursor" + ("\npage %d" % page if page > 1 else ""))
        if not got["status"].startswith("250 results for"):
            fail("page %d of cursor: the status says %r" % (page, got["status"]))
        want = 100 if page < 3 else 50
        if len(got["items"]) != want:
            fail("page %d of cursor: %d results, not %d" % (page, len(got["items"]), want))
        seen += [i[2] for i in got["items"]]
        url = got["more"]
        if url and "page=%d" % (page + 1) not in url:
            fail("page %d of cursor: More results leads to %s" % (page, url))
        page += 1
        if page > 5:
            break
    if page == 4 and len(seen) == 250 and len(set(seen)) == 250:
        passed("cursor: 250 results on 3 pages, each result once, More results on the first two")
    else:
        fail("cursor: %d pages, %d results, %d of them distinct" % (page - 1, len(seen), len(set(seen))))
    got = results(b, base + "?q=cursor&page=4", "cursor\npage 4")
    if "past the last page" in got["status"] and not got["items"]:
        passed("page 4 of cursor: %s" % got["status"])
    else:
        fail("page 4 of cursor: %r with %d results" % (got["status"], len(got["items"])))


def check_shelf(b, shelf):
    base = file_url(os.path.join(shelf, "search.html"))
    got = results(b, base + "?q=cursor", "cursor")
    if got["status"].startswith("250 results for") and all("/PAGES/" in i[2] for i in got["items"]):
        passed("the shelf: cursor finds the 250 texts of PAGES")
    else:
        fail("the shelf: cursor gives %r, %r" % (got["status"], [i[2] for i in got["items"][:3]]))
    got = results(b, base + "?q=text", "text")
    guides = {i[2].split("/")[-2] for i in got["items"]}
    if guides != {"PAGES"}:
        fail("the shelf: text finds results in %r" % guides)
    got = results(b, base + "?q=default&guide=QUERIES", "default")
    if got["items"] and all("/QUERIES/" in i[2] for i in got["items"]) and got["items"][0][0] == "default":
        passed("the shelf: &guide=QUERIES finds default in QUERIES alone, first")
    else:
        fail("the shelf: &guide=QUERIES gives %r" % [i[:1] + i[2:] for i in got["items"]])
    got = results(b, base + "?q=cursor&guide=QUERIES", "cursor")
    if got["items"]:
        fail("the shelf: &guide=QUERIES finds cursor in %r" % [i[2] for i in got["items"][:3]])
    else:
        passed("the shelf: &guide=QUERIES finds no cursor: %s" % got["status"])


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    kivra, write_guides = argv[1:]
    wanted = os.environ.get("KIVRA_CHROMIUM")
    browser = shutil.which(wanted) if wanted else shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        print("SKIP: no browser: neither chromium nor chromium-browser is on PATH (Debian package chromium)")
        return SKIP
    work = tempfile.mkdtemp(prefix="kivra-search-")
    try:
        guides = os.path.join(work, "guides")
        r = subprocess.run([write_guides, guides, "0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if r.returncode != 0:
            fail("write_guides: %r" % r.stderr)
            return 1
        queries = os.path.join(guides, "QUERIES.NG")
        pages = os.path.join(guides, "PAGES.NG")
        sites = {name: os.path.join(work, name) for name in ("queries", "pages", "shelf")}
        if not (export(kivra, sites["queries"], [queries]) and export(kivra, sites["pages"], [pages]) and
                export(kivra, sites["shelf"], [queries, pages])):
            return 1
        b = cdp.Browser(browser)
        try:
            check_table(b, sites["queries"])
            check_decomposed(b, sites["queries"])
            check_pages(b, sites["pages"])
            check_shelf(b, sites["shelf"])
        finally:
            b.close()
    except RuntimeError as e:
        fail(str(e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("search table: %d check(s) failed" % failures if failures else "search table: all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
