/*
 * Keeps the browser side of the search as literal text and writes it out as search.js.
 * SearchScript joins three pieces into one script, and WriteSearchScript creates the file, writes
 * the text and closes it, or discards the stream and passes the exception on. In the browser,
 * start wires up the field, and each query goes through run, answer, rank and recordsOf to fill,
 * which draws the list. Index files are loaded on demand as script elements that hand their data
 * to window.KivraSearch. Loads and rankings are kept as promises for the life of the page, so a
 * failed load is not tried again until the page is reloaded.
 */
#include "writers/site/search_script.h"

#include "io/search_fold.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "writers/site/search_files.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

// The script of every page, of a guide's site and of the shelf of several guides. It works
// from file: URLs: the index's files are scripts that it adds to the page when a query needs
// them (search_files.h), never fetched. On every page: "/" focuses the search field, typing
// shows the first results in the panel under the navigation line, Escape empties both, Enter
// opens the first result (or, with none, the search page, which says so). On search.html the
// results of ?q=WORDS fill the page, a hundred at a time (&page=N, "More results"). Either way
// the status line and the results stand in a polite live region, each answer put there whole,
// so that a screen reader announces it once. On the shelf's pages (data-shelf) a choice of the
// guide stands beside the field: all of them (the shelf's own index) or one (&guide=FOLDER,
// that guide's index). On every page, each text block notes its widest line (--cols), by which
// the style sheet scales it to the width of a printed page.
//
// A query is folded as the index folds its texts (kivraFold) and taken apart into words by the
// index's rule (search_words.h). Each word matches the words of the index that it is, or that
// it begins (no more of those than PREFIX_FILES files of words hold). The places that hold
// every word, best first:
//   1. an entry (a menu item or short entry) whose text, folded and its blanks collapsed, is the
//      query; 2. an entry whose text begins with the query;
//   3. an entry whose text holds all the words as whole words; 4. as words they begin;
//   5. a section whose heading holds them as whole words; 6. as words they begin;
//   7. a text that holds them: whole words above words begun, and then fewer words on the
//      shortest line that holds a word of the query (the longest of those lines) above more;
//      on each page of results, a text whose kept lines hold the words side by side in order
//      (a phrase) above the other texts of that page.
// Within each, the order of the guide (on the shelf, the guides' order). A place is shown
// once, in its best group, with its line when its text holds the words: of the lines its
// record keeps, the one holding most of the words, side by side in order first, then the
// shortest.
const char ScriptHead[] = R"js(// The search of a guide's site or of a shelf of guides, written by kivra --html.
"use strict";
(function () {
)js";

// A raw literal, so the backslashes of the regular expressions and of "\n" reach the browser
// unchanged. DIGITS has to keep the order of SearchDigits, or eachPlace misreads the lists: places
// 3, 4 and 40 are the gaps 3, 0 and 35, written DAjB. rank packs its order into one number, (group
// * 128 + sub) * places + place; sub is at most 64 + 63 = 127, so it can't spill into the group.
// With 1000 places, place 42 in group 6 with whole words and a longest line of 5 gives 773042, and
// % 1000 gives 42 back.
const char ScriptBody[] = R"js(
const WORD_MOST = 32;
const SHOWN = 100;       // results on a page of results
const PANEL = 8;         // results under the navigation line of other pages
const PREFIX_FILES = 4;  // files of words that one word of a query may load for the words it begins
const NAME_FILES = 4;    // files of names that a query may load for the names it begins
const TYPING_MS = 25;    // the wait after a keystroke for the next one before the search
const DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const digit = {};
for (let i = 0; i < DIGITS.length; i++) digit[DIGITS[i]] = i;
const LETTER = /^[\p{L}\p{Nd}]/u;

// ---- words

// The characters of a text, each folded, with where it stands in the text; a character that
// folds to nothing (a combining mark) goes with the one before it.
const folds = new Map();
function foldOf(ch) {
  let f = folds.get(ch);
  if (f === undefined) {
    f = kivraFold(ch);
    folds.set(ch, f);
  }
  return f;
}
function charsOf(text) {
  const out = [];
  let i = 0;
  for (const ch of text) {
    const f = foldOf(ch);
    if (f === "" && out.length > 0 && out[out.length - 1].end === i) out[out.length - 1].end = i + ch.length;
    else if (f !== "") out.push({f, start: i, end: i + ch.length});
    i += ch.length;
  }
  return out;
}
const OTHER = 0, LETTERS = 1, PLUS = 2, HASH = 3, DOT = 4, DASH = 5;
function classOf(c) {
  if (!c) return OTHER;
  if (c.f === "+") return PLUS;
  if (c.f === "#") return HASH;
  if (c.f === ".") return DOT;
  if (c.f === "-") return DASH;
  return LETTER.test(c.f) ? LETTERS : OTHER;
}
const isSign = (k) => k >= PLUS;
// The words of a text by the index's rule: each with its folded form, where it stands, and
// its runs of letters and digits when it holds signs (its parts).
function wordsOf(text) {
  const cs = charsOf(text);
  const cls = cs.map(classOf);
  const at = (i) => (i < cs.length ? cls[i] : OTHER);
  const out = [];
  let i = 0;
  while (i < cs.length) {
    const c = cls[i];
    const dotStart = c === DOT && at(i + 1) === LETTERS && (i === 0 || (cls[i - 1] !== LETTERS && !isSign(cls[i - 1])));
    if (c !== LETTERS && !dotStart) { i++; continue; }
    let word = "", chars = 0, signs = false, inRun = false;
    const runs = [];
    const start = cs[i].start;
    let k = i;
    for (;; k++) {
      const ck = at(k);
      if (ck === LETTERS) {
        if (!inRun && chars < WORD_MOST) runs.push({word: "", start: cs[k].start, end: cs[k].end});
        inRun = true;
        if (chars < WORD_MOST) {
          word += cs[k].f;
          runs[runs.length - 1].word += cs[k].f;
          runs[runs.length - 1].end = cs[k].end;
        }
        chars++;
        continue;
      }
      const joins = ck === PLUS || ck === HASH ? chars > 0 : (ck === DOT || ck === DASH) && at(k + 1) === LETTERS;
      if (!joins) break;
      inRun = false;
      signs = true;
      if (chars < WORD_MOST) word += cs[k].f;
      chars++;
    }
    out.push({word, start, end: cs[k - 1].end, parts: signs ? runs : []});
    i = k;
  }
  return out;
}
// A query: its words (each once, in order) and its text folded with its blanks collapsed.
function queryOf(text) {
  const words = [];
  for (const w of wordsOf(text)) if (!words.includes(w.word)) words.push(w.word);
  return {words, text: kivraFold(text).replace(/[\s\u00a0]+/g, " ").trim()};
}

// ---- lists

// A list of places: gaps in numbers of five bits a digit, or "~", the first place, the span
// and a bit for each place of it. Calls take(place, k) for the k-th.
function eachPlace(s, take) {
  if (!s) return;
  let i = 0, k = 0;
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
    for (let base = first; i < s.length; base += 6) {
      const d = digit[s[i++]];
      for (let b = 0; b < 6; b++) if (d & (1 << b)) take(base + b, k++);
    }
    return;
  }
  let p = -1;
  while (i < s.length) {
    p += next() + 1;
    take(p, k++);
  }
}

