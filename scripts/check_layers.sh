#!/usr/bin/env bash
# The layering check: every file under src/ may include only headers of its own layer or of
# the layers below it. The layers, lowest first:
#   io       texts, formatting, output streams, the console, how a run stops
#   ngdb     the database file, its layout, the structure reader, text decoder, header, menus
#   index    the index pass, the file list and its lookups, the summary block
#   assembler  the build of a database from its sources (it writes with ngdb's layout)
#   writers  the walk of the source files; a folder per family of outputs (sources, site, ...)
#   view     the terminal reader
#   driver   command line, start-up and run order, the end of a run, the entry
#   web      the guide as the browser reader asks for it: the passes, a page, a text
# Prints each include that looks up and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-src}

layers=(io ngdb index assembler writers view driver web)
rank() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
  done
  echo -1
}

bad=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  layer=${rel%%/*}
  own=$(rank "$layer")
  if [ "$own" -lt 0 ]; then
    echo "$file: not in a known layer (${layers[*]})"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    inc=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
    target=${inc%%/*}
    [ "$target" = "$inc" ] && target=$layer  # a header beside the file
    their=$(rank "$target")
    if [ "$their" -lt 0 ]; then
      echo "$file: includes \"$inc\", which is in no layer"
      bad=1
    elif [ "$their" -gt "$own" ]; then
      echo "$file: includes \"$inc\": $target is above $layer"
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$bad" -ne 0 ]; then
  echo "check_layers: a file includes a layer above its own" >&2
  exit 1
fi
echo "check_layers: every include looks down ($(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | wc -l) files)"
