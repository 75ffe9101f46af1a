#!/usr/bin/env bash
# The sample's docset and its edited copy's in a documentation browser; run by CTest
# (tests/zeal.cmake).
#
#   docset_in_zeal.sh KIVRA SAMPLE.NG [WRITE_GUIDES]
#
# Makes the docset of SAMPLE.NG with `KIVRA --docset`, then, in a second run into the same
# folder, the docset of EDITED.NG: a copy of the sample with the menu item "Editing" renamed
# "Writing", of the same title "Sample Guide". Then:
# - the folder holds both, each named by its title and its file: Sample_Guide-SAMPLE.docset
#   and Sample_Guide-EDITED.docset;
# - reads each index with the sqlite3 shell: the schema, ids 1..n, for every row that its path
#   names a page of Documents and its fragment an id on that page, and that no row's name holds
#   two blanks in a row, a blank at either end or a no-break space; the same names over the
#   docsets of the demo guide and of shaped guides, written by WRITE_GUIDES, when given;
# - starts Zeal under a virtual X server (Xvfb) with a home of its own whose Zeal.conf points at
#   the folder of the docsets and checks Zeal's own state: its log says that it serves each
#   docset under a prefix of its own and never unmounts one (as it does when two docsets share
#   a name); the query "Undo Taking" (typed with xdotool, then Enter) opens the page of the
#   entry "Undo Taking changes back" (its window is titled by that page); the same query
#   limited to each docset by its keyword ("sample_guide-sample:Undo Taking") opens that
#   docset's own page of the entry (the sample's is titled "Topics: Editing", the copy's
#   "Topics: Writing"); and the screenshot's list of results differs from the one before the
#   search (a list that shows the hit).
#
# KIVRA_SCREENSHOTS=DIR copies the screenshot into DIR as zeal.png (scripts/screenshots.sh).
# Without sqlite3 the test is skipped; without zeal, Xvfb, xdotool or ImageMagick, the indexes
# are checked and the rest skipped.
#
# Exit status: 0 passed, 1 failed, 77 skipped.

set -u
export LC_ALL=C

SKIP=77
KIVRA=${1:?kivra binary}
SAMPLE=${2:?sample database}
WRITE_GUIDES=${3:-}
# The text of the entry looked up, and the most seconds each wait on Zeal takes.
QUERY="Undo Taking"
ENTRY="Undo Taking changes back"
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

# docset_of OUT DATABASE...: KIVRA --docset --quiet OUT DATABASE..., every one "Done.".
docset_of() {
  local out=$1 status=0 done
  shift
  "$KIVRA" --docset --quiet "$out" "$@" >"$WORK/docset.out" 2>"$WORK/docset.err" || status=$?
  if [ "$#" -eq 1 ]; then
    [ "$(cat "$WORK/docset.out")" = $'Done.\r' ] && done=1 || done=0
  else
    done=$(grep -c $': Done.\r$' "$WORK/docset.out")
  fi
  if [ "$status" -ne 0 ] || [ "$done" -ne "$#" ]; then
    fail "$KIVRA --docset --quiet $out $*: status $status"
    cat "$WORK/docset.out" "$WORK/docset.err" >&2
    return 1
  fi
}