// ---- the index's files

// Each index: a guide's site has one, beside its pages; the shelf one of its own at its root,
// and each guide's in the guide's folder. A file's data goes to the index of the folder that
// its script element names (data-base).
const indexes = new Map();
function indexAt(base) {
  let x = indexes.get(base);
  if (!x) {
    x = {base, map: null, words: [], names: [], records: [], guide: null};
    indexes.set(base, x);
  }
  return x;
}
const handing = () => indexAt((document.currentScript && document.currentScript.dataset.base) || "");
window.KivraSearch = {
  map(m) { handing().map = m; },
  words(n, list) { handing().words[n] = list; },
  names(n, list) { handing().names[n] = list; },
  records(n, pages, list) { handing().records[n] = {pages, list}; },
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
// The files of words and of names are named by the rank of their first entry, those of records
// by the first place they hold over the places a file holds.
const loadWords = (x, k) => load(x.base, "search-w" + x.map.wordFiles[k] + ".js", () => x.words[x.map.wordFiles[k]]);
const loadNames = (x, k) => load(x.base, "search-n" + x.map.nameFiles[k] + ".js", () => x.names[x.map.nameFiles[k]]);
const loadRecords = (x, n) => load(x.base, "search-r" + n + ".js", () => x.records[n]);
// The last of sorted firsts that is not above v.
function fileOf(firsts, v) {
  let lo = 0, hi = firsts.length - 1, at = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (firsts[mid] <= v) { at = mid; lo = mid + 1; } else hi = mid - 1;
  }
  return at;
}
// The files from the one that may hold v on, while they may hold what begins with v, at most
// most of them: their numbers, and whether more would have been needed.
function filesFor(firsts, v, most) {
  const out = [];
  if (firsts.length === 0) return {files: out, cut: false};
  const from = fileOf(firsts, v);
  let k = from;
  for (; k < firsts.length && (k === from || firsts[k].startsWith(v)); k++) {
    if (out.length === most) return {files: out, cut: true};
    out.push(k);
  }
  return {files: out, cut: false};
}

