#include "writers/site/style.h"

#include "io/text_out.h"
#include "writers/site/site_dir.h"

namespace kivra {

// Every text is shown in a monospace font, as on the screen it was written for. Box drawing
// joins only where a line is no taller than the glyphs: those of DejaVu Sans Mono (and Menlo,
// drawn from it) reach 1.19em, those of Liberation Mono 1.13em, so lines are 1.125em apart in
// every text, and a fixed height also keeps a glyph from a fallback font from opening a line.
// A <pre> never wraps; a text wider than the window scrolls on its own. Every size is in em
// or rem, so that the text grows with the browser's zoom and the reader's font size, on a
// narrow screen too. search.js notes each block's widest line as --cols (and the class fit):
// in print such a block is scaled to the page's width, so no line is clipped (without the
// script a printed block wraps its lines instead). The glyphs of the fonts named are 0.6em
// wide.
//
// For readers with low vision, in both schemes: text and links stand at 4.5:1 or more against
// their background, the search field's border, the focus ring and the marks of a search's
// words at 3:1 or more (a mark's text at 4.5:1 on the mark). Every link and field is a target
// of at least 1.5rem (24 px at the usual size) each way, and rows of links are as tall. The
// link that skips to the text shows only when it has the focus. A result's link that wraps
// stands at the top of its line, so that the result's number stays beside its first line.
const char KivraCss[] = R"css(:root {
  color-scheme: light dark;
  --text: #1a1a1a;
  --back: #fdfdf8;
  --muted: #6b6b6b;
  --rule: #d4d4cc;
  --field: #6b6b6b;
  --link: #0b4fb3;
  --visited: #6a3d9a;
  --focus: #c25400;
  --warn: #9c2f00;
  --target: #fff2b3;
  --mark: #c97600;
  --mark-text: #1a1a1a;
  --mono: "DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", monospace;
}
@media (prefers-color-scheme: dark) {
  :root {
    --text: #e4e4e0;
    --back: #16181a;
    --muted: #9a9a96;
    --rule: #3a3d40;
    --field: #8a8d90;
    --link: #8cb8ff;
    --visited: #c9a2ff;
    --focus: #ffb26b;
    --warn: #ff9a70;
    --target: #3d3520;
    --mark: #e3a82b;
    --mark-text: #16181a;
  }
}
html {
  -webkit-text-size-adjust: 100%;
  text-size-adjust: 100%;
}
body {
  margin: 0;
  padding: 0.75rem 1.25rem 2rem;
  color: var(--text);
  background: var(--back);
  font-family: var(--mono);
  font-size: 1rem;
  line-height: 1.4;
  font-kerning: none;
  font-variant-ligatures: none;
  letter-spacing: 0;
}
pre, ul.entries li, ul.menu li {
  white-space: pre;
}
h1, h2 {
  white-space: pre-wrap;
  overflow-wrap: anywhere;
}
pre {
  margin: 0 0 1rem;
  font-family: inherit;
  font-size: 1em;
  line-height: 1.125;
  overflow-x: auto;
}
nav {
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 0.25rem 1.5rem;
  padding-bottom: 0.5rem;
  border-bottom: 1px solid var(--rule);
}
h1 {
  margin: 1rem 0;
  font-size: 1.4rem;
  line-height: 1.2;
}
h2 {
  margin: 0 0 0.5rem;
  font-size: 1.1rem;
  line-height: 1.2;
}
section {
  padding: 0.75rem 0 0.25rem;
  border-top: 1px solid var(--rule);
}
section:target > h2 {
  background: var(--target);
}
a {
  display: inline-block;
  min-width: 1.5rem;
  min-height: 1.5rem;
  line-height: 1.5rem;
  color: var(--link);
  text-decoration: underline;
  text-underline-offset: 0.15em;
}
a:visited {
  color: var(--visited);
}
a:hover {
  text-decoration-thickness: 2px;
}
a:focus-visible {
  outline: 2px solid var(--focus);
  outline-offset: 1px;
  border-radius: 2px;
}
a.skip {
  position: absolute;
  top: 0.5rem;
  left: 0.5rem;
  z-index: 1;
  padding: 0 0.5rem;
  background: var(--back);
}
a.skip:not(:focus) {
  width: 1px;
  min-width: 0;
  height: 1px;
  min-height: 0;
  padding: 0;
  overflow: hidden;
  white-space: nowrap;
  clip-path: inset(50%);
}
.nowhere {
  color: var(--muted);
}
ul.entries, ul.menu {
  margin: 0 0 1rem;
  padding: 0;
  list-style: none;
  overflow-x: auto;
}
ul.entries li, ul.menu li {
  min-height: 1.5rem;
}
p.seealso {
  margin: 0 0 1rem;
}
p.incomplete {
  margin: 1rem 0;
  padding-left: 0.5rem;
  border-left: 3px solid var(--warn);
  color: var(--warn);
}
.credits {
  color: var(--muted);
}
p.reached {
  margin: 0 0 1rem;
  color: var(--muted);
}
nav form.search {
  margin-left: auto;
}
nav input[type="search"], nav select {
  box-sizing: border-box;
  width: 14em;
  max-width: 100%;
  min-height: 1.75rem;
  padding: 0.1rem 0.4rem;
  font: inherit;
  color: var(--text);
  background: var(--back);
  border: 1px solid var(--field);
  border-radius: 3px;
}
nav select {
  width: auto;
  margin-left: 0.25rem;
}
nav input[type="search"]:focus-visible, nav select:focus-visible {
  outline: 2px solid var(--focus);
  outline-offset: 1px;
}
.search-panel {
  padding: 0.5rem 0 0;
  border-bottom: 1px solid var(--rule);
}
.search-panel:empty {
  padding: 0;
  border: 0;
}
ol.results {
  margin: 0 0 1rem;
  padding-left: 2.5em;
}
ol.results li {
  margin: 0 0 0.6rem;
  line-height: 1.5rem;
}
ol.results a {
  vertical-align: top;
  white-space: pre-wrap;
}
ol.results .where, ol.results .guide {
  color: var(--muted);
}
ol.results .guide::before {
  content: "\2014  ";
}
ol.results .line {
  display: block;
  white-space: pre;
  overflow-x: auto;
}
mark {
  color: var(--mark-text);
  background: var(--mark);
}
p.letters, p.parts {
  margin: 0 0 1rem;
}
p.letters {
  word-spacing: 0.5em;
}
p.letters a, p.letters strong {
  display: inline-block;
  min-width: 1.5rem;
  text-align: center;
}
@media (max-width: 40rem) {
  body {
    padding: 0.5rem 0.75rem 1.5rem;
  }
}
@media print {
  nav, .search-panel, a.skip {
    display: none;
  }
  body {
    padding: 0;
    color: #000;
    background: #fff;
  }
  pre, ul.entries, ul.menu, ol.results .line {
    overflow: visible;
  }
  pre {
    white-space: pre-wrap;
  }
  pre.fit {
    white-space: pre;
    font-size: min(1em, calc(100vw / (var(--cols) * 0.61)));
  }
}
)css";

void WriteStyleSheet(SiteDir& dir, TextOut& out) {
  CreateSiteFile(dir, out, "kivra.css");
  OutWrite(out, KivraCss);
  OutClose(out);
}

}  // namespace kivra
