#!/usr/bin/env bash
# The benchmark: for each database size, a full run, a report-only run (/R), the export
# (--html), the build of the full run's sources (--build) and the floor, side by side, several
# times each and interleaved, every one in a fresh directory. Prints a Markdown table of median
# wall times, ratios to the floor, time per MB and peak memory, and for each size the export's
# and the build's time and memory beside the full run's.
#
#   bash bench/run.sh
#
# Builds what it needs (Release) into KIVRA_BENCH_BUILD (default build-bench). Optional:
#   KIVRA_BENCH_SIZES  database sizes in MB (default "1 4 16 64")
#   KIVRA_BENCH_REPS   runs of each kind per size (default 5)
#   KIVRA_BENCH_WORK   a directory in which a fresh one for the databases and the run
#                      directories is made and removed at the end (default: the build)
# Sizes are in MB of 2^20 bytes.
#
# How it measures:
# - Full, report-only, export and build runs are timed by bench_timed: wall time from fork to exit, peak
#   resident memory from wait4. Standard output goes to a file beside the run directory
#   (checked for "Done."); standard error, the progress text, goes to /dev/null.
# - The floor is bench_floor, a small C++ tool: it reads the database once with read() and
#   writes the bytes that the full run wrote (loaded from a reference full run before its
#   clock starts), under the same names, one write per file created anew, so into the same
#   number of files. It times its own work, leaving out the start of a process, which the
#   measured runs pay: the ratios err against kivra.
# - One reference full run per size comes first (it also warms the page cache); every later
#   full run must write the same bytes, or the script stops. The builds read the reference
#   run's sources and write one database, the same bytes every time.
# - All run directories lie on one file system, under KIVRA_BENCH_WORK; each is removed right
#   after its run and the file system is synced before the next, so no run finds another's
#   files or pays for their removal. The order of the three kinds turns from round to round.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVRA_BENCH_BUILD:-$root/build-bench}
sizes=${KIVRA_BENCH_SIZES:-"1 4 16 64"}
reps=${KIVRA_BENCH_REPS:-5}
parent=${KIVRA_BENCH_WORK:-$build}

mkdir -p "$build"
log=$build/bench-build.log
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j"$(nproc)" --target kivra make_bench_db bench_floor bench_timed; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench/run.sh: the build failed" >&2
  exit 1
fi

kivra=$build/kivra
gen=$build/bench/make_bench_db
floor=$build/bench/bench_floor
timed=$build/bench/bench_timed