// A word of the query in an index: its own entry, and those of the words it begins.
async function lookUp(x, w) {
  const found = {exact: null, prefixed: [], cut: false};
  const {files, cut} = filesFor(x.map.words, w, PREFIX_FILES);
  found.cut = cut;
  for (const list of await Promise.all(files.map((k) => loadWords(x, k)))) {
    if (!list) return null;
    for (const entry of list) {
      if (entry[0] === w) found.exact = entry;
      else if (entry[0].startsWith(w)) found.prefixed.push(entry);
    }
  }
  return found;
}
// The places of the names that are the query's text, and of those that begin with it.
async function lookUpNames(x, text) {
  const found = {equal: [], begun: []};
  if (!text) return found;
  const {files} = filesFor(x.map.names, text, NAME_FILES);
  for (const list of await Promise.all(files.map((k) => loadNames(x, k)))) {
    if (!list) return null;
    for (const [name, place] of list) {
      if (name === text) found.equal.push(place);
      else if (name.startsWith(text)) found.begun.push(place);
    }
  }
  return found;
}

// ---- ranking

const GROUPS = 7;
// The places of an index that hold every word of the query, best first (see above): for each
// place its group and, for a text, whether its words are whole and the longest shortest line.
async function rank(x, q) {
  if (!(await loadMap(x))) return null;
  const places = x.map.places;
  const found = await Promise.all(q.words.map((w) => lookUp(x, w)));
  const names = await lookUpNames(x, q.text);
  if (found.includes(null) || !names) return null;
  // For each word: in the entries and the headings, 2 for a whole word and 1 for a word it
  // begins; in the texts the words of the shortest line (0: none) and whether whole.
  const per = found.map((f) => {
    const e = new Uint8Array(places), h = new Uint8Array(places), n = new Uint8Array(places), t = new Uint8Array(places);
    const add = (entry, whole) => {
      const v = whole ? 2 : 1;
      eachPlace(entry[1], (p) => { if (e[p] < v) e[p] = v; });
      eachPlace(entry[2], (p) => { if (h[p] < v) h[p] = v; });
      const tags = entry[4];
      eachPlace(entry[3], (p, k) => {
        const words = digit[tags[k]];
        if (t[p] < v) t[p] = v;
        if (n[p] === 0 || words < n[p]) n[p] = words;
      });
    };
    for (const entry of f.prefixed) add(entry, false);
    if (f.exact) add(f.exact, true);
    return {e, h, n, t};
  });
  const group = new Uint8Array(places).fill(GROUPS);
  for (const p of names.equal) if (p < places) group[p] = 0;
  for (const p of names.begun) if (p < places && group[p] > 1) group[p] = 1;
  const keys = [];
  const textKey = new Map();
  for (let p = 0; p < places; p++) {
    let e = 2, h = 2, t = 2, longest = 0;
    for (const w of per) {
      if (w.e[p] < e) e = w.e[p];
      if (w.h[p] < h) h = w.h[p];
      if (w.t[p] < t) t = w.t[p];
      if (w.n[p] > longest) longest = w.n[p];
    }
    let g = group[p];
    if (g === GROUPS) {
      if (e > 0) g = e === 2 ? 2 : 3;
      else if (h > 0) g = h === 2 ? 4 : 5;
      else if (t > 0) g = 6;
      else continue;
    }
    // The group, then for a text whole words first and the longest shortest line, then the place.
    const sub = g === 6 ? (t === 2 ? 0 : 64) + longest : 0;
    keys.push(((g * 128 + sub) * places) + p);
    if (t > 0) textKey.set(p, g === 6);
  }
  keys.sort((a, b) => a - b);
  const order = new Uint32Array(keys.length);
  for (let k = 0; k < keys.length; k++) order[k] = keys[k] % places;
  return {x, order, texts: textKey, cut: found.some((f) => f.cut)};
}

