#include "writers/site/search_script.h"

#include "io/text_out.h"
#include "writers/site/search_words.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

// The script of every page, of a guide's site and of the shelf of several guides. It works
// from file: URLs: the index's files are scripts that it adds to the page when a query needs
// them (search_index.h), never fetched; on the shelf, those of each guide's folder that
// search-shelf.js lists (shelf_page.h). On every page: "/" focuses the search field, typing
// shows the first results in the panel under the navigation line, Escape empties both, Enter
// opens the first result (or, with none, the search page, which says so). On search.html the
// results of ?q=WORDS fill the page. Either way the status line and the results stand in a
// polite live region, each answer put there whole, so that a screen reader announces it once.
// On every page, each text block notes its widest line (--cols), by which the style sheet
// scales it to the width of a printed page.
//
// Ranking: menu items and entries whose text holds every word of the query, then those whose
// words begin with them, then sections whose heading holds them, then sections whose lines
// hold them; each group in guide order, a place that an earlier result leads to shown once. On
// the shelf, each group holds the places of every guide, guide after guide in the shelf's
// order, and each result names its guide.
const char ScriptHead[] = R"js(// The search of a guide's site or of a shelf of guides, written by kivra --html.
"use strict";
(function () {
const FOLD = ")js";

const char ScriptBody[] = R"js(";
const WORD_MOST = 32;
const SHOWN = 100;      // results on the search page
const PANEL = 8;        // results under the navigation line of other pages
const SHARDS_MOST = 8;  // files of words that one word of a query may load for its prefixes
const PREFIXED_MOST = 500;
const TYPING_MS = 25;   // the wait after a keystroke for the next one before the search
const DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const fold = new Map();
for (let i = 0; i + 1 < FOLD.length; i += 2) fold.set(FOLD[i], FOLD[i + 1]);
const digit = {};
for (let i = 0; i < DIGITS.length; i++) digit[DIGITS[i]] = i;

// The words of a text, folded, each with where it stands.
function spans(text) {
  const out = [];
  let word = "", count = 0, start = 0, i = 0;
  for (const ch of text) {
    const f = fold.get(ch);
    if (f === undefined) {
      if (count > 0) out.push({word, start, end: i});
      word = "";
      count = 0;
    } else {
      if (count === 0) start = i;
      if (count < WORD_MOST) word += f;
      count++;
    }
    i += ch.length;
  }
  if (count > 0) out.push({word, start, end: i});
  return out;
}
function words(text) {
  const seen = [];
  for (const s of spans(text)) if (!seen.includes(s.word)) seen.push(s.word);
  return seen;
}

// A list of places: gaps in varints of five bits a digit, or "~", the first place, the span
// and a bit for each place of it.
function decode(s) {
  const out = [];
  if (!s) return out;
  let i = 0;
  const next = () => {
    let v = 0, scale = 1, d;
    do {
      d = digit[s[i++]];
      v += (d & 31) * scale;
      scale *= 32;
    } while (d & 32);
    return v;
  };
  if (s[0] === "~") {
    i = 1;
    const first = next();
    next();
    for (let k = 0; i < s.length; k += 6) {
      const d = digit[s[i++]];
      for (let b = 0; b < 6; b++) if (d & (1 << b)) out.push(first + k + b);
    }
    return out;
  }
  let p = -1;
  while (i < s.length) {
    p += next() + 1;
    out.push(p);
  }
  return out;
}
function intersect(lists) {
  if (lists.length === 0) return [];
  let acc = lists[0];
  for (let k = 1; k < lists.length; k++) {
    const b = lists[k], out = [];
    let i = 0, j = 0;
    while (i < acc.length && j < b.length) {
      if (acc[i] === b[j]) { out.push(acc[i]); i++; j++; }
      else if (acc[i] < b[j]) i++;
      else j++;
    }
    acc = out;
  }
  return acc;
}
function union(lists) {
  const all = new Set();
  for (const l of lists) for (const p of l) all.add(p);
  return Array.from(all).sort((a, b) => a - b);
}
function minus(a, b) {
  const drop = new Set(b);
  return a.filter((p) => !drop.has(p));
}

// The index's files, each added to the page once, as a script that hands its data here. A
// guide's site has one index, beside its pages; the shelf of several guides has one in each
// guide's folder, which search-shelf.js lists. A file's data goes to the index of the folder
// that its script element names (data-base).
const indexes = new Map();
function indexAt(base) {
  let x = indexes.get(base);
  if (!x) {
    x = {base, guide: null, map: null, words: [], places: []};
    indexes.set(base, x);
  }
  return x;
}
const handing = () => indexAt((document.currentScript && document.currentScript.dataset.base) || "");
let shelfGuides = null;
window.KivraSearch = {
  map(m) { handing().map = m; },
  words(n, list) { handing().words[n] = list; },
  places(n, list) { handing().places[n] = list; },
  guides(list) { shelfGuides = list; },
};
const loading = new Map();
function load(base, name, take) {
  const src = base + name;
  if (!loading.has(src)) {
    loading.set(src, new Promise((resolve) => {
      const s = document.createElement("script");
      s.src = src;
      s.dataset.base = base;
      s.onload = () => resolve(take());
      s.onerror = () => resolve(null);
      document.head.appendChild(s);
    }));
  }
  return loading.get(src);
}
const loadMap = (x) => load(x.base, "search-map.js", () => x.map);
// The files of words are named by the rank of their first word.
const loadWords = (x, k) => load(x.base, "search-w" + x.map.wordFiles[k] + ".js", () => x.words[x.map.wordFiles[k]]);
// The files of places are named by their first place.
const loadPlaces = (x, first) => load(x.base, "search-p" + first + ".js", () => x.places[first]);
// The last of sorted firsts that is not above v.
function fileOf(firsts, v) {
  let lo = 0, hi = firsts.length - 1, at = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (firsts[mid] <= v) { at = mid; lo = mid + 1; } else hi = mid - 1;
  }
  return at;
}

// On the shelf's pages the script element names the shelf's list of guides (data-shelf): the
// search looks through the index of every guide there, in the shelf's order, and names each
// result's guide.
const shelfFile = document.currentScript ? document.currentScript.dataset.shelf : undefined;
async function searched() {
  if (!shelfFile) return [indexAt("")];
  const list = await load("", shelfFile, () => shelfGuides);
  if (!list) return [];
  return list.map(([folder, name]) => {
    const x = indexAt(folder + "/");
    x.guide = name;
    return x;
  });
}

// A word of the query: its own entry in the index, and those of the words it begins.
async function lookUp(x, w) {
  const found = {exact: null, prefixed: []};
  const map = x.map;
  if (map.words.length === 0) return found;
  const from = fileOf(map.words, w), to = Math.min(fileOf(map.words, w + "\uffff"), from + SHARDS_MOST - 1);
  const files = [];
  for (let k = from; k <= to; k++) files.push(loadWords(x, k));
  for (const list of await Promise.all(files)) {
    if (!list) continue;
    for (const entry of list) {
      if (entry[0] === w) found.exact = entry;
      else if (entry[0].startsWith(w) && found.prefixed.length < PREFIXED_MOST) found.prefixed.push(entry);
    }
  }
  return found;
}
const list = (entry, k) => (entry ? decode(entry[k]) : []);

// What one index answers: its places in the four groups, best first, and the line that shows
// each text's result; null when the index could not be loaded.
async function findIn(x, ws) {
  if (!(await loadMap(x))) return null;
  const found = await Promise.all(ws.map((w) => lookUp(x, w)));
  const whole = intersect(found.map((f) => list(f.exact, 1)));
  const begun = minus(intersect(found.map((f) => union([list(f.exact, 1), ...f.prefixed.map((e) => list(e, 1))]))), whole);
  const headed = intersect(found.map((f) => list(f.exact, 2)));
  const texts = minus(intersect(found.map((f) => union([list(f.exact, 2), list(f.exact, 3)]))), headed);
  // The line of a text's result: the first word of the query that kept one for the place.
  const lines = new Map();
  for (const f of found) {
    if (!f.exact) continue;
    const ps = decode(f.exact[3]), ls = f.exact[4];
    for (let k = 0; k < ls.length && k < ps.length; k++) {
      if (ls[k] !== "_" && !lines.has(ps[k])) lines.set(ps[k], digit[ls[k]]);
    }
  }
  return {x, groups: [whole, begun, headed, texts], lines};
}

// The places that answer a query, best first: group by group, and in each group the places
// of each index in turn (runs of one index's places).
async function find(query) {
  const ws = words(query);
  const answer = {words: ws, runs: [], failed: false};
  if (ws.length === 0) return answer;
  const all = await Promise.all((await searched()).map((x) => findIn(x, ws)));
  const found = all.filter((f) => f !== null);
  if (found.length === 0) {
    answer.failed = true;
    return answer;
  }
  for (let g = 0; g < 4; g++) {
    for (const f of found) if (f.groups[g].length > 0) answer.runs.push({f, places: f.groups[g]});
  }
  return answer;
}

// The records of the first results, a place that an earlier one leads to left out, and
// whether more places answer than those.
async function records(answer, most) {
  const out = [];
  const seen = new Set();
  const runs = answer.runs;
  let r = 0, i = 0;  // the next place: the i-th of run r
  const left = () => {
    while (r < runs.length && i >= runs[r].places.length) { r++; i = 0; }
    return r < runs.length;
  };
  while (left() && out.length < most) {
    // The next places, up to most, and the files that hold them.
    const batch = [];
    for (let br = r, bi = i; batch.length < most && br < runs.length;) {
      if (bi < runs[br].places.length) batch.push({f: runs[br].f, p: runs[br].places[bi++]});
      else { br++; bi = 0; }
    }
    await Promise.all(batch.map(({f, p}) => loadPlaces(f.x, f.x.map.places[fileOf(f.x.map.places, p)])));
    for (const {f, p} of batch) {
      left();
      i++;
      const x = f.x, map = x.map;
      const first = map.places[fileOf(map.places, p)];
      const rec = x.places[first] && x.places[first][p - first];
      if (!rec) continue;
      const page = map.pages[rec[1]];
      const href = x.base + page[0] + (rec[2] ? "#" + rec[2] : "");
      if (seen.has(href)) continue;
      seen.add(href);
      let line = null;
      if (f.lines.has(p) && rec[3]) line = rec[3][f.lines.get(p)];
      out.push({text: rec[0], title: page[1], guide: x.guide, href, line});
      if (out.length >= most) break;
    }
  }
  return {shown: out, more: left()};
}

// Text with the words of the query marked: whole words, and in prefix the words they begin.
function marked(text, ws, prefix) {
  const frag = document.createDocumentFragment();
  let at = 0;
  for (const s of spans(text)) {
    if (!ws.some((w) => s.word === w || (prefix && s.word.startsWith(w)))) continue;
    frag.append(text.slice(at, s.start));
    const m = document.createElement("mark");
    m.textContent = text.slice(s.start, s.end);
    frag.append(m);
    at = s.end;
  }
  frag.append(text.slice(at));
  return frag;
}

// The status line and the results of an answer, into status and list (at once, so that a live
// region around them announces the answer whole).
function render(list, status, query, answer, shown, more) {
  const items = document.createDocumentFragment();
  fill(items, status, query, answer, shown, more);
  list.replaceChildren(items);
}
function fill(list, status, query, answer, shown, more) {
  const q = query.trim();
  if (answer.failed) {
    status.textContent = "The search index could not be loaded.";
    return;
  }
  if (answer.words.length === 0) {
    status.textContent = q ? "No match for \"" + q + "\"." : "";
    return;
  }
  if (shown.length === 0) {
    status.textContent = "No match for \"" + q + "\".";
    return;
  }
  status.textContent = more ? "The first " + shown.length + " results for \"" + q + "\"." :
    shown.length + (shown.length === 1 ? " result" : " results") + " for \"" + q + "\".";
  for (const r of shown) {
    const li = document.createElement("li");
    const a = document.createElement("a");
    a.href = r.href;
    a.append(marked(r.text || r.title, answer.words, r.line === null));
    li.append(a);
    const where = document.createElement("span");
    where.className = "where";
    where.textContent = r.title;
    li.append(" ", where);
    if (r.guide !== null) {
      const guide = document.createElement("span");
      guide.className = "guide";
      guide.textContent = r.guide;
      li.append(" ", guide);
    }
    if (r.line !== null) {
      const line = document.createElement("span");
      line.className = "line";
      line.append(marked(r.line, answer.words, false));
      li.append(line);
    }
    list.append(li);
  }
}

// The search of the field, on the search page or in the panel of another page. The latest
// query wins; Enter waits for its results and opens the first.
const onSearchPage = document.getElementById("search-results") !== null;
let current = null;
// A query typed at the time since (performance.now()); the page notes how long its results
// took from then (data-search-ms) and for which query (data-search-done).
function run(query, since = performance.now()) {
  const started = since;
  const done = find(query).then(async (answer) => {
    const most = onSearchPage ? SHOWN : PANEL;
    const got = answer.failed ? {shown: [], more: false} : await records(answer, most);
    return {query, answer, shown: got.shown, more: got.more, started};
  });
  current = done;
  done.then((r) => {
    if (current !== done) return;
    show(r);
    const root = document.documentElement;
    root.dataset.searchMs = (performance.now() - r.started).toFixed(1);
    root.dataset.searchDone = r.query;
  });
  return done;
}
// The panel of the first results under the navigation line: a live region, empty (and so not
// shown) while the field is.
const panel = () => document.getElementById("search-panel");
function show(r) {
  if (onSearchPage) {
    render(document.getElementById("search-results"), document.getElementById("search-status"), r.query, r.answer,
           r.shown, r.more);
    return;
  }
  const p = panel();
  if (!p) return;
  if (r.query.trim() === "") {
    p.replaceChildren();
    return;
  }
  const status = document.createElement("p");
  status.className = "search-status";
  const list = document.createElement("ol");
  list.className = "results";
  fill(list, status, r.query, r.answer, r.shown, r.more);
  if (r.more) {
    const all = document.createElement("a");
    all.href = "search.html?q=" + encodeURIComponent(r.query);
    all.textContent = "All results";
    status.append(" ", all);
  }
  p.replaceChildren(...(list.firstChild ? [status, list] : [status]));
}

function start() {
  // Each text block's widest line, in characters.
  for (const pre of document.querySelectorAll("pre")) {
    let cols = 0;
    for (const line of pre.textContent.split("\n")) cols = Math.max(cols, Array.from(line).length);
    pre.style.setProperty("--cols", String(Math.max(cols, 1)));
    pre.classList.add("fit");
  }
  const field = document.getElementById("search-field");
  if (!field) return;
  document.addEventListener("keydown", (e) => {
    if (e.key !== "/" || e.ctrlKey || e.altKey || e.metaKey) return;
    const t = e.target;
    if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.isContentEditable)) return;
    e.preventDefault();
    field.focus();
    field.select();
  });
  let timer = 0;
  field.addEventListener("input", () => {
    const since = performance.now();
    clearTimeout(timer);
    timer = setTimeout(() => {
      if (onSearchPage) history.replaceState(null, "", "?q=" + encodeURIComponent(field.value));
      run(field.value, since);
    }, TYPING_MS);
  });
  field.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !onSearchPage) {
      // The query's results, still coming, are not shown either.
      clearTimeout(timer);
      current = null;
      field.value = "";
      if (panel()) panel().replaceChildren();
      return;
    }
    if (e.key !== "Enter") return;
    e.preventDefault();
    clearTimeout(timer);
    run(field.value).then((r) => {
      if (r.shown.length > 0) {
        location.href = r.shown[0].href;
      } else if (!onSearchPage && r.query.trim() !== "") {
        location.href = "search.html?q=" + encodeURIComponent(r.query);
      }
    });
  });
  if (onSearchPage) {
    const q = new URLSearchParams(location.search).get("q") || "";
    field.value = q;
    if (q.trim() !== "") run(q);
  }
}
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
else start();
})();
)js";

}  // namespace

std::string SearchScript() {
  std::string js = ScriptHead;
  for (const char c : SearchFoldPairs()) {
    if (c == '"' || c == '\\') js += '\\';
    js += c;
  }
  return js + ScriptBody;
}

void WriteSearchScript(SiteDir& dir) {
  TextOut out;
  try {
    CreateSiteFile(dir, out, "search.js");
    OutWrite(out, SearchScript());
    OutClose(out);
  } catch (...) {
    // Given up: the name keeps what it held, and the stream leaves the run's open ones.
    OutDiscard(out);
    throw;
  }
}

}  // namespace kivra
