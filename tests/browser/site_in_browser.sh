#!/usr/bin/env bash
# The sample's site as a browser shows it; run by CTest (tests/browser.cmake).
#
#   site_in_browser.sh KIVRA SAMPLE.NG
#
# Exports SAMPLE.NG with `KIVRA --html`, loads index.html and the page of the Editing file in
# a headless browser and checks the document the browser built from them (--dump-dom): the
# titles, the key table of "Cursor keys" in box-drawing characters, and that every see-also
# link of that page leads to a page that exists and to the section it names there. It then
# takes screenshots of both pages (light scheme, 1000x700) and checks that they are PNG images
# of that size that show more than an empty page does.
#
# The browser: KIVRA_CHROMIUM (a path or a command name), else chromium, else chromium-browser
# on PATH. Without one the test reports itself skipped.
# KIVRA_SCREENSHOTS=DIR also copies the screenshots into DIR, as index.png and SAMP002.png
# (scripts/screenshots.sh makes the README's pictures this way).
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

# dump PAGE: the document that the browser builds from the site's PAGE, in WORK/PAGE.dom
# (once per page). Fails the test and returns 1 when the browser gives none.
dump() {
  local page=$1 dom=$WORK/$1.dom status
  [ -s "$dom" ] && return 0
  browser "$WORK/$page.dump.log" --dump-dom "$(file_url "$SITE/$page")" >"$dom"
  status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$dom" ]; then
    fail "$BROWSER --dump-dom $page: status $status, $(wc -c <"$dom") bytes"
    tail -n 20 "$WORK/$page.dump.log" >&2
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
    '<li><a href="SAMP001.html">Files</a></li>' \
    '<li><a href="SAMP002.html">Editing</a></li>' \
    '<li><a href="SAMP003.html">Searching</a></li>'
  # Every link of the index leads to a page of the site.
  while read -r href; do
    if [ -f "$SITE/${href%%#*}" ]; then :; else fail "index.html links to $href, which the site lacks"; fi
  done < <(grep -o 'href="[^"]*"' "$WORK/index.html.dom" | sed 's/^href="//; s/"$//' | sort -u)
fi

# ---- the page of the Editing file ----
PAGE=SAMP002.html
if dump "$PAGE"; then
  has_lines "$PAGE" \
    '<title>Topics: Editing - Sample Guide</title>' \
    '<h1>Topics: Editing</h1>' \
    '<h2> Cursor keys  Moving around</h2>'

  # The lines of "Cursor keys", from the <pre> after its heading, as the document holds them:
  # code page 437's box drawing as the Unicode characters. (The newline right after <pre> is
  # markup, so the document's text begins with the first line.)
  awk '/^<h2> Cursor keys  Moving around<\/h2>$/ { on = 1; next } on { print } on && /<\/pre>$/ { exit }' \
    "$WORK/$PAGE.dom" >"$WORK/table.got"
  cat >"$WORK/table.expected" <<'EOF'
<pre>Cursor keys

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
Cut and paste -> SAMP002.html: <h2> Cut, paste   Moving text</h2>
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

# ---- screenshots ----
# A PNG begins with its signature and the IHDR chunk, whose first fields are width and height.
png_head() {
  printf '89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52 %02x %02x %02x %02x %02x %02x %02x %02x' \
    $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)) \
    $(($2 >> 24 & 255)) $(($2 >> 16 & 255)) $(($2 >> 8 & 255)) $(($2 & 255))
}
EXPECTED_HEAD=$(png_head "$WIDTH" "$HEIGHT")

# screenshot URL PNG: the browser's picture of URL in the light scheme, WIDTHxHEIGHT pixels.
screenshot() {
  local url=$1 png=$2 status
  browser "$png.log" --hide-scrollbars --force-device-scale-factor=1 \
    --blink-settings=preferredColorScheme=1 --window-size="$WIDTH,$HEIGHT" \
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
  if [ -n "${KIVRA_SCREENSHOTS:-}" ]; then
    mkdir -p "$KIVRA_SCREENSHOTS" && cp "$png" "$KIVRA_SCREENSHOTS/" ||
      fail "could not copy $png into $KIVRA_SCREENSHOTS"
  fi
done

finish