// The records of the results from..to of a ranking, with the line each shows.
async function recordsOf(ranked, q, from, to) {
  const x = ranked.x, per = x.map.records;
  const want = [];
  for (let k = from; k < to && k < ranked.order.length; k++) want.push(ranked.order[k]);
  const files = Array.from(new Set(want.map((p) => Math.floor(p / per))));
  await Promise.all(files.map((n) => loadRecords(x, n)));
  let out = [];
  for (const p of want) {
    const file = x.records[Math.floor(p / per)];
    const rec = file && file.list[p % per];
    if (!rec) continue;
    const page = file.pages[rec[0]];
    const guide = page.length > 2 && x.map.guides ? x.map.guides[page[2]][1] : x.guide;
    out.push({text: rec[1] || page[1], title: page[1], guide, href: x.base + page[0] + (rec[2] ? "#" + rec[2] : ""),
              line: ranked.texts.has(p) && rec[3] ? bestLine(rec[3], q.words) : null,
              phrase: ranked.texts.get(p) === true && q.words.length > 1 && rec[3] ? rec[3].some((l) => holdsPhrase(l, q.words)) : false,
              text6: ranked.texts.get(p) === true});
  }
  // Among the texts of this page of results, a line holding the words side by side in order (a
  // phrase) ranks above one holding them apart: the records tell, so the order moves within the
  // page alone, and every result stays on its page.
  if (q.words.length > 1) {
    const first = out.findIndex((r) => r.text6);
    if (first >= 0) out = out.slice(0, first).concat(out.slice(first).filter((r) => r.phrase), out.slice(first).filter((r) => !r.phrase));
  }
  return out;
}
// Whether the line holds the words side by side, in order (each word, or the last, begun).
function holdsPhrase(line, ws) {
  const got = wordsOf(line).map((g) => g.word);
  for (let k = 0; k + ws.length <= got.length; k++) {
    if (ws.every((w, i) => (i + 1 === ws.length ? got[k + i].startsWith(w) : got[k + i] === w))) return true;
  }
  return false;
}
// Of the lines, the one that holds most of the words, those side by side in order first, then
// the shortest; null when none holds one.
function bestLine(lines, ws) {
  let best = null, bestKey = null;
  for (const line of lines) {
    const got = wordsOf(line);
    const matched = new Set();
    let side = 0;
    got.forEach((g, k) => {
      const hit = ws.findIndex((w) => g.word.startsWith(w) || g.parts.some((r) => r.word.startsWith(w)));
      if (hit < 0) return;
      matched.add(hit);
      const next = got[k + 1];
      if (next && hit + 1 < ws.length && next.word.startsWith(ws[hit + 1])) side++;
    });
    if (matched.size === 0) continue;
    const key = [matched.size, side, -got.length];
    if (!bestKey || key[0] > bestKey[0] || (key[0] === bestKey[0] && (key[1] > bestKey[1] || (key[1] === bestKey[1] && key[2] > bestKey[2])))) {
      best = line;
      bestKey = key;
    }
  }
  return best;
}

