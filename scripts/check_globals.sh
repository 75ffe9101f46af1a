#!/usr/bin/env bash
# The globals check: lists every mutable variable of namespace scope or static storage that the
# core library defines in namespace kivra, and fails on any that is not in the short list of the
# process-wide ones (scripts/globals.allow, at most 16 names, each with its reason). Everything
# else a run needs lives in the values it creates and passes down.
# Usage: scripts/check_globals.sh [path of libkivra_core.a]   (default build/libkivra_core.a)
set -euo pipefail
cd "$(dirname "$0")/.."
lib=${1:-build/libkivra_core.a}
allow=scripts/globals.allow
[ -f "$lib" ] || { echo "check_globals: $lib: no such library (build first)" >&2; exit 2; }

# nm's System V form names each symbol's section: a mutable variable is an object in a section
# written at run time (.data, .bss and their thread-local forms .tdata, .tbss, each maybe with a
# suffix of its own). Constants stand in .rodata, and tables of pointers that only the loader
# writes in .data.rel.ro: neither is state. Guard variables of function-local statics are the
# compiler's; the static they guard is listed itself. Each finding is printed as
# "object<TAB>name".
found=$(nm -A -C --defined-only -f sysv "$lib" 2>/dev/null |
  awk -F'|' '
    {
      section = $7; gsub(/[[:space:]]/, "", section)
      type = $4; gsub(/[[:space:]]/, "", type)
      if (type != "OBJECT" && type != "TLS") next
      if (section !~ /^\.(data|bss|tdata|tbss)(\.|$)/ || section ~ /^\.data\.rel\.ro/) next
      # "lib.a:object.o:name": the name may hold colons of its own (kivra::...).
      head = $1
      p = index(head, ".a:"); if (p > 0) head = substr(head, p + 3)
      q = index(head, ":"); obj = substr(head, 1, q - 1); name = substr(head, q + 1)
      sub(/[[:space:]]+$/, "", name)
      if (name !~ /(^|[^[:alnum:]_])kivra::/) next
      if (name ~ /^guard variable for /) next
      print obj "\t" name
    }' |
  sort -u)

mapfile -t allowed < <(sed -E 's/[[:space:]]*#.*$//' "$allow" | grep -v '^[[:space:]]*$')
if [ "${#allowed[@]}" -gt 16 ]; then
  echo "check_globals: $allow lists ${#allowed[@]} process-wide variables; at most 16 may be" >&2
  exit 1
fi

bad=0
count=0
while IFS=$'\t' read -r obj name; do
  [ -n "$name" ] || continue
  count=$((count + 1))
  ok=0
  for a in "${allowed[@]}"; do
    if [ "$name" = "$a" ]; then ok=1; break; fi
  done
  if [ "$ok" = 0 ]; then
    echo "mutable global not in $allow: $obj: $name"
    bad=1
  fi
done <<<"$found"
if [ "$bad" = 0 ]; then
  echo "check_globals: $count process-wide variables, each in $allow"
fi
exit "$bad"
