#!/usr/bin/env bash
# The sample's site as a browser shows it; run by CTest (tests/browser.cmake).
#
#   site_in_browser.sh KIVRA SAMPLE.NG
#
# Exports SAMPLE.NG with `KIVRA --html`, loads index.html and the page of the Editing file in
# a headless browser and checks the document the browser built from them (--dump-dom): the
# titles, the key table of "Cursor keys" in box-drawing characters, and that every see-also
# link of that page leads to a page that exists and to the section it names there. Then the
# search: the results that search.html?q=WORDS shows for an entry's text, a word that only a
# long text holds, a word that is an entry's text and stands in other texts too (the entry
# first), and a word that nothing holds, each result's link leading to a page and an id there;
# the same on a shelf of the sample and a copy of it under another title, whose search takes
# the results of both guides group by group, each naming its guide by its title and file. Driving the browser
# through its DevTools protocol (tests/browser/cdp.py, with python3): typing into a page's
# search field and pressing Enter opens the first result (on a guide's page and on the
# shelf's), and "/" focuses the field. Then print and narrow screens: on a page of the test's
# own with a line of 138 characters and on the Editing page, no text block is cut in print or
# at 360 pixels (wider blocks scroll there), and the printed PDF holds the whole wide line. It
# then takes screenshots of both pages (light scheme, 1000x700) and checks that they are PNG
# images of that size that show more than an empty page does.
#
# The browser: KIVRA_CHROMIUM (a path or a command name), else chromium, else chromium-browser
# on PATH. Without one the test reports itself skipped.
# KIVRA_SCREENSHOTS=DIR also copies the screenshots into DIR, as index.png, SAMP002.png,
# search.png (the results for "cursor"), shelf-search.png (the shelf's), print.png (the
# Editing page printed to PDF, its first page as a picture, with pdftoppm) and phone.png (the
# Editing page 360 pixels wide); scripts/screenshots.sh makes the README's pictures this way.
#
# Exit status: 0 passed, 1 failed, 77 skipped (no browser).

set -u
# The text tools below work on bytes.
export LC_ALL=C

SKIP=77
KIVRA=${1:?kivra binary}
SAMPLE=${2:?sample database}
WIDTH=1000
HEIGHT=700
# Every call of the browser ends within this many seconds.
BROWSER_TIMEOUT=20

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
skip() {
  echo "SKIP: $*"
  exit "$SKIP"
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "site in browser: $failures check(s) failed" >&2
    exit 1
  fi
  echo "site in browser: all checks passed"
  exit 0
}

find_browser() {
  if [ -n "${KIVRA_CHROMIUM:-}" ]; then
    command -v -- "$KIVRA_CHROMIUM"
    return
  fi
  command -v chromium || command -v chromium-browser
}
BROWSER=$(find_browser) || BROWSER=
if [ -z "$BROWSER" ] || [ ! -x "$BROWSER" ]; then
  if [ -n "${KIVRA_CHROMIUM:-}" ]; then
    skip "KIVRA_CHROMIUM=$KIVRA_CHROMIUM is no program"
  fi
  skip "no browser: neither chromium nor chromium-browser is on PATH (Debian package chromium), KIVRA_CHROMIUM is not set"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kivra-browser.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
SITE=$WORK/site
mkdir -p "$WORK/home"

# Quiet and offline: no first-run pages, no updates, sync or background requests.
FLAGS=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync)
# The browser's sandbox refuses to run as root.
[ "$(id -u)" -eq 0 ] && FLAGS+=(--no-sandbox)