// ---- showing

// Text with the words of the query marked: the words (and parts) that are or begin with one.
function marked(text, ws) {
  const frag = document.createDocumentFragment();
  let at = 0;
  const mark = (start, end) => {
    frag.append(text.slice(at, start));
    const m = document.createElement("mark");
    m.textContent = text.slice(start, end);
    frag.append(m);
    at = end;
  };
  for (const w of wordsOf(text)) {
    if (ws.some((q) => w.word.startsWith(q))) {
      mark(w.start, w.end);
      continue;
    }
    for (const r of w.parts) if (ws.some((q) => r.word.startsWith(q))) mark(r.start, r.end);
  }
  frag.append(text.slice(at));
  return frag;
}
// 1240 as "1,240".
const counted = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
const results = (n) => counted(n) + (n === 1 ? " result" : " results");

function resultItem(r, ws) {
  const li = document.createElement("li");
  const a = document.createElement("a");
  a.href = r.href;
  a.append(marked(r.text, ws));
  li.append(a);
  const where = document.createElement("span");
  where.className = "where";
  where.textContent = r.title;
  li.append(" ", where);
  if (r.guide) {
    const guide = document.createElement("span");
    guide.className = "guide";
    guide.textContent = r.guide;
    li.append(" ", guide);
  }
  if (r.line !== null) {
    const line = document.createElement("span");
    line.className = "line";
    line.append(marked(r.line, ws));
    li.append(line);
  }
  return li;
}

// An answer: the query, its ranking (or null: no index), the page of it shown, its records.
function statusText(a) {
  const q = a.query.trim();
  if (a.failed) return "The search index could not be loaded.";
  if (!a.ranked || a.ranked.order.length === 0) return q ? "No match for \"" + q + "\"." : "";
  const all = a.ranked.order.length;
  let s = results(all) + " for \"" + q + "\".";
  const pages = Math.ceil(all / SHOWN);
  if (a.page > pages) s += " Page " + a.page + " is past the last page of them, " + pages + ".";
  else if (a.page > 1) s += " Results " + counted((a.page - 1) * SHOWN + 1) + " to " + counted(Math.min(all, a.page * SHOWN)) + ".";
  if (a.ranked.cut) s += " Some words that begin as the query's do were not looked at: type more of them.";
  return s;
}

// ---- the search

const root = document.documentElement;
const onSearchPage = () => document.getElementById("search-results") !== null;
const shelf = document.currentScript ? document.currentScript.dataset.shelf !== undefined : false;
let chosenGuide = "";  // on the shelf: the folder of the guide chosen, empty for all

// The index a query looks in: the site's, the shelf's, or on the shelf the chosen guide's.
async function indexFor() {
  if (!shelf || !chosenGuide) return indexAt("");
  const map = await loadMap(indexAt(""));
  const g = map && map.guides ? map.guides.find((e) => e[0] === chosenGuide) : null;
  if (!g) return indexAt("");
  const x = indexAt(g[0] + "/");
  x.guide = g[1];
  return x;
}

const rankings = new Map();
async function answer(query, page, most) {
  const q = queryOf(query);
  const a = {query, page, q, ranked: null, failed: false, shown: [], from: 0};
  if (q.words.length === 0) return a;
  const x = await indexFor();
  const key = x.base + "\n" + q.words.join(" ") + "\n" + q.text;
  if (!rankings.has(key)) rankings.set(key, rank(x, q));
  a.ranked = await rankings.get(key);
  if (!a.ranked) {
    a.failed = true;
    return a;
  }
  a.from = (page - 1) * SHOWN;
  a.shown = await recordsOf(a.ranked, q, a.from, a.from + most);
  return a;
}

