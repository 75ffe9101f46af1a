#!/usr/bin/env bash
# A guide's site in its code page as a browser shows it; run by CTest (tests/browser.cmake).
#
#   code_page_site.sh KIVRA
#
# Builds a Russian guide (code page 866) and a Czech one (852) from UTF-8 sources of the
# test's own (kivra --build --codepage N), exports each with kivra --html --codepage N, and
# checks the text that a headless browser shows of the page (document.body.innerText, through
# tests/browser/cdp.py): the language's letters and the table's box drawing, line by line, and
# the guide's title on the index page. The same export without --codepage shows other letters.
# The site's search finds a word of each language in small letters and in capitals.
# KIVRA_SCREENSHOTS=DIR also puts the picture of the Russian guide's page into DIR as
# codepage-866.png (scripts/screenshots.sh makes the README's picture this way).
#
# The browser: KIVRA_CHROMIUM (a path or a command name), else chromium, else chromium-browser
# on PATH. Exit status: 0 passed, 1 failed, 77 skipped (no browser or no python3).

set -u
SKIP=77
KIVRA=${1:?kivra binary}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

BROWSER=${KIVRA_CHROMIUM:-}
if [ -z "$BROWSER" ]; then
  for b in chromium chromium-browser; do
    if command -v "$b" >/dev/null; then
      BROWSER=$b
      break
    fi
  done
fi
if [ -z "$BROWSER" ] || ! command -v "$BROWSER" >/dev/null; then
  echo "SKIP: no browser (KIVRA_CHROMIUM, chromium or chromium-browser)"
  exit "$SKIP"
fi
if ! command -v python3 >/dev/null; then
  echo "SKIP: no python3 to drive the browser (Debian package python3)"
  exit "$SKIP"
fi
CDP=(python3 "$(dirname "$0")/cdp.py" "$BROWSER")

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kivra-codepage-site-XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home"

file_url() { python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).absolute().as_uri())' "$1"; }

# search_finds BASE CODEPAGE SITE QUERY LINE: the site's search for QUERY lists a result that
# holds LINE (empty: lists none).
search_finds() {
  local base=$1 cp=$2 site=$3 query=$4 want=$5 got
  got=$(HOME=$WORK/home timeout 60 "${CDP[@]}" search "$(file_url "$WORK/$base/$site/search.html")" "$query" \
    2>"$WORK/cdp.log")
  if [ -z "$want" ]; then
    if [ -z "$got" ]; then
      pass "$base in $cp: the search for \"$query\" finds nothing"
    else
      fail "$base in $cp: the search for \"$query\" finds: $got"
    fi
  elif printf '%s\n' "$got" | grep -qF -- "$want"; then
    pass "$base in $cp: the search for \"$query\" finds \"$want\""
  else
    fail "$base in $cp: the search for \"$query\" does not find \"$want\"; it lists: $got"
    cat "$WORK/cdp.log" >&2
  fi
}