mkdir -p "$parent"
work=$(mktemp -d "$parent/bench-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/db"
fstype=$(df -T "$work" | awk 'NR == 2 {print $2}')

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# One timed kivra run in a fresh directory, with the arguments given: prints "wall_ns maxrss_kb".
kivra_run() {
  local name=$1
  shift
  local dir=$work/$name
  mkdir "$dir"
  (cd "$dir" && "$timed" "$work/$name.time" "$kivra" "$@" >"$work/$name.out" 2>/dev/null)
  read -r ns kb status <"$work/$name.time"
  if [[ $status != 0 ]] || ! grep -q '^Done\.' "$work/$name.out"; then
    echo "run $name failed with status $status" >&2
    exit 1
  fi
  echo "$ns $kb"
}

rows=()
notes=()
for mb in $sizes; do
  db=$work/db/BENCH$mb.NG
  "$gen" "$mb" "$db" >/dev/null
  bytes=$(stat -c %s "$db")
  dbmb=$(awk -v b="$bytes" 'BEGIN {printf "%.2f", b / 1048576}')

  ref=$work/ref$mb
  kivra_run "ref$mb" "$db" >/dev/null
  files=$(find "$ref" -type f | wc -l)
  written=$(find "$ref" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  site=$work/site$mb
  kivra_run "site$mb" --html site "$db" >/dev/null
  site_files=$(find "$site/site" -type f | wc -l)
  site_written=$(find "$site/site" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  built=$work/built$mb
  kivra_run "built$mb" --build -o BUILT.NG "$ref/BENC.LCF" >/dev/null
  built_written=$(stat -c %s "$built/BUILT.NG")

  : >"$work/full.ns"; : >"$work/full.kb"
  : >"$work/report.ns"; : >"$work/report.kb"
  : >"$work/export.ns"; : >"$work/export.kb"
  : >"$work/build.ns"; : >"$work/build.kb"
  : >"$work/floor.ns"
  kinds=(full report export build floor)
  for ((i = 0; i < reps; i++)); do
    # The order turns from round to round, so that no kind always follows the same other.
    for ((k = 0; k < 5; k++)); do
      kind=${kinds[(i + k) % 5]}
      name=$kind$mb-$i
      # Whatever the last run left (removed files, the journal) is written out before the next.
      sync
      case $kind in
        full)
          read -r ns kb < <(kivra_run "$name" "$db")
          diff -r -q "$ref" "$work/$name" >/dev/null || { echo "full run $i differs" >&2; exit 1; }
          ;;
        report) read -r ns kb < <(kivra_run "$name" "$db" /R) ;;
        export)
          read -r ns kb < <(kivra_run "$name" --html site "$db")
          diff -r -q "$site" "$work/$name" >/dev/null || { echo "export $i differs" >&2; exit 1; }
          ;;
        build)
          read -r ns kb < <(kivra_run "$name" --build -o BUILT.NG "$ref/BENC.LCF")
          cmp -s "$built/BUILT.NG" "$work/$name/BUILT.NG" || { echo "build $i differs" >&2; exit 1; }
          ;;
        floor)
          mkdir "$work/$name"
          read -r ns _ < <("$floor" "$db" "$ref" "$work/$name")
          kb=""
          ;;
      esac
      rm -rf "${work:?}/$name"
      echo "$ns" >>"$work/$kind.ns"
      if [[ -n $kb ]]; then echo "$kb" >>"$work/$kind.kb"; fi
    done
  done
  rm -rf "$ref" "$site" "$built"

  f_ns=$(median <"$work/floor.ns")
  for kind in full report export build floor; do
    ns=$(median <"$work/$kind.ns")
    if [[ $kind == floor ]]; then kb=""; else kb=$(median <"$work/$kind.kb"); fi
    case $kind in
      full) label="full run" ;;
      report) label="report only (/R)" ;;
      export) label="export (--html)" ;;
      build) label="build (--build)" ;;
      floor) label="floor" ;;
    esac
    rows+=("$(awk -v mb="$dbmb" -v label="$label" -v files="$files" -v written="$written" \
      -v sfiles="$site_files" -v swritten="$site_written" -v bwritten="$built_written" \
      -v ns="$ns" -v f="$f_ns" -v kb="$kb" -v kind="$kind" 'BEGIN {
        out = (kind == "report") ? "1 (.RPT)" : files " (" sprintf("%.2f", written / 1048576) " MB)"
        if (kind == "export") out = sfiles " (" sprintf("%.2f", swritten / 1048576) " MB)"
        if (kind == "build") out = "1 (" sprintf("%.2f", bwritten / 1048576) " MB)"
        rss = (kb == "") ? "-" : sprintf("%.1f", kb / 1024)
        printf "| %s | %s | %s | %.1f | %.2f | %.2f | %s |", mb, label, out, ns / 1e6, ns / f,
          ns / 1e6 / mb, rss
      }')")
  done
  notes+=("$(awk -v mb="$dbmb" -v e="$(median <"$work/export.ns")" -v full="$(median <"$work/full.ns")" \
    -v ekb="$(median <"$work/export.kb")" -v fkb="$(median <"$work/full.kb")" \
    -v b="$(median <"$work/build.ns")" -v bkb="$(median <"$work/build.kb")" 'BEGIN {
      printf "At %s MB the export takes %.2fx the full run'"'"'s time, with %+.1f MB of peak memory;", mb, e / full,
        (ekb - fkb) / 1024
      printf " the build of its sources %.2fx, with %.1f MB of peak memory.", b / full, bkb / 1024
    }')")
done

model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
echo "Machine: $model, $(nproc) CPUs, $(free -g | awk '/^Mem:/ {print $2}') GB;" \
  "file system $fstype; medians of $reps runs each."
echo
echo "| Database (MB) | Run | Files written | Wall (ms) | Ratio to floor | ms per MB | Peak RSS (MB) |"
echo "|---:|---|---|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"
echo
printf '%s\n' "${notes[@]}"