// The results of an answer into status and list (at once, so that a live region around them
// announces the answer whole).
function fill(list, status, a) {
  status.textContent = statusText(a);
  const items = document.createDocumentFragment();
  for (const r of a.shown) items.append(resultItem(r, a.q.words));
  list.replaceChildren(items);
  if (list.tagName === "OL") {
    if (a.from > 0) list.start = a.from + 1;
    else list.removeAttribute("start");
  }
}
function pageAddress(query, page) {
  let s = "?q=" + encodeURIComponent(query);
  if (chosenGuide) s += "&guide=" + encodeURIComponent(chosenGuide);
  if (page > 1) s += "&page=" + page;
  return s;
}
function showOnPage(a) {
  const list = document.getElementById("search-results");
  const status = document.getElementById("search-status");
  let more = document.getElementById("search-more");
  if (!more) {
    more = document.createElement("p");
    more.id = "search-more";
    more.className = "search-more";
    list.after(more);
  }
  fill(list, status, a);
  more.replaceChildren();
  if (a.ranked && a.from + SHOWN < a.ranked.order.length) {
    const link = document.createElement("a");
    link.href = "search.html" + pageAddress(a.query, a.page + 1);
    link.textContent = "More results";
    link.addEventListener("click", (e) => {
      if (e.ctrlKey || e.metaKey || e.shiftKey || e.button !== 0) return;
      e.preventDefault();
      history.pushState(null, "", pageAddress(a.query, a.page + 1));
      run(a.query, a.page + 1).then(() => status.focus());
    });
    more.append(link);
  }
}
function showInPanel(a) {
  const p = document.getElementById("search-panel");
  if (!p) return;
  if (a.query.trim() === "") {
    p.replaceChildren();
    return;
  }
  const status = document.createElement("p");
  status.className = "search-status";
  const list = document.createElement("ol");
  list.className = "results";
  fill(list, status, a);
  if (a.ranked && a.ranked.order.length > a.shown.length) {
    const all = document.createElement("a");
    all.href = "search.html" + pageAddress(a.query, 1);
    all.textContent = "All results";
    status.append(" ", all);
  }
  p.replaceChildren(...(list.firstChild ? [status, list] : [status]));
}

let current = null;
// A query typed at the time since (performance.now()); the page notes how long its results
// took from then (data-search-ms), for which query (data-search-done) and how many (data-
// search-count).
function run(query, page = 1, since = performance.now()) {
  const done = answer(query, page, onSearchPage() ? SHOWN : PANEL);
  current = done;
  return done.then((a) => {
    if (current !== done) return a;
    if (onSearchPage()) showOnPage(a);
    else showInPanel(a);
    root.dataset.searchMs = (performance.now() - since).toFixed(1);
    root.dataset.searchCount = a.ranked ? String(a.ranked.order.length) : "0";
    root.dataset.searchDone = query + (page > 1 ? "\npage " + page : "");
    return a;
  });
}

// On the shelf, the choice of the guide beside the field.
async function addGuideChoice(field) {
  const map = await loadMap(indexAt(""));
  if (!map || !map.guides || map.guides.length < 2) return;
  const label = document.createElement("label");
  label.className = "search-guide";
  label.append("in: ");
  const select = document.createElement("select");
  select.id = "search-guide";
  select.name = "guide";
  select.append(new Option("all guides", ""));
  for (const [folder, name] of map.guides) select.append(new Option(name, folder));
  select.value = map.guides.some((g) => g[0] === chosenGuide) ? chosenGuide : "";
  chosenGuide = select.value;
  label.append(select);
  field.after(" ", label);
  select.addEventListener("change", () => {
    chosenGuide = select.value;
    if (onSearchPage()) history.replaceState(null, "", pageAddress(field.value, 1));
    if (field.value.trim() !== "") run(field.value);
  });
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
  const params = new URLSearchParams(location.search);
  if (shelf) chosenGuide = params.get("guide") || "";
  document.addEventListener("keydown", (e) => {
    if (e.key !== "/" || e.ctrlKey || e.altKey || e.metaKey) return;
    const t = e.target;
    if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT" || t.isContentEditable)) return;
    e.preventDefault();
    field.focus();
    field.select();
  });
  let timer = 0;
  field.addEventListener("input", () => {
    const since = performance.now();
    clearTimeout(timer);
    timer = setTimeout(() => {
      if (onSearchPage()) history.replaceState(null, "", pageAddress(field.value, 1));
      run(field.value, 1, since);
    }, TYPING_MS);
  });
  field.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !onSearchPage()) {
      // The query's results, still coming, are not shown either.
      clearTimeout(timer);
      current = null;
      field.value = "";
      const p = document.getElementById("search-panel");
      if (p) p.replaceChildren();
      return;
    }
    if (e.key !== "Enter") return;
    e.preventDefault();
    clearTimeout(timer);
    run(field.value).then((a) => {
      if (a.shown.length > 0) {
        location.href = a.shown[0].href;
      } else if (!onSearchPage() && a.query.trim() !== "") {
        location.href = "search.html" + pageAddress(a.query, 1);
      }
    });
  });
  if (shelf) addGuideChoice(field);
  if (onSearchPage()) {
    const fromAddress = () => {
      const p = new URLSearchParams(location.search);
      const q = p.get("q") || "";
      const page = Math.max(1, parseInt(p.get("page") || "1", 10) || 1);
      field.value = q;
      if (q.trim() !== "") run(q, page);
    };
    window.addEventListener("popstate", fromAddress);
    fromAddress();
  }
}
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
else start();
})();
)js";

}  // namespace