# names_checked INDEX: no name of the index holds two blanks in a row, a blank at either end
# or a no-break space (U+00A0), and none is empty.
names_checked() {
  local bad
  bad=$(sqlite3 "$1" "SELECT id || ': [' || name || ']' FROM searchIndex WHERE name LIKE '%  %' OR name LIKE ' %'
                      OR name LIKE '% ' OR instr(name, char(160)) > 0 OR name = '' ORDER BY id")
  if [ -n "$bad" ]; then
    fail "names as readers do not type them in $1: $bad"
    return 1
  fi
}

# ---- the docsets: the sample's, then its edited copy's, into one folder ----
DOCSETS=$WORK/docsets
cp "$SAMPLE" "$WORK/SAMPLE.NG" || exit 1
# The copy: "Editing" (stored XOR 0x1A) renamed "Writing", in the menu item and wherever else.
perl -0777 -pe '$a = "Editing" ^ ("\x1a" x 7); $b = "Writing" ^ ("\x1a" x 7); s/\Q$a\E/$b/g' \
  "$SAMPLE" >"$WORK/EDITED.NG" || exit 1
cmp -s "$SAMPLE" "$WORK/EDITED.NG" && { fail "the edited copy is the sample"; finish; }
docset_of "$DOCSETS" "$WORK/SAMPLE.NG" && docset_of "$DOCSETS" "$WORK/EDITED.NG" || finish
folders=$(cd "$DOCSETS" && ls -d -- * | tr '\n' ' ')
if [ "$folders" = "Sample_Guide-EDITED.docset Sample_Guide-SAMPLE.docset " ]; then
  pass "made $folders"
else
  fail "the docsets' folders are $folders"
  finish
fi

# ---- the indexes, through the sqlite3 shell ----
expected_schema='CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT);
CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path);'
declare -A TITLES
for name in SAMPLE EDITED; do
  DOCSET=$DOCSETS/Sample_Guide-$name.docset
  DOCS=$DOCSET/Contents/Resources/Documents
  INDEX=$DOCSET/Contents/Resources/docSet.dsidx
  schema=$(sqlite3 "$INDEX" .schema)
  if [ "$schema" = "$expected_schema" ]; then pass "$name: the index's schema"; else fail "$name: the index's schema: $schema"; fi
  read -r count low high < <(sqlite3 -separator ' ' "$INDEX" 'SELECT count(*), min(id), max(id) FROM searchIndex')
  if [ "$count" -gt 0 ] && [ "$low" = 1 ] && [ "$high" = "$count" ]; then
    pass "$name: $count rows, ids 1 to $count"
  else
    fail "$name: rows: $count, ids $low to $high"
  fi
  while IFS=$'\t' read -r id type path; do
    page=${path%%#*}
    if [ ! -f "$DOCS/$page" ]; then
      fail "$name: row $id ($type): $path names no page of Documents"
      continue
    fi
    if [ "$page" != "$path" ] && ! grep -q "id=\"${path#*#}\"" "$DOCS/$page"; then
      fail "$name: row $id ($type): $path names no id of $page"
    fi
  done < <(sqlite3 -separator $'\t' "$INDEX" 'SELECT id, type, path FROM searchIndex ORDER BY id')
  pass "$name: every row's path names a page of Documents and an id on it"
  names_checked "$INDEX" && pass "$name: every name as a reader types it"
  # The row of the entry looked up, and the title of the page it leads to.
  hit=$(sqlite3 "$INDEX" "SELECT path FROM searchIndex WHERE type = 'Entry' AND name = '$ENTRY'")
  [ -n "$hit" ] || { fail "$name: no Entry row named \"$ENTRY\""; finish; }
  TITLES[$name]=$(sed -n 's:^<title>\(.*\)</title>$:\1:p' "$DOCS/${hit%%#*}")
  pass "$name: \"$ENTRY\" leads to $hit, titled \"${TITLES[$name]}\""
done
[[ ${TITLES[SAMPLE]} == "Topics: Editing "* && ${TITLES[EDITED]} == "Topics: Writing "* ]] ||
  fail "the entry's pages are titled \"${TITLES[SAMPLE]}\" and \"${TITLES[EDITED]}\""

# The demo guide's and shaped guides' docsets, in one run: every name as a reader types it.
if [ -n "$WRITE_GUIDES" ]; then
  "$WRITE_GUIDES" "$WORK/kit" 24 >/dev/null || { fail "$WRITE_GUIDES $WORK/kit 24"; finish; }
  kit=("$WORK"/kit/DEMO.NG "$WORK"/kit/SHAPE0*.NG)
  if docset_of "$WORK/kit/docsets" "${kit[@]}"; then
    indexes=("$WORK"/kit/docsets/*.docset/Contents/Resources/docSet.dsidx)
    checked=0
    for index in "${indexes[@]}"; do names_checked "$index" && checked=$((checked + 1)); done
    if [ "${#indexes[@]}" -eq "${#kit[@]}" ] && [ "$checked" -eq "${#kit[@]}" ]; then
      pass "every name as a reader types it in the docsets of the demo guide and $((${#kit[@]} - 1)) shaped guides"
    else
      fail "${#indexes[@]} indexes of ${#kit[@]} docsets, $checked with names as readers type them"
    fi
  fi
fi

# ---- Zeal ----
for tool in zeal Xvfb xdotool import compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: no $tool (Debian packages zeal, xvfb, xdotool, imagemagick); the indexes were checked"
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
# socket lives there, so no other Zeal takes the call), its docsets folder the test's, and its
# log of what it serves (the debug messages of its registry and its web server).
mkdir -p "$WORK/home/.config/Zeal" "$WORK/tmp"
printf '[docsets]\npath=%s\n' "$DOCSETS" >"$WORK/home/.config/Zeal/Zeal.conf"
# Its web view refuses to run as root with its sandbox.
HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share \
  XDG_CACHE_HOME=$WORK/home/.cache TMPDIR=$WORK/tmp QTWEBENGINE_DISABLE_SANDBOX=1 \
  QT_LOGGING_RULES='zeal.*.debug=true' zeal >"$WORK/zeal.log" 2>&1 &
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

# Both docsets served, each under a prefix of its own, and neither unmounted: Zeal unmounts the
# earlier of two docsets that share a name and lists only the later.
mounted() { grep -c "Mounted '$DOCSETS/Sample_Guide-$1.docset/Contents/Resources/Documents' to '/$2'" "$WORK/zeal.log"; }
for _ in $(seq 1 $((WAIT * 4))); do
  [ "$(mounted SAMPLE sample_guide-sample)" -gt 0 ] && [ "$(mounted EDITED sample_guide-edited)" -gt 0 ] && break
  sleep 0.25
done
if [ "$(mounted SAMPLE sample_guide-sample)" -eq 1 ] && [ "$(mounted EDITED sample_guide-edited)" -eq 1 ]; then
  pass "Zeal serves both docsets: $(grep -c "Mounted '" "$WORK/zeal.log") mounted"
else
  fail "Zeal's log does not say that it serves each docset once"
  grep -i mount "$WORK/zeal.log" >&2
fi
if grep -q "Unmounted" "$WORK/zeal.log"; then
  fail "Zeal unmounted a docset: $(grep Unmounted "$WORK/zeal.log")"
else
  pass "Zeal unmounted no docset"
fi
sleep 1
import -window "$WIN" "$WORK/before.png"

# ascii_of TEXT: the text without its bytes beyond ASCII and its '?', so that a page's title
# and a window's name compare alike whatever encoding the name comes in (the dashes between a
# title's parts are beyond ASCII).
ascii_of() { printf '%s' "$1" | LC_ALL=C tr -d '\200-\377?'; }

# search QUERY TITLE...: types the query into Zeal's search, presses Enter and waits until the
# window is titled by one of the pages TITLE... (the hit that Enter opens); says which.
search() {
  local query=$1 w= t
  shift
  xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus --sync "$WIN"
  xdotool key --clearmodifiers ctrl+k
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 50 "$query"
  sleep 1
  xdotool key Return
  for _ in $(seq 1 $((WAIT * 4))); do
    w=$(xdotool getwindowname "$WIN" 2>/dev/null)
    for t in "$@"; do
      [ "$(ascii_of "$w")" = "$(ascii_of "$t - Zeal")" ] && { echo "$w"; return 0; }
    done
    sleep 0.25
  done
  echo "$w"
  return 1
}

if got=$(search "$QUERY" "${TITLES[SAMPLE]}" "${TITLES[EDITED]}"); then
  pass "\"$QUERY\" found \"$ENTRY\": Zeal opened its page, \"$got\""
else
  fail "after \"$QUERY\", Zeal's window is titled \"$got\", not by the page of \"$ENTRY\""
fi
sleep 2
import -window "$WIN" "$WORK/zeal.png"
for name in SAMPLE EDITED; do
  keyword=sample_guide-$(printf '%s' "$name" | tr 'A-Z' 'a-z')
  if got=$(search "$keyword:$QUERY" "${TITLES[$name]}"); then
    pass "\"$keyword:$QUERY\" found \"$ENTRY\" in the docset of $name.NG: \"$got\""
  else
    fail "after \"$keyword:$QUERY\", Zeal's window is titled \"$got\", not \"${TITLES[$name]} - Zeal\""
  fi
done

# The list of results, the strip left of the page, held the hit: it differed from before.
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
