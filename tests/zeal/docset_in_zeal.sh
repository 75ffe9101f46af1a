#!/usr/bin/env bash
# The sample's docset in a documentation browser; run by CTest (tests/zeal.cmake).
#
#   docset_in_zeal.sh KIVRA SAMPLE.NG
#
# Makes the docset of SAMPLE.NG with `KIVRA --docset`, then:
# - reads its index with the sqlite3 shell: the schema, ids 1..n, and for every row that its
#   path names a page of Documents and its fragment an id on that page;
# - starts Zeal under a virtual X server (Xvfb) with a home of its own whose Zeal.conf points at
#   the folder of the docset, types the text of an entry into Zeal's search (xdotool) and
#   presses Enter, and checks Zeal's own state: its window is titled by the page that the
#   entry's row leads to; and that the screenshot's list of results differs from the one
#   before the search (a list that shows the hit).
#
# KIVRA_SCREENSHOTS=DIR copies the screenshot into DIR as zeal.png (scripts/screenshots.sh).
# Without sqlite3 the test is skipped; without zeal, Xvfb, xdotool or ImageMagick, the index is
# checked and the rest skipped.
#
# Exit status: 0 passed, 1 failed, 77 skipped.

set -u
export LC_ALL=C

SKIP=77
KIVRA=${1:?kivra binary}
SAMPLE=${2:?sample database}
# The entry looked up, and the most seconds each wait on Zeal takes.
QUERY="Cursor keys"
WAIT=30

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "docset in zeal: $failures check(s) failed" >&2
    exit 1
  fi
  echo "docset in zeal: all checks passed"
  exit 0
}

