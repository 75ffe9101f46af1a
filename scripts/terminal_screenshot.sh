#!/usr/bin/env bash
# A picture of the terminal reader: runs `KIVRA --view SAMPLE.NG` in tmux (a server of its own,
# its socket in the script's temporary directory),
# goes to the Index menu's "Cursor keys" (a key table drawn with box characters), takes the
# screen with its colours (capture-pane -e), writes it as an HTML page of cells in a monospaced
# font, and has headless chromium take the picture of that page.
#
#   terminal_screenshot.sh KIVRA SAMPLE.NG OUT.png
#
# Needs tmux, chromium and fonts-dejavu-core. scripts/screenshots.sh calls it for the README.
set -euo pipefail
KIVRA=$(realpath "${1:?kivra binary}")
SAMPLE=$(realpath "${2:?sample database}")
OUT=${3:?picture to write}
COLS=100
ROWS=30

work=$(mktemp -d)
sock="$work/tmux.socket"
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$SAMPLE" "$work/SAMPLE.NG"

tmux -S "$sock" -f /dev/null new-session -d -s v -x "$COLS" -y "$ROWS" -c "$work" \
  "env TERM=xterm-256color LANG=C.UTF-8 '$KIVRA' --view SAMPLE.NG; sleep 60"
# Waits until the screen holds the text given.
wait_for() {
  local k
  for ((k = 0; k < 200; k++)); do
    if tmux -S "$sock" capture-pane -p -t v | grep -qF "$1"; then return 0; fi
    sleep 0.05
  done
  echo "terminal_screenshot.sh: never on the screen: $1" >&2
  exit 1
}
wait_for "Sample Guide » Topics » Files"
tmux -S "$sock" send-keys -t v F10
wait_for "│ Files"
tmux -S "$sock" send-keys -t v Right
wait_for "│ Cursor keys │"
tmux -S "$sock" send-keys -t v Enter
wait_for "Sample Guide » Index » Cursor keys"
tmux -S "$sock" send-keys -t v Tab
sleep 0.3
tmux -S "$sock" capture-pane -e -p -t v >"$work/screen.ansi"

# The screen as HTML: each escape sequence of the capture sets the colours and looks of the
# cells after it (SGR 0 resets them, 1 bold, 2 dim, 4 underline, 7 reverse, 22/24/27 end
# those, 30..37 and 40..47 the colours, 39 and 49 the terminal's own). The capture leaves out
# the blanks that end a row; the row is filled up to the width in the background of its first
# cell, which is the background of the bars and of a chosen line.
LC_ALL=C awk -v cols="$COLS" '
BEGIN {
  split("#2e3436 #cc0000 #4e9a06 #c4a000 #3465a4 #75507b #06989a #d3d7cf", palette, " ")
  fgdef = "#d3d7cf"; bgdef = "#1c1c1c"
  print "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
  print "body { margin: 0; background: " bgdef "; }"
  print "pre { margin: 0; padding: 12px; font: 16px \"DejaVu Sans Mono\", monospace; line-height: normal; color: " fgdef "; }"
  print "span { white-space: pre; }"
  print "</style></head><body><pre>"
  reset()
}
function reset() { fg = ""; bg = ""; bold = 0; dim = 0; ul = 0; rev = 0 }
function esc(t) { gsub(/&/, "\\&amp;", t); gsub(/</, "\\&lt;", t); gsub(/>/, "\\&gt;", t); return t }
function chars(t) { gsub(/[\200-\277]/, "", t); return length(t) }
function emit(t,   f, b, style) {
  if (t == "") return
  f = fg == "" ? fgdef : fg; b = bg == "" ? bgdef : bg
  if (rev) { style = f; f = b; b = style }
  if (shown == 0) rowbg = b
  shown += chars(t)
  if (bold && fg == "") f = "#ffffff"
  style = "color:" f ";background:" b
  if (bold) style = style ";font-weight:bold"
  if (dim) style = style ";opacity:0.7"
  if (ul) style = style ";text-decoration:underline"
  printf "<span style=\"%s\">%s</span>", style, esc(t)
}
function sgr(params,   n, p, i, c) {
  if (params == "") params = "0"
  n = split(params, p, ";")
  for (i = 1; i <= n; i++) {
    c = p[i] + 0
    if (c == 0) reset()
    else if (c == 1) bold = 1
    else if (c == 2) dim = 1
    else if (c == 4) ul = 1
    else if (c == 7) rev = 1
    else if (c == 22) { bold = 0; dim = 0 }
    else if (c == 24) ul = 0
    else if (c == 27) rev = 0
    else if (c >= 30 && c <= 37) fg = palette[c - 29]
    else if (c == 39) fg = ""
    else if (c >= 40 && c <= 47) bg = palette[c - 39]
    else if (c == 49) bg = ""
  }
}
{
  line = $0
  shown = 0
  rowbg = bgdef
  while ((at = index(line, "\033[")) > 0) {
    emit(substr(line, 1, at - 1))
    line = substr(line, at + 2)
    end = match(line, /[A-Za-z]/)
    if (substr(line, end, 1) == "m") sgr(substr(line, 1, end - 1))
    line = substr(line, end + 1)
  }
  emit(line)
  if (shown < cols) printf "<span style=\"background:%s\">%*s</span>", rowbg, cols - shown, ""
  reset()
  print ""
}
END { print "</pre></body></html>" }
' "$work/screen.ansi" >"$work/screen.html"

browser=$(command -v chromium || command -v chromium-browser)
no_sandbox=()
[ "$(id -u)" -eq 0 ] && no_sandbox=(--no-sandbox)
"$browser" --headless "${no_sandbox[@]}" --disable-gpu --hide-scrollbars --window-size=988,592 \
  --screenshot="$work/shot.png" "file://$work/screen.html" >/dev/null 2>&1
cp "$work/shot.png" "$OUT"
echo "$OUT"