# guide CODEPAGE BASE TITLE LINE...: the sources of a guide of one entry whose text is the
# lines, built in that code page, exported in it; checks what the browser shows.
guide() {
  local cp=$1 base=$2 title=$3 dir got line
  shift 3
  dir=$WORK/$base
  mkdir -p "$dir"
  {
    printf '!Name:      %s\n\n!Menu:      %s\n' "$title" "$title"
    printf '            %-41s%s001.NGO\n' "$title" "$base"
  } >"$dir/$base.LCF"
  { printf '!Short:%s\n' "$title"; printf '%s\n' "$@"; } >"$dir/${base}001.ASC"
  if ! (cd "$dir" && "$KIVRA" --build -q --codepage "$cp" -o "$base.NG" "$base.LCF") >"$WORK/build.log" 2>&1; then
    fail "$base: the build in $cp failed: $(cat "$WORK/build.log")"
    return
  fi
  if ! (cd "$dir" && "$KIVRA" --html -q --codepage "$cp" site "$base.NG") >"$WORK/html.log" 2>&1; then
    fail "$base: the export in $cp failed: $(cat "$WORK/html.log")"
    return
  fi
  got=$(HOME=$WORK/home timeout 60 "${CDP[@]}" text "$(file_url "$dir/site/${base}001.html")" 2>"$WORK/cdp.log")
  for line in "$@"; do
    if printf '%s\n' "$got" | grep -qxF -- "$line"; then
      pass "$base in $cp: the page shows \"$line\""
    else
      fail "$base in $cp: the page does not show \"$line\"; it shows:"
      printf '%s\n' "$got" >&2
      cat "$WORK/cdp.log" >&2
    fi
  done
  got=$(HOME=$WORK/home timeout 60 "${CDP[@]}" text "$(file_url "$dir/site/index.html")" 2>"$WORK/cdp.log")
  if printf '%s\n' "$got" | grep -qF -- "$title"; then
    pass "$base in $cp: the index page shows the title \"$title\""
  else
    fail "$base in $cp: the index page lacks \"$title\""
  fi
  # In 437 the same bytes show other letters; the box drawing of these tables is the same.
  (cd "$dir" && "$KIVRA" --html -q plain "$base.NG") >/dev/null 2>&1
  got=$(HOME=$WORK/home timeout 60 "${CDP[@]}" text "$(file_url "$dir/plain/${base}001.html")" 2>"$WORK/cdp.log")
  if printf '%s\n' "$got" | grep -qF -- "$1"; then
    fail "$base in 437: the page shows \"$1\" all the same"
  else
    pass "$base in 437: the page shows other letters"
  fi
}

# words BASE CODEPAGE LOWER UPPER: the site's search finds the word of the language in small
# letters and in capitals, and the site made in 437 does not.
words() {
  search_finds "$1" "$2" site "$3" "$3"
  search_finds "$1" "$2" site "$4" "$3"
  search_finds "$1" 437 plain "$3" ""
}

guide 866 RUSS "Открытие файла" \
  "Команда загружает файл в новое окно; изменения сохраняются клавишей F2." \
  "┌──────────┬──────────────────┐" \
  "│ Клавиша  │ Действие         │" \
  "├──────────┼──────────────────┤" \
  "│ Esc      │ Закрывает окно   │" \
  "└──────────┴──────────────────┘"
guide 852 CZEC "Otevření souboru" \
  "Příkaz Otevřít načte soubor do nového okna; změny se uloží klávesou F2." \
  "╔══════════╦══════════════════╗" \
  "║ Klávesa  ║ Účinek           ║" \
  "╠══════════╬══════════════════╣" \
  "║ Esc      ║ Zavře okno       ║" \
  "╚══════════╩══════════════════╝"
words RUSS 866 "загружает" "ЗАГРУЖАЕТ"

if [ -n "${KIVRA_SCREENSHOTS:-}" ]; then
  flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
         --disable-sync --hide-scrollbars --force-device-scale-factor=1 --blink-settings=preferredColorScheme=1
         --window-size=900,420 --user-data-dir="$WORK/shot-profile")
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  png=$WORK/codepage-866.png
  if HOME=$WORK/home timeout 60 "$BROWSER" "${flags[@]}" --screenshot="$png" \
      "$(file_url "$WORK/RUSS/site/RUSS001.html")" </dev/null >/dev/null 2>"$WORK/shot.log" &&
      [ "$(od -An -tx1 -N4 "$png" | tr -d ' ')" = 89504e47 ]; then
    mkdir -p "$KIVRA_SCREENSHOTS" && cp "$png" "$KIVRA_SCREENSHOTS/" || fail "could not copy $png into $KIVRA_SCREENSHOTS"
  else
    fail "no picture of RUSS001.html: $(tail -n 5 "$WORK/shot.log")"
  fi
fi
words CZEC 852 "načte" "NAČTE"

if [ "$failures" -ne 0 ]; then
  echo "code page site in browser: $failures check(s) failed" >&2
  exit 1
fi
echo "code page site in browser: all checks passed"
