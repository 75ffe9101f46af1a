#!/usr/bin/env bash
# Makes the README's pictures of the sample's site and docset: builds kivra and the sample,
# runs the browser test, the accessibility test (the dark scheme, a phone, 200% zoom), the
# Zeal test and the browser reader's test with KIVRA_SCREENSHOTS, so that the pictures in
# docs/screenshots are the ones the tests took and checked; then the picture of the terminal
# reader (view.png, by scripts/terminal_screenshot.sh); and shrinks them with optipng when it
# is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need.sh
kivra_need cmake g++ make libsqlite3-dev libncurses-dev chromium fonts-dejavu-core python3 poppler-utils sqlite3 zeal xvfb xdotool imagemagick tmux
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target kivra sample write_guides >/dev/null
# The browser reader, when the build has it (Emscripten and node).
web=0
if grep -q '^KIVRA_WEB:BOOL=ON' build/CMakeCache.txt; then
  cmake --build build -j"$(nproc)" --target kivra_web kivra_web_guides >/dev/null
  web=1
fi
out=docs/screenshots
mkdir -p "$out"
status=0
KIVRA_SCREENSHOTS="$out" bash tests/browser/site_in_browser.sh build/kivra build/sample/SAMPLE.NG || status=$?
if [ "$status" -ne 0 ]; then
  echo "the browser test did not pass (status $status): $out is left as it was" >&2
  exit 1
fi
KIVRA_SCREENSHOTS="$out" python3 tests/browser/accessibility.py build/kivra build/write_guides build/sample/SAMPLE.NG ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "the accessibility test did not pass (status $status)" >&2
  exit 1
fi
KIVRA_SCREENSHOTS="$out" bash tests/browser/code_page_site.sh build/kivra ||
  { echo "the code page test did not pass" >&2; exit 1; }
KIVRA_SCREENSHOTS="$out" bash tests/zeal/docset_in_zeal.sh build/kivra build/sample/SAMPLE.NG || status=$?
if [ "$status" -ne 0 ]; then
  echo "the Zeal test did not pass (status $status)" >&2
  exit 1
fi
if [ "$web" -eq 1 ]; then
  KIVRA_SCREENSHOTS="$out" bash tests/browser/web_reader.sh build/kivra build/wasm/web build/sample/SAMPLE.NG build/web-guides ||
    { echo "the browser reader's test did not pass" >&2; exit 1; }
fi
bash scripts/terminal_screenshot.sh build/kivra build/sample/SAMPLE.NG "$out/view.png" >/dev/null
if command -v optipng >/dev/null; then
  optipng -quiet -o5 -strip all "$out"/*.png
fi
ls -l "$out"
