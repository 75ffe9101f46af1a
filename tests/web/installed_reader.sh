#!/usr/bin/env bash
# The browser reader as the program's installation holds it; run by CTest (tests/web.cmake).
#
#   installed_reader.sh CMAKE BUILD BINDIR DATADIR FOLDER SAMPLE.NG
#
# Installs BUILD into a temporary prefix, then: its share/kivra/web holds the reader's folder
# of the build (FOLDER), file for file and byte for byte; the installed kivra --web OUT writes
# "Done." and every file of it into OUT, which may be run again over its own files; a folder
# written so installs with npm (offline, from the folder) and reads the sample in node.
# npm missing skips that last check only.
set -u
CMAKE=${1:?cmake} BUILD=${2:?build dir} BINDIR=${3:?bindir} DATADIR=${4:?datadir} FOLDER=${5:?folder}
SAMPLE=${6:?sample}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kivra-web-installed.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
if ! "$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
  cat "$WORK/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi
INSTALLED=$PREFIX/$DATADIR/kivra/web
KIVRA=$PREFIX/$BINDIR/kivra

same_folder() {  # WHAT A B: the same names, the same bytes
  if diff -r "$2" "$3" >"$WORK/diff" 2>&1; then pass "$1"; else fail "$1:"; cat "$WORK/diff" >&2; fi
}
same_folder "the installed reader is the build's" "$FOLDER" "$INSTALLED"

for round in first again; do
  status=0
  (cd "$WORK" && "$KIVRA" --web out) >"$WORK/web.out" 2>"$WORK/web.err" || status=$?
  if [ "$status" -eq 0 ] && [ "$(od -An -c "$WORK/web.out" | tr -s ' ')" = " D o n e . \r \n" ] && [ ! -s "$WORK/web.err" ]; then
    pass "kivra --web out ($round): Done."
  else
    fail "kivra --web out ($round): status $status, standard output $(od -c "$WORK/web.out"), standard error $(cat "$WORK/web.err")"
  fi
  same_folder "kivra --web out ($round) wrote the installed reader" "$INSTALLED" "$WORK/out"
done

if command -v npm >/dev/null && command -v node >/dev/null; then
  mkdir -p "$WORK/program" && cp "$SAMPLE" "$WORK/program/SAMPLE.NG"
  if (cd "$WORK/program" && HOME=$WORK npm install --offline --no-audit --no-fund --ignore-scripts "$WORK/out") \
       >"$WORK/npm.log" 2>&1; then
    got=$(cd "$WORK/program" && node --input-type=module -e "
      import { readFile } from 'node:fs/promises';
      import { openGuide } from 'kivra';
      const g = await openGuide(await readFile('SAMPLE.NG'), { name: 'SAMPLE.NG' });
      console.log(g.title + ' / ' + g.files.length + ' files / ' + g.page(2).heading);" 2>&1)
    if [ "$got" = "Sample Guide / 4 files / Topics: Editing" ]; then
      pass "installed with npm from the folder, it reads the sample: $got"
    else
      fail "the module installed with npm: $got"
    fi
  else
    fail "npm install of the folder:"
    cat "$WORK/npm.log" >&2
  fi
else
  echo "SKIP: npm install of the folder: no npm or node (Debian packages npm, nodejs)"
fi

if [ "$failures" -ne 0 ]; then
  echo "installed reader: $failures check(s) failed" >&2
  exit 1
fi
echo "installed reader: all checks passed"