# file: URL of a path; the few characters that a URL gives a meaning to are escaped.
file_url() {
  local p=$1
  p=${p//%/%25}
  p=${p// /%20}
  p=${p//#/%23}
  p=${p//\?/%3F}
  printf 'file://%s' "$p"
}

# browser LOG ARG...: one run of the browser with a profile of its own, standard error into
# LOG; standard output passes through. A browser that hangs ends the test.
calls=0
browser() {
  local log=$1 status=0
  shift
  calls=$((calls + 1))
  local profile=$WORK/profile$calls
  mkdir -p "$profile"
  HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_CACHE_HOME=$WORK/home/.cache \
    timeout --kill-after=5 "$BROWSER_TIMEOUT" "$BROWSER" "${FLAGS[@]}" --user-data-dir="$profile" "$@" \
    </dev/null 2>"$log" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    fail "$BROWSER $*: no end within $BROWSER_TIMEOUT seconds"
    tail -n 20 "$log" >&2
    finish
  fi
  return "$status"
}

# dom_of PAGE [DIR]: where dump keeps the document of DIR/PAGE: WORK/PAGE.dom for a page of
# the site, else named after DIR and PAGE, each '/' as '_'.
dom_of() {
  local page=$1 dir=${2:-$SITE} key
  key=$page
  [ "$dir" != "$SITE" ] && key=${dir##*/}/$page
  printf '%s/%s.dom' "$WORK" "${key//\//_}"
}

# dump PAGE [DIR]: the document that the browser builds from PAGE of DIR (the site, by
# default), in the file that dom_of names (once per page). Fails the test and returns 1 when
# the browser gives none.
dump() {
  local page=$1 dir=${2:-$SITE} dom status
  dom=$(dom_of "$page" "$dir")
  [ -s "$dom" ] && return 0
  browser "$dom.log" --dump-dom "$(file_url "$dir/$page")" >"$dom"
  status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$dom" ]; then
    fail "$BROWSER --dump-dom $dir/$page: status $status, $(wc -c <"$dom") bytes"
    tail -n 20 "$dom.log" >&2
    rm -f "$dom"
    return 1
  fi
  return 0
}

# has_lines DOM LINE...: every LINE is a whole line of the dumped document.
has_lines() {
  local dom=$1 line
  shift
  for line in "$@"; do
    if grep -Fxq -- "$line" "$WORK/$dom.dom"; then
      pass "$dom: $line"
    else
      fail "$dom lacks the line: $line"
    fi
  done
}

# ---- the export ----
status=0
"$KIVRA" --html --quiet "$SITE" "$SAMPLE" >"$WORK/export.out" 2>"$WORK/export.err" || status=$?
printf 'Done.\r\n' >"$WORK/export.expected"
if [ "$status" -ne 0 ] || ! cmp -s "$WORK/export.expected" "$WORK/export.out"; then
  fail "$KIVRA --html --quiet SITE $SAMPLE: status $status, standard output:"
  od -c "$WORK/export.out" >&2
  cat "$WORK/export.err" >&2
  finish
fi
pass "exported $SAMPLE: $(cd "$SITE" && ls | tr '\n' ' ')"

# ---- index.html ----
if dump index.html; then
  has_lines index.html \
    '<title>Sample Guide</title>' \
    '<h1>Sample Guide</h1>' \
    '<li id="menu-1-1"><a href="SAMP001.html">Files</a></li>' \
    '<li id="menu-1-2"><a href="SAMP002.html">Editing</a></li>' \
    '<li id="menu-1-3"><a href="SAMP003.html">Searching</a></li>' \
    '<li id="menu-2-1"><a href="SAMP002.html#s00000580">Cursor keys</a></li>' \
    '<li><a href="unfiled.html">Texts in no source file</a></li>'
  # Every link of the index leads to a page of the site, or to an element of the page itself.
  while read -r href; do
    if [ -z "${href%%#*}" ]; then
      grep -q "<[a-z0-9]* id=\"${href#\#}\"" "$WORK/index.html.dom" || fail "index.html links to $href, and holds no element with that id"
    elif [ -f "$SITE/${href%%#*}" ]; then :; else fail "index.html links to $href, which the site lacks"; fi
  done < <(grep -o 'href="[^"]*"' "$WORK/index.html.dom" | sed 's/^href="//; s/"$//' | sort -u)
fi

# ---- the page of the Editing file ----
PAGE=SAMP002.html
if dump "$PAGE"; then
  has_lines "$PAGE" \
    '<title>Topics: Editing — SAMP002 — Sample Guide</title>' \
    '<h1>Topics: Editing</h1>' \
    '<h2> Cursor keys  Moving around</h2>'

  # The lines of "Cursor keys", from the <pre> after its heading, as the document holds them:
  # code page 437's box drawing as the Unicode characters. (The newline right after <pre> is
  # markup, so the document's text begins with the first line.) The script notes the block's
  # widest line, 42 characters, for the style sheet.
  awk '/^<h2> Cursor keys  Moving around<\/h2>$/ { on = 1; next } on { print } on && /<\/pre>$/ { exit }' \
    "$WORK/$PAGE.dom" >"$WORK/table.got"
  cat >"$WORK/table.expected" <<'EOF'
<pre class="fit" style="--cols: 42;">Cursor keys

┌─────────────┬──────────────────────────┐
│ Key         │ Moves the cursor to      │
├─────────────┼──────────────────────────┤
│ Left, Right │ the next character       │
│ Ctrl+Left   │ the next word            │
│ Home, End   │ start or end of the line │
│ PgUp, PgDn  │ one screen up or down    │
│ Ctrl+Home   │ start of the file        │
└─────────────┴──────────────────────────┘
</pre>
EOF
  if cmp -s "$WORK/table.expected" "$WORK/table.got"; then
    pass "$PAGE: the key table of Cursor keys in box-drawing characters, in its <pre>"
  else
    fail "$PAGE: the <pre> of Cursor keys differs:"
    diff "$WORK/table.expected" "$WORK/table.got" >&2
  fi

  # Every see-also link of the page: the page it names exists, the browser finds an element
  # with the id of its fragment there, and that is the section of the long text it names.
  # One line per link: its text, the page it leads to, and the heading of the section there.
  : >"$WORK/seealso.got"
  while IFS=$'\t' read -r href text; do
    file=${href%%#*}
    [ -n "$file" ] || file=$PAGE
    fragment=
    [ "$href" != "${href#*#}" ] && fragment=${href#*#}
    if [ ! -f "$SITE/$file" ]; then
      fail "$PAGE: see-also link \"$text\" leads to $file, which the site lacks"
      printf '%s -> %s: no such page\n' "$text" "$file" >>"$WORK/seealso.got"
      continue
    fi
    heading="(no fragment)"
    if [ -n "$fragment" ] && dump "$file"; then
      # The line after the element with that id: the section's heading.
      heading=$(awk -v id="id=\"$fragment\"" 'found { print; exit } index($0, id) { found = 1 }' "$WORK/$file.dom")
      if grep -q "<[a-z0-9]* id=\"$fragment\"" "$WORK/$file.dom"; then :; else
        fail "$PAGE: see-also link \"$text\" names #$fragment, and $file holds no element with that id"
        heading="(no element #$fragment)"
      fi
    fi
    printf '%s -> %s: %s\n' "$text" "$file" "$heading" >>"$WORK/seealso.got"
  done < <(grep '^<p class="seealso">' "$WORK/$PAGE.dom" |
             grep -o '<a href="[^"]*">[^<]*</a>' |
             sed 's/^<a href="\([^"]*\)">\(.*\)<\/a>$/\1\t\2/')
  cat >"$WORK/seealso.expected" <<'EOF'
Cut, paste -> SAMP002.html: <h2> Cut, paste   Moving text</h2>
Find -> SAMP003.html: <h2> Find         Searching for text</h2>
Undo -> SAMP002.html: <h2> Undo         Taking changes back</h2>
EOF
  if cmp -s "$WORK/seealso.expected" "$WORK/seealso.got"; then
    pass "$PAGE: every see-also link leads to the section it names"
  else
    fail "$PAGE: the see-also links lead elsewhere:"
    diff "$WORK/seealso.expected" "$WORK/seealso.got" >&2
  fi
fi

# ---- the search ----
# results QUERY [DIR]: the results that DIR/search.html (the site's, by default) shows for
# QUERY, one line each (the status line first), in WORK/results.got; fails the test and
# returns 1 when there is no results page.
results() {
  local q=$1 dir=${2:-$SITE} dom=$WORK/search-$1.dom status
  browser "$WORK/search-$q.log" --virtual-time-budget=10000 --dump-dom "$(file_url "$dir/search.html")?q=$q" >"$dom"
  status=$?
  if [ "$status" -ne 0 ] || ! grep -q 'id="search-status"' "$dom"; then
    fail "$dir/search.html?q=$q: status $status, no results page"
    return 1
  fi
  { grep -o '<p id="search-status"[^>]*>[^<]*</p>' "$dom"
    grep -o '<ol id="search-results"[^>]*>.*</ol>' "$dom" | sed 's/<li>/\n<li>/g' | grep '^<li>' | sed 's/<\/ol>$//'
  } >"$WORK/results.got"
  return 0
}

# expect_results QUERY [DIR]: the results for QUERY in DIR (the site, by default) are the
# lines of standard input, and each result's link leads to a page under DIR and an element
# with the id of its fragment there.
expect_results() {
  local q=$1 dir=${2:-$SITE} href file fragment
  cat >"$WORK/results.expected"
  results "$q" "$dir" || return
  if cmp -s "$WORK/results.expected" "$WORK/results.got"; then
    pass "${dir#"$WORK"/}/search.html?q=$q: the results expected, in order"
  else
    fail "${dir#"$WORK"/}/search.html?q=$q: other results:"
    diff "$WORK/results.expected" "$WORK/results.got" >&2
  fi
  while read -r href; do
    file=${href%%#*}
    fragment=
    [ "$href" != "${href#*#}" ] && fragment=${href#*#}
    if [ ! -f "$dir/$file" ]; then
      fail "search.html?q=$q: a result leads to $file, which $dir lacks"
    elif [ -n "$fragment" ] && dump "$file" "$dir" && ! grep -q "<[a-z0-9]* id=\"$fragment\"" "$(dom_of "$file" "$dir")"; then
      fail "search.html?q=$q: a result leads to $href, and $file has no element with that id"
    fi
  done < <(grep -o '<li><a href="[^"]*"' "$WORK/results.got" | sed 's/^<li><a href="//; s/"$//')
}

# An entry's text, which the text it leads to holds as its first line.
expect_results replace <<'EOF'
<p id="search-status" class="search-status">1 result for "replace".</p>
<li><a href="SAMP003.html#s000009D2"><mark>Replace</mark>      Searching and replacing</a> <span class="where">Topics: Searching</span><span class="line"><mark>Replace</mark></span></li>
EOF
# A word that only a long text holds: the result shows the line it stands in.
expect_results clipboard <<'EOF'
<p id="search-status" class="search-status">1 result for "clipboard".</p>
<li><a href="SAMP002.html#s0000071F">Cut, paste   Moving text</a> <span class="where">Topics: Editing</span><span class="line">Ctrl+X        cut the block to the <mark>clipboard</mark></span></li>
EOF
# An entry's text that long texts hold too: the entry first (with the line of the text it leads
# to, which is not shown again), then the text of "Old commands", on the page of the texts that
# no source file holds.
expect_results find <<'EOF'
<p id="search-status" class="search-status">2 results for "find".</p>
<li><a href="SAMP003.html#s00000900"><mark>Find</mark>         Searching for text</a> <span class="where">Topics: Searching</span><span class="line"><mark>Find</mark></span></li>
<li><a href="unfiled.html#s00000B19">Old commands</a> <span class="where">Texts in no source file</span><span class="line">Ctrl+Q Ctrl+F <mark>find</mark></span></li>
EOF
# The entries first (the menu item and the entry lead to one section, found once, as the entry
# heading it), then the texts that hold the word, the one whose line has fewer words first.
expect_results cursor <<'EOF'
<p id="search-status" class="search-status">3 results for "cursor".</p>
<li><a href="SAMP002.html#s00000580"><mark>Cursor</mark> keys  Moving around</a> <span class="where">Topics: Editing</span><span class="line"><mark>Cursor</mark> keys</span></li>
<li><a href="SAMP003.html#s00000900">Find         Searching for text</a> <span class="where">Topics: Searching</span><span class="line">after the <mark>cursor</mark>.</span></li>
<li><a href="SAMP002.html#s0000071F">Cut, paste   Moving text</a> <span class="where">Topics: Editing</span><span class="line">Ctrl+V        insert the clipboard at the <mark>cursor</mark></span></li>
EOF
expect_results zebra <<'EOF'
<p id="search-status" class="search-status">No match for "zebra".</p>
EOF

# ---- the shelf ----
# The sample and a second guide (a copy of it under another title, its pages named SECOnnn)
# on one shelf: its own index ranks the places of both together (the entries of both guides
# before the texts of either, a text whose line has fewer words before one of either guide
# with more), each result naming its guide and leading into the guide's folder.
SHELF=$WORK/shelf
status=0
{ cp "$SAMPLE" "$WORK/SECOND.NG" &&
  printf 'Second Guide' | dd of="$WORK/SECOND.NG" bs=1 seek=8 conv=notrunc status=none &&
  "$KIVRA" --html --quiet "$SHELF" "$SAMPLE" "$WORK/SECOND.NG"; } >"$WORK/shelf.out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  fail "the shelf of the sample and a second guide: status $status"
  cat "$WORK/shelf.out" >&2
else
  pass "the shelf of the sample and a second guide: $(cd "$SHELF" && ls | tr '\n' ' ')"
  expect_results replace "$SHELF" <<'EOF'
<p id="search-status" class="search-status">2 results for "replace".</p>
<li><a href="SAMPLE/SAMP003.html#s000009D2"><mark>Replace</mark>      Searching and replacing</a> <span class="where">Topics: Searching</span> <span class="guide">Sample Guide (SAMPLE.NG)</span><span class="line"><mark>Replace</mark></span></li>
<li><a href="SECOND/SECO003.html#s000009D2"><mark>Replace</mark>      Searching and replacing</a> <span class="where">Topics: Searching</span> <span class="guide">Second Guide (SECOND.NG)</span><span class="line"><mark>Replace</mark></span></li>
EOF
  expect_results cursor "$SHELF" <<'EOF'
<p id="search-status" class="search-status">6 results for "cursor".</p>
<li><a href="SAMPLE/SAMP002.html#s00000580"><mark>Cursor</mark> keys  Moving around</a> <span class="where">Topics: Editing</span> <span class="guide">Sample Guide (SAMPLE.NG)</span><span class="line"><mark>Cursor</mark> keys</span></li>
<li><a href="SECOND/SECO002.html#s00000580"><mark>Cursor</mark> keys  Moving around</a> <span class="where">Topics: Editing</span> <span class="guide">Second Guide (SECOND.NG)</span><span class="line"><mark>Cursor</mark> keys</span></li>
<li><a href="SAMPLE/SAMP003.html#s00000900">Find         Searching for text</a> <span class="where">Topics: Searching</span> <span class="guide">Sample Guide (SAMPLE.NG)</span><span class="line">after the <mark>cursor</mark>.</span></li>
<li><a href="SECOND/SECO003.html#s00000900">Find         Searching for text</a> <span class="where">Topics: Searching</span> <span class="guide">Second Guide (SECOND.NG)</span><span class="line">after the <mark>cursor</mark>.</span></li>
<li><a href="SAMPLE/SAMP002.html#s0000071F">Cut, paste   Moving text</a> <span class="where">Topics: Editing</span> <span class="guide">Sample Guide (SAMPLE.NG)</span><span class="line">Ctrl+V        insert the clipboard at the <mark>cursor</mark></span></li>
<li><a href="SECOND/SECO002.html#s0000071F">Cut, paste   Moving text</a> <span class="where">Topics: Editing</span> <span class="guide">Second Guide (SECOND.NG)</span><span class="line">Ctrl+V        insert the clipboard at the <mark>cursor</mark></span></li>
EOF
  expect_results zebra "$SHELF" <<'EOF'
<p id="search-status" class="search-status">No match for "zebra".</p>
EOF
fi

# Typing and keys, through the browser's DevTools protocol.
if command -v python3 >/dev/null; then
  CDP=(python3 "$(dirname "$0")/cdp.py" "$BROWSER")
  got=$(HOME=$WORK/home timeout 60 "${CDP[@]}" enter "$(file_url "$SITE/SAMP001.html")" clipboard 2>"$WORK/cdp.log")
  if [ "$got" = "$(file_url "$SITE/SAMP002.html")#s0000071F id" ]; then
    pass "SAMP001.html: typing \"clipboard\" and Enter opens its first result, SAMP002.html#s0000071F"
  else
    fail "SAMP001.html: typing \"clipboard\" and Enter went to \"$got\""
    cat "$WORK/cdp.log" >&2
  fi
  if [ -f "$SHELF/index.html" ]; then
    got=$(HOME=$WORK/home timeout 60 "${CDP[@]}" enter "$(file_url "$SHELF/index.html")" clipboard 2>"$WORK/cdp.log")
    if [ "$got" = "$(file_url "$SHELF/SAMPLE/SAMP002.html")#s0000071F id" ]; then
      pass "the shelf's page: typing \"clipboard\" and Enter opens the first guide's result"
    else
      fail "the shelf's page: typing \"clipboard\" and Enter went to \"$got\""
      cat "$WORK/cdp.log" >&2
    fi
  fi
  got=$(HOME=$WORK/home timeout 60 "${CDP[@]}" slash "$(file_url "$SITE/SAMP002.html")" 2>"$WORK/cdp.log")
  if [ "$got" = "search-field" ]; then
    pass "SAMP002.html: \"/\" focuses the search field"
  else
    fail "SAMP002.html: after \"/\" the focus is on \"$got\""
    cat "$WORK/cdp.log" >&2
  fi

  # ---- print and narrow screens ----
  # A page of the test's own in the site: a text block with a line of 138 characters.
  {
    printf '<!DOCTYPE html>\n<html><head><meta charset="utf-8">'
    printf '<meta name="viewport" content="width=device-width, initial-scale=1"><title>wide</title>'
    printf '<link rel="stylesheet" href="kivra.css"><script src="search.js" defer></script></head>\n'
    printf '<body><main><pre>\nBEGIN %s END\nshort\n</pre></main></body></html>\n' "$(printf 'x%.0s' $(seq 128))"
  } >"$SITE/wide.html"
  for page in wide.html SAMP002.html; do
    for view in "360 screen" "794 print"; do
      got=$(HOME=$WORK/home timeout 60 "${CDP[@]}" cut "$(file_url "$SITE/$page")" $view 2>"$WORK/cdp.log")
      if [ "$got" = "0" ]; then
        pass "$page: no text block cut, ${view% *} pixels, ${view#* }"
      else
        fail "$page: $got text blocks cut, ${view% *} pixels, ${view#* }"
        cat "$WORK/cdp.log" >&2
      fi
    done
  done
  if command -v pdftotext >/dev/null; then
    browser "$WORK/wide.log" --print-to-pdf="$WORK/wide.pdf" "$(file_url "$SITE/wide.html")" >/dev/null
    if pdftotext -layout "$WORK/wide.pdf" - 2>/dev/null | grep -q 'BEGIN x*x END'; then
      pass "wide.html printed: the line of 138 characters is whole"
    else
      fail "wide.html printed: the line of 138 characters is cut"
    fi
  else
    echo "SKIP: the printed wide line: no pdftotext (Debian package poppler-utils)"
  fi
  rm -f "$SITE/wide.html"
else
  echo "SKIP: typing into the search field, print and narrow screens: no python3 to drive the browser"
fi

# ---- screenshots ----
# A PNG begins with its signature and the IHDR chunk, whose first fields are width and height.
png_head() {
  printf '89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52 %02x %02x %02x %02x %02x %02x %02x %02x' \
    $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)) \
    $(($2 >> 24 & 255)) $(($2 >> 16 & 255)) $(($2 >> 8 & 255)) $(($2 & 255))
}
EXPECTED_HEAD=$(png_head "$WIDTH" "$HEIGHT")

# keep PNG: a copy in KIVRA_SCREENSHOTS, when it is given.
keep() {
  if [ -n "${KIVRA_SCREENSHOTS:-}" ]; then
    mkdir -p "$KIVRA_SCREENSHOTS" && cp "$1" "$KIVRA_SCREENSHOTS/" || fail "could not copy $1 into $KIVRA_SCREENSHOTS"
  fi
}

# screenshot URL PNG [FLAG...]: the browser's picture of URL in the light scheme,
# WIDTHxHEIGHT pixels.
screenshot() {
  local url=$1 png=$2 status
  shift 2
  browser "$png.log" --hide-scrollbars --force-device-scale-factor=1 \
    --blink-settings=preferredColorScheme=1 --window-size="$WIDTH,$HEIGHT" "$@" \
    --screenshot="$png" "$url" >/dev/null
  status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$png" ]; then
    fail "$BROWSER --screenshot of $url: status $status, no picture"
    tail -n 20 "$png.log" >&2
    return 1
  fi
  local head
  head=$(od -An -tx1 -N24 "$png" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
  if [ "$head" != "$EXPECTED_HEAD" ]; then
    fail "$png is no ${WIDTH}x$HEIGHT PNG image: it begins $head"
    return 1
  fi
  return 0
}

# An empty page of the same size, to compare with: a page that shows text compresses worse.
printf '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>empty</title></head><body></body></html>\n' \
  >"$WORK/empty.html"
empty_size=
if screenshot "$(file_url "$WORK/empty.html")" "$WORK/empty.png"; then
  empty_size=$(wc -c <"$WORK/empty.png")
fi
for page in index.html "$PAGE"; do
  png=$WORK/${page%.html}.png
  screenshot "$(file_url "$SITE/$page")" "$png" || continue
  size=$(wc -c <"$png")
  if [ -n "$empty_size" ] && [ "$size" -le $((2 * empty_size)) ]; then
    fail "$page: the screenshot ($size bytes) shows hardly more than an empty page ($empty_size bytes)"
    continue
  fi
  pass "$page: screenshot ${WIDTH}x$HEIGHT, $size bytes (an empty page: $empty_size)"
  keep "$png"
done

# The results for "cursor", the Editing page at 360 pixels, and printed.
if screenshot "$(file_url "$SITE/search.html")?q=cursor" "$WORK/search.png" --virtual-time-budget=10000; then
  pass "search.html?q=cursor: screenshot ${WIDTH}x$HEIGHT"
  keep "$WORK/search.png"
fi
if [ -f "$SHELF/search.html" ] &&
   screenshot "$(file_url "$SHELF/search.html")?q=cursor" "$WORK/shelf-search.png" --virtual-time-budget=10000; then
  pass "the shelf's search.html?q=cursor: screenshot ${WIDTH}x$HEIGHT"
  keep "$WORK/shelf-search.png"
fi
if browser "$WORK/phone.log" --hide-scrollbars --force-device-scale-factor=1 --blink-settings=preferredColorScheme=1 \
     --window-size=360,740 --virtual-time-budget=5000 --screenshot="$WORK/phone.png" "$(file_url "$SITE/$PAGE")" >/dev/null &&
   [ -s "$WORK/phone.png" ]; then
  pass "$PAGE: screenshot 360x740"
  keep "$WORK/phone.png"
else
  fail "$PAGE: no screenshot at 360x740"
fi
if command -v pdftoppm >/dev/null; then
  if browser "$WORK/print.log" --blink-settings=preferredColorScheme=1 --virtual-time-budget=5000 \
       --print-to-pdf="$WORK/print.pdf" "$(file_url "$SITE/$PAGE")" >/dev/null &&
     pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$WORK/print.pdf" "$WORK/print" && [ -s "$WORK/print.png" ]; then
    pass "$PAGE: printed to PDF, its first page as a picture"
    keep "$WORK/print.png"
  else
    fail "$PAGE: could not be printed to PDF and turned into a picture"
  fi
else
  echo "SKIP: the printed page as a picture: no pdftoppm (Debian package poppler-utils)"
fi


finish