command -v sqlite3 >/dev/null || { echo "SKIP: no sqlite3 (Debian package sqlite3)"; exit "$SKIP"; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kivra-zeal.XXXXXX") || exit 1
XVFB_PID=
ZEAL_PID=
cleanup() {
  [ -n "$ZEAL_PID" ] && kill "$ZEAL_PID" 2>/dev/null && wait "$ZEAL_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# ---- the docset ----
DOCSETS=$WORK/docsets
status=0
"$KIVRA" --docset --quiet "$DOCSETS" "$SAMPLE" >"$WORK/docset.out" 2>"$WORK/docset.err" || status=$?
if [ "$status" -ne 0 ] || [ "$(cat "$WORK/docset.out")" != $'Done.\r' ]; then
  fail "$KIVRA --docset --quiet DOCSETS $SAMPLE: status $status"
  cat "$WORK/docset.out" "$WORK/docset.err" >&2
  finish
fi
DOCSET=$DOCSETS/SAMPLE.docset
DOCS=$DOCSET/Contents/Resources/Documents
INDEX=$DOCSET/Contents/Resources/docSet.dsidx
pass "made $(cd "$DOCSETS" && find . -type f | sort | tr '\n' ' ')"

# ---- the index, through the sqlite3 shell ----
schema=$(sqlite3 "$INDEX" .schema)
expected_schema='CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT);
CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path);'
if [ "$schema" = "$expected_schema" ]; then pass "the index's schema"; else fail "the index's schema: $schema"; fi
read -r count low high < <(sqlite3 -separator ' ' "$INDEX" 'SELECT count(*), min(id), max(id) FROM searchIndex')
if [ "$count" -gt 0 ] && [ "$low" = 1 ] && [ "$high" = "$count" ]; then
  pass "$count rows, ids 1 to $count"
else
  fail "rows: $count, ids $low to $high"
fi
while IFS=$'\t' read -r id type path; do
  page=${path%%#*}
  if [ ! -f "$DOCS/$page" ]; then
    fail "row $id ($type): $path names no page of Documents"
    continue
  fi
  if [ "$page" != "$path" ] && ! grep -q "id=\"${path#*#}\"" "$DOCS/$page"; then
    fail "row $id ($type): $path names no id of $page"
  fi
done < <(sqlite3 -separator $'\t' "$INDEX" 'SELECT id, type, path FROM searchIndex ORDER BY id')
pass "every row's path names a page of Documents and an id on it"

# The row of the entry looked up, and the title of the page it leads to.
hit=$(sqlite3 "$INDEX" "SELECT path FROM searchIndex WHERE type = 'Entry' AND name LIKE '$QUERY%' ORDER BY id LIMIT 1")
[ -n "$hit" ] || { fail "no Entry row for \"$QUERY\""; finish; }
title=$(sed -n 's:^<title>\(.*\)</title>$:\1:p' "$DOCS/${hit%%#*}")
pass "\"$QUERY\" leads to $hit, titled \"$title\""

# ---- Zeal ----
for tool in zeal Xvfb xdotool import compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: no $tool (Debian packages zeal, xvfb, xdotool, imagemagick); the index was checked"
    [ "$failures" -eq 0 ] || finish
    exit "$SKIP"
  fi
done

# A virtual screen of its own: Xvfb picks a free display and says which.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1200x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 1 $((WAIT * 10))); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || { fail "Xvfb gave no display"; cat "$WORK/xvfb.log" >&2; finish; }
export DISPLAY=":$(head -n 1 "$WORK/display")"

# Zeal with a home, a configuration and a temporary directory of its own (its single-instance
# socket lives there, so no other Zeal takes the call), its docsets folder the test's.
mkdir -p "$WORK/home/.config/Zeal" "$WORK/tmp"
printf '[docsets]\npath=%s\n' "$DOCSETS" >"$WORK/home/.config/Zeal/Zeal.conf"
# Its web view refuses to run as root with its sandbox.
HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share \
  XDG_CACHE_HOME=$WORK/home/.cache TMPDIR=$WORK/tmp QTWEBENGINE_DISABLE_SANDBOX=1 \
  zeal >"$WORK/zeal.log" 2>&1 &
ZEAL_PID=$!

# window_named PATTERN: the first visible window whose name matches, once there is one.
window_named() {
  local w
  for _ in $(seq 1 $((WAIT * 4))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.25
  done
  return 1
}
WIN=$(window_named ' - Zeal$') || { fail "no Zeal window within $WAIT s"; tail -n 20 "$WORK/zeal.log" >&2; finish; }
pass "Zeal's window: $(xdotool getwindowname "$WIN")"
xdotool windowmove "$WIN" 0 0
sleep 1
import -window "$WIN" "$WORK/before.png"

xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus --sync "$WIN"
xdotool key --clearmodifiers ctrl+k
xdotool type --delay 50 "$QUERY"
sleep 1
xdotool key Return
# The title as a pattern: its signs escaped, and each run of bytes beyond ASCII (the dashes
# between its parts) matching anything, as the window's name may come in another encoding.
if window_named "^$(printf '%s' "$title - Zeal" | sed 's/[].[^$*\\]/\\&/g; s/[\x80-\xff][\x80-\xff]*/.*/g')\$" >/dev/null; then
  pass "Zeal opened the entry's page: its window is titled \"$title - Zeal\""
else
  fail "Zeal's window is titled \"$(xdotool getwindowname "$WIN")\", not \"$title - Zeal\""
fi
sleep 2
import -window "$WIN" "$WORK/zeal.png"

# The list of results, the strip left of the page, holds the hit: it differs from before.
read -r width height < <(identify -format '%w %h\n' "$WORK/zeal.png")
strip="150x$((height - 120))+0+90"
convert "$WORK/before.png" -crop "$strip" +repage "$WORK/before-list.png"
convert "$WORK/zeal.png" -crop "$strip" +repage "$WORK/zeal-list.png"
changed=$(compare -metric AE "$WORK/before-list.png" "$WORK/zeal-list.png" null: 2>&1)
if [ "${changed%%.*}" -gt 100 ] 2>/dev/null; then
  pass "the list of results shows the hit ($changed pixels changed in $strip of ${width}x$height)"
else
  fail "the list of results looks as before the search ($changed pixels changed in $strip)"
fi
if [ -n "${KIVRA_SCREENSHOTS:-}" ]; then
  mkdir -p "$KIVRA_SCREENSHOTS" && cp "$WORK/zeal.png" "$KIVRA_SCREENSHOTS/zeal.png" ||
    fail "could not copy the screenshot into $KIVRA_SCREENSHOTS"
fi
finish