// The order of the three pieces matters. The head opens the function that the last line of the
// body closes, so the fold code between them lands inside it: the body can call kivraFold, and the
// page's global scope gains only window.KivraSearch. The head's "use strict" covers the whole file
// only while nothing but comments stands before it. The body reads data-shelf from
// document.currentScript at its top level, because the browser sets that only while the script
// first runs; read later, in start or in an event handler, it would be null. The pieces are copied
// into a new string on each call.
std::string SearchScript() { return std::string(ScriptHead) + std::string(SearchFoldScript) + ScriptBody; }

// Writes the same text for a single guide's site and for a shelf, since SearchScript takes no
// arguments; the script tells the two apart in the browser by the data-shelf attribute of its own
// script element and by the guides listed in the index's map. Nothing is returned, so an exception
// is the one sign of failure a caller gets, and it arrives after the stream has been discarded.
void WriteSearchScript(SiteDir& dir) {
  // Declared outside the try block because the handler needs it too: a variable of the block would
  // already be destroyed when the catch clause runs, and OutDiscard would have nothing to work on.
  TextOut out;
  // The block covers creating, writing and closing alike, so a failure at any of the three steps
  // goes through the same clean-up. A step added later that can throw while the stream is open
  // belongs inside it as well, or the stream would be left without its OutDiscard. SearchScript is
  // also called in here, so running out of memory while the text is joined is handled the same
  // way.
  try {
    // Has to come before the write, as it ties the stream to its file in the site's directory. The
    // script's place there matters less to its own lookups than the page's does: load sets
    // addresses such as "search-map.js" on a script element, and the browser resolves those
    // against the page that holds the element, not against search.js. With an empty base the index
    // files are therefore looked for beside the page, and with a guide's base in that guide's
    // folder.
    CreateSiteFile(dir, out, "search.js");
    // The whole script goes out in one call. The string is a temporary that lives until the end of
    // this statement, so OutWrite can read it throughout the call, but a view of it must not be
    // kept for a later line.
    OutWrite(out, SearchScript());
    // Closed explicitly and as the last step of the block, so that an error which shows only on
    // closing still reaches the handler, and the function returns normally only once the close has
    // succeeded. Moved below the catch clause, the same error would leave the function without
    // OutDiscard being called.
    OutClose(out);
  } catch (...) {
    // Given up: the name keeps what it held, and the stream leaves the run's open ones.
    OutDiscard(out);
    // Passes on the very exception that was caught, with its original type, which matters as the
    // clause catches every type and can't name it. Without this line the function would return as
    // if search.js had been written, and the caller would go on with a site whose pages have no
    // working search. It follows OutDiscard so that the stream is dealt with before control
    // leaves.
    throw;
  }
}

}  // namespace kivra
