#!/usr/bin/env bash
# The browser reader in a headless browser; run by CTest (tests/web.cmake). The checks are in
# web_reader.py beside this script, which drives the browser through its DevTools protocol.
#
#   web_reader.sh KIVRA FOLDER SAMPLE.NG GUIDES
#
# The browser: KIVRA_CHROMIUM (a path or a command name), else chromium, else chromium-browser
# on PATH. Without one, or without python3, the test reports itself skipped (status 77).
set -u
KIVRA=${1:?kivra binary}
FOLDER=${2:?reader folder}
SAMPLE=${3:?sample database}
GUIDES=${4:?guides directory}

if [ -n "${KIVRA_CHROMIUM:-}" ]; then
  BROWSER=$(command -v -- "$KIVRA_CHROMIUM") || { echo "SKIP: KIVRA_CHROMIUM=$KIVRA_CHROMIUM is no program"; exit 77; }
else
  BROWSER=$(command -v chromium || command -v chromium-browser) ||
    { echo "SKIP: no browser: neither chromium nor chromium-browser is on PATH (Debian package chromium)"; exit 77; }
fi
command -v python3 >/dev/null || { echo "SKIP: no python3 to drive the browser (Debian package python3)"; exit 77; }
exec timeout --kill-after=10 150 python3 "$(dirname "$0")/web_reader.py" "$BROWSER" "$KIVRA" "$FOLDER" "$SAMPLE" "$GUIDES"
