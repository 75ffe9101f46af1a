#!/usr/bin/env bash
# The benchmark: for each database size, a full run, a report-only run (/R), the export
# (--html), the docset (--docset), the UTF-8 sources (--sources), the build of the full run's
# sources (--build) and the floor (plain, and with each file renamed into place), side by
# side, several times each and interleaved, every one in a fresh directory. Prints a
# Markdown table of median wall times, ratios to the floor and to the full run, time per MB
# and peak memory, the ratios of the runs taken in turn pair by pair, and
# for each size the export's and the build's time and memory beside
# the full run's, and the docset's beside the export's. Then a shelf: many guides exported at
# once (--html with several databases), against each alone, and shelves of many guides of two
# entries, 1,000 and 8,000, by their time per guide. Then the terminal reader's open:
# the bench guide of 256 MB against the sample, which must take at most twice the sample's time
# and at most 50 ms (the script fails otherwise).
#
#   bash bench/run.sh
#
# Builds what it needs (Release) into KIVRA_BENCH_BUILD (default build-bench). Optional:
#   KIVRA_BENCH_SIZES  database sizes in MB (default "1 16 64 256")
#   KIVRA_BENCH_SHARED file counts of the guides of shared texts (default "1000 4000 16000"):
#                      every entry leads to a text of any file, so each source file's texts
#                      lie all over the database; for these the table gives the time per MB
#                      of output and the bytes read from the database (counted by the reader)
#   KIVRA_BENCH_REPS   runs of each kind per size (default 5)
#   KIVRA_BENCH_WORK   a directory in which a fresh one for the databases and the run
#                      directories is made and removed at the end (default: the build)
#   KIVRA_CHROMIUM     the browser for the search's timing (default: chromium, else
#                      chromium-browser, on PATH); without one, or without python3, the timing
#                      is left out
#   KIVRA_BENCH_VIEW_MB  the size of the guide whose open the reader is timed on (default 256)
#   KIVRA_BENCH_SHELF  guides and their size in MB for the shelf (default "16 16"; "" skips it)
#   KIVRA_BENCH_MANY   the numbers of guides of two entries for the shelves of many guides
#                      (default "1000 8000"; "" skips them); each is exported 3 times at most
#   KIVRA_BENCH_WEB_MB the size of the guide the browser reader is timed on (default 64)
# Sizes are in MB of 2^20 bytes.
#
# How it measures:
# - Full, report-only, export, docset, sources and build runs are timed by bench_timed: wall time from
#   fork to exit, peak resident memory from wait4 (of the largest process, for a run that
#   starts its own). Standard output goes to a file beside the run directory
#   (checked for "Done."); standard error, the progress text, goes to /dev/null.
# - The floor is bench_floor, a small C++ tool: it reads the database once with read() and
#   writes the bytes that the full run wrote (loaded from a reference full run before its
#   clock starts), under the same names, one write per file created anew, so into the same
#   number of files. It times its own work, leaving out the start of a process, which the
#   measured runs pay: the ratios err against kivra. Its second row writes each file as kivra
#   does, whole or not at all (under a temporary name, then renamed over its name): the two
#   rows side by side give the cost of the renames alone.
# - One reference full run per size comes first (it also warms the page cache); every later
#   full run must write the same bytes, or the script stops; so must every export and docset
#   the first of its kind. The builds read the reference run's sources and write one database,
#   the same bytes every time.
# - The shelf: G guides of the same size (copies of one database, each a file of its own),
#   each exported alone, one after another, then all at once, REPS times each. Its line gives
#   the slowest single export, their total, the cores the run uses, the wall time of all at
#   once (median) and the bound 1.5 x slowest + total / cores.
# - The reader's open is timed by bench_view_open, without a terminal: the model opens the guide
#   (the database, header and menus, the first page; no index pass) and composes the first
#   screen. Twice: in one process, 51 times (the median), which shows the cost of the open
#   itself (it follows the size of the first page and the menus, not of the file: a bench
#   guide of 1 MB has the same); and as a whole process from its start to the first screen
#   (bench_timed, the median of 21, with its peak memory; the two guides take turns), which is
#   what a reader waits for and what the limits apply to. Each guide is opened once first, so
#   all are in the page cache, and the file system has written out the generated ones.
# - The browser reader (web/, when the build has it: KIVRA_WEB) is timed in a headless browser
#   (bench/web_reader.py, through its DevTools protocol): the page notes the moments itself,
#   from the file given to the picker to its first page (the index page), and from the
#   address's change to a later page shown (the slowest of five spread over the guide), with the
#   peak resident memory of the browser's page process; the bench guide of 64 MB against the
#   sample, three times each (medians). Its memory beyond the sample's must stay within the
#   database's size plus 64 MB, its first page within 1 s and a later page within 50 ms (the
#   script fails otherwise).
# - All run directories lie on one file system, under KIVRA_BENCH_WORK; each is removed right
#   after its run and the file system is synced before the next, so no run finds another's
#   files or pays for their removal. The order of the kinds turns from round to round.
# - For each size the notes give the export's time and memory beside the full run's, and the
#   bytes of the search's files beside those of the pages (.html). For the largest size a
#   headless browser, driven through its DevTools protocol (tests/browser/cdp.py), types each
#   of a few queries into the field of search.html, loaded afresh for each, and the page
#   notes the milliseconds from the keystroke to its results (the script waits 25 ms after a
#   keystroke for the next one before it searches; that wait is counted).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVRA_BENCH_BUILD:-$root/build-bench}
sizes=${KIVRA_BENCH_SIZES:-"1 16 64 256"}
reps=${KIVRA_BENCH_REPS:-5}
shelf=${KIVRA_BENCH_SHELF-"16 16"}
many=${KIVRA_BENCH_MANY-"1000 8000"}
parent=${KIVRA_BENCH_WORK:-$build}

mkdir -p "$build"
log=$build/bench-build.log
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j"$(nproc)" --target kivra make_bench_db bench_floor bench_timed bench_reads bench_view_open sample &&
  { ! grep -q '^KIVRA_WEB:BOOL=ON' "$build/CMakeCache.txt" || cmake --build "$build" -j"$(nproc)" --target kivra_web; }; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench/run.sh: the build failed" >&2
  exit 1
fi

kivra=$build/kivra
gen=$build/bench/make_bench_db
floor=$build/bench/bench_floor
timed=$build/bench/bench_timed
reads=$build/bench/bench_reads
shared=${KIVRA_BENCH_SHARED-"1000 4000 16000"}
view_open=$build/bench/bench_view_open
view_mb=${KIVRA_BENCH_VIEW_MB:-256}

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
  read -r ns kb status _ <"$work/$name.time"
  if [[ $status != 0 ]] || ! grep -q 'Done\.' "$work/$name.out"; then
    echo "run $name failed with status $status" >&2
    exit 1
  fi
  echo "$ns $kb"
}

rows=()
notes=()
search_notes=()

# The search's timing on the site in $1: a line for each query, and the slowest.
search_timing() {
  local dir=$1 browser="" line ms count query slowest=0
  if [[ -n ${KIVRA_CHROMIUM:-} ]]; then
    browser=$(command -v -- "$KIVRA_CHROMIUM" || true)
  else
    browser=$(command -v chromium || command -v chromium-browser || true)
  fi
  if [[ -z $browser ]] || ! command -v python3 >/dev/null; then
    search_notes+=("The search's timing is left out: no browser (chromium) or no python3.")
    return
  fi
  local queries=(cursor "window buffer" deleteinsert "printer position" qqzz)
  local out
  if ! out=$(timeout 300 python3 "$root/tests/browser/cdp.py" "$browser" time "file://$dir/search.html" "${queries[@]}"); then
    search_notes+=("The search's timing failed in the browser.")
    return
  fi
  while read -r ms count query; do
    search_notes+=("$(printf 'Search at %s MB: "%s": %s results in %s ms.' "$dbmb" "$query" "$count" "$ms")")
    slowest=$(awk -v a="$slowest" -v b="$ms" 'BEGIN {print (b > a) ? b : a}')
  done <<<"$out"
  search_notes+=("$(printf 'The slowest query took %s ms from the keystroke to its results.' "$slowest")")
}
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
  page_bytes=$(find "$site/site" -type f -name '*.html' -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  search_bytes=$(find "$site/site" -type f -name 'search-*.js' -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  if [[ $mb == "${sizes##* }" ]]; then search_timing "$site/site"; fi
  docset=$work/docset$mb
  kivra_run "docset$mb" --docset site "$db" >/dev/null
  docset_files=$(find "$docset/site" -type f | wc -l)
  docset_written=$(find "$docset/site" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  built=$work/built$mb
  kivra_run "built$mb" --build -o BUILT.NG "$ref/BENC.LCF" >/dev/null
  built_written=$(stat -c %s "$built/BUILT.NG")

  : >"$work/full.ns"; : >"$work/full.kb"
  : >"$work/report.ns"; : >"$work/report.kb"
  : >"$work/export.ns"; : >"$work/export.kb"
  : >"$work/docset.ns"; : >"$work/docset.kb"
  : >"$work/sources.ns"; : >"$work/sources.kb"
  : >"$work/build.ns"; : >"$work/build.kb"
  : >"$work/floor.ns"; : >"$work/renamed.ns"
  kinds=(full report export docset sources build floor renamed)
  for ((i = 0; i < reps; i++)); do
    # The order turns from round to round, so that no kind always follows the same other.
    for ((k = 0; k < ${#kinds[@]}; k++)); do
      kind=${kinds[(i + k) % ${#kinds[@]}]}
      name=$kind$mb-$i
      # Whatever the last run left (removed files, the journal) is written out before the next.
      sync
      case $kind in
        full)
          read -r ns kb < <(kivra_run "$name" "$db")
          diff -r -q -x .kivra-files -x .kivra-sources "$ref" "$work/$name" >/dev/null || { echo "full run $i differs" >&2; exit 1; }
          ;;
        report) read -r ns kb < <(kivra_run "$name" "$db" /R) ;;
        sources) read -r ns kb < <(kivra_run "$name" --sources src "$db") ;;
        export)
          read -r ns kb < <(kivra_run "$name" --html site "$db")
          diff -r -q -x .kivra-files -x .kivra-sources "$site" "$work/$name" >/dev/null || { echo "export $i differs" >&2; exit 1; }
          ;;
        docset)
          read -r ns kb < <(kivra_run "$name" --docset site "$db")
          diff -r -q -x .kivra-files -x .kivra-sources "$docset" "$work/$name" >/dev/null || { echo "docset $i differs" >&2; exit 1; }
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
        renamed)
          mkdir "$work/$name"
          read -r ns _ < <("$floor" "$db" "$ref" "$work/$name" --renamed)
          kb=""
          ;;
      esac
      rm -rf "${work:?}/$name"
      echo "$ns" >>"$work/$kind.ns"
      if [[ -n $kb ]]; then echo "$kb" >>"$work/$kind.kb"; fi
    done
  done
  rm -rf "$ref" "$site" "$docset" "$built"

  f_ns=$(median <"$work/floor.ns")
  full_ns=$(median <"$work/full.ns")
  for kind in full report export docset sources build floor renamed; do
    ns=$(median <"$work/$kind.ns")
    if [[ $kind == floor || $kind == renamed ]]; then kb=""; else kb=$(median <"$work/$kind.kb"); fi
    case $kind in
      full) label="full run" ;;
      report) label="report only (/R)" ;;
      export) label="export (--html)" ;;
      docset) label="docset (--docset)" ;;
      sources) label="UTF-8 sources (--sources)" ;;
      build) label="build (--build)" ;;
      floor) label="floor" ;;
      renamed) label="floor, each file renamed into place" ;;
    esac
    rows+=("$(awk -v mb="$dbmb" -v label="$label" -v files="$files" -v written="$written" \
      -v sfiles="$site_files" -v swritten="$site_written" \
      -v dfiles="$docset_files" -v dwritten="$docset_written" -v bwritten="$built_written" \
      -v ns="$ns" -v f="$f_ns" -v full="$full_ns" -v kb="$kb" -v kind="$kind" 'BEGIN {
        out = (kind == "report") ? "1 (.RPT)" : files " (" sprintf("%.2f", written / 1048576) " MB)"
        if (kind == "export") out = sfiles " (" sprintf("%.2f", swritten / 1048576) " MB)"
        if (kind == "docset") out = dfiles " (" sprintf("%.2f", dwritten / 1048576) " MB)"
        if (kind == "sources") out = files " (UTF-8)"
        if (kind == "build") out = "1 (" sprintf("%.2f", bwritten / 1048576) " MB)"
        rss = (kb == "") ? "-" : sprintf("%.1f", kb / 1024)
        printf "| %s | %s | %s | %.1f | %.2f | %.2f | %.2f | %s |", mb, label, out, ns / 1e6, ns / f,
          ns / full, ns / 1e6 / mb, rss
      }')")
  done
  notes+=("$(awk -v mb="$dbmb" -v e="$(median <"$work/export.ns")" -v full="$(median <"$work/full.ns")" \
    -v ekb="$(median <"$work/export.kb")" -v fkb="$(median <"$work/full.kb")" \
    -v pages="$page_bytes" -v search="$search_bytes" 'BEGIN {
      printf "At %s MB the export takes %.2fx the full run'"'"'s time, with %+.1f MB of peak memory;", mb, e / full,
        (ekb - fkb) / 1024
      printf " the search'"'"'s files are %.2f MB, %.0f%% of the pages'"'"' %.2f MB.", search / 1048576,
        (pages > 0 ? 100 * search / pages : 0), pages / 1048576
    }')")
  notes+=("$(awk -v mb="$dbmb" -v b="$(median <"$work/build.ns")" -v full="$(median <"$work/full.ns")" \
    -v bkb="$(median <"$work/build.kb")" 'BEGIN {
      printf "At %s MB the build of the full run'"'"'s sources takes %.2fx the full run'"'"'s time, with %.1f MB of peak memory.",
        mb, b / full, bkb / 1024
    }')")
  notes+=("$(awk -v mb="$dbmb" -v d="$(median <"$work/docset.ns")" -v e="$(median <"$work/export.ns")" \
    -v dkb="$(median <"$work/docset.kb")" -v ekb="$(median <"$work/export.kb")" 'BEGIN {
      printf "At %s MB the docset takes %.2fx the export'"'"'s time, with %+.1f MB of peak memory.", mb, d / e,
        (dkb - ekb) / 1024
    }')")
  # Pair by pair: the runs of one round were taken in turn, so each round's ratio holds when
  # the machine's speed drifts between rounds. The median of the rounds' ratios, and their range.
  pair() {
    paste "$work/$1.ns" "$work/$2.ns" | awk '{print $1 / $2}' | sort -n |
      awk '{v[NR] = $1} END {printf "%.2fx (%.2f to %.2f)", v[int((NR + 1) / 2)], v[1], v[NR]}'
  }
  notes+=("At $dbmb MB, pair by pair over $reps rounds: the full run $(pair full floor) the floor; /R $(pair report floor) the floor; --sources $(pair sources full), the export $(pair export full), the build $(pair build full) the full run; the docset $(pair docset export) the export.")
done

# The guides of shared texts: a full run and the export, timed as above, then one run of each
# through bench_reads for the bytes read.
shared_rows=()
shared_notes=()
first_per_mb=""
for files in $shared; do
  db=$work/db/SHARED$files.NG
  "$gen" --shared "$files" "$db" >/dev/null
  bytes=$(stat -c %s "$db")
  dbmb=$(awk -v b="$bytes" 'BEGIN {printf "%.2f", b / 1048576}')
  for kind in full export; do
    : >"$work/$kind.ns"; : >"$work/$kind.kb"
  done
  for ((i = 0; i < reps; i++)); do
    for kind in full export; do
      name=shared$kind$files-$i
      sync
      if [[ $kind == full ]]; then
        read -r ns kb < <(kivra_run "$name" "$db")
      else
        read -r ns kb < <(kivra_run "$name" --html site "$db")
      fi
      if ((i == 0)); then
        out_bytes=$(find "$work/$name" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
        echo "$out_bytes" >"$work/$kind.out"
      fi
      rm -rf "${work:?}/$name"
      echo "$ns" >>"$work/$kind.ns"
      echo "$kb" >>"$work/$kind.kb"
    done
  done
  for kind in full export; do
    dir=$work/reads$kind$files
    mkdir "$dir"
    if [[ $kind == full ]]; then
      read_line=$(cd "$dir" && "$reads" "$db" /Q 2>&1 >/dev/null | tail -n 1)
      label="full run"
    else
      read_line=$(cd "$dir" && "$reads" --html --quiet site "$db" 2>&1 >/dev/null | tail -n 1)
      label="export (--html)"
    fi
    rm -rf "$dir"
    read -r read_bytes _ _ <<<"$read_line"
    ns=$(median <"$work/$kind.ns")
    kb=$(median <"$work/$kind.kb")
    out_bytes=$(cat "$work/$kind.out")
    row=$(awk -v files="$files" -v mb="$dbmb" -v label="$label" -v out="$out_bytes" -v ns="$ns" -v kb="$kb" \
      -v rd="$read_bytes" -v db="$bytes" 'BEGIN {
        printf "| %s | %s | %s | %.2f | %.1f | %.2f | %.2f | %.2f | %.1f |", files, mb, label, out / 1048576,
          ns / 1e6, ns / 1e6 / (out / 1048576), rd / 1048576, rd / db, kb / 1024
      }')
    shared_rows+=("$row")
    per_mb=$(awk -v ns="$ns" -v out="$out_bytes" 'BEGIN {printf "%.4f", ns / 1e6 / (out / 1048576)}')
    if [[ $kind == full ]]; then
      if [[ -z $first_per_mb ]]; then first_per_mb=$per_mb; first_files=$files; fi
      last_per_mb=$per_mb
      last_files=$files
    fi
  done
done
if [[ -n $first_per_mb ]]; then
  shared_notes+=("$(awk -v a="$first_per_mb" -v b="$last_per_mb" -v fa="$first_files" -v fb="$last_files" 'BEGIN {
    printf "Shared texts: the full run takes %.2f ms per MB of output at %s files and %.2f at %s files (%.2fx).", a, fa, b, fb, b / a
  }')")
fi

# The shelf: G guides exported alone, one after another, then all at once.
shelf_line=
if [[ -n $shelf ]]; then
  read -r guides shelf_mb <<<"$shelf"
  mkdir "$work/shelf"
  "$gen" "$shelf_mb" "$work/shelf/G1.NG" >/dev/null
  operands=()
  for ((g = 1; g <= guides; g++)); do
    [[ $g -gt 1 ]] && cp "$work/shelf/G1.NG" "$work/shelf/G$g.NG"
    operands+=("$work/shelf/G$g.NG")
  done
  : >"$work/shelf.ns"; : >"$work/shelf.kb"; : >"$work/alone.slowest"; : >"$work/alone.total"
  : >"$work/alone.cpu"
  for ((i = 0; i < reps; i++)); do
    slowest=0
    total=0
    total_cpu=0
    for ((g = 1; g <= guides; g++)); do
      sync
      read -r ns _ < <(kivra_run "alone$g-$i" --html site "$work/shelf/G$g.NG")
      read -r _ _ _ cpu_ns <"$work/alone$g-$i.time"
      rm -rf "${work:?}/alone$g-$i"
      total=$((total + ns))
      total_cpu=$((total_cpu + cpu_ns))
      [[ $ns -gt $slowest ]] && slowest=$ns
    done
    echo "$slowest" >>"$work/alone.slowest"
    echo "$total" >>"$work/alone.total"
    echo "$total_cpu" >>"$work/alone.cpu"
    sync
    read -r ns kb < <(kivra_run "shelf-$i" --html shelf "${operands[@]}")
    [[ $(grep -c ': Done\.' "$work/shelf-$i.out") == "$guides" ]] || { echo "a guide of the shelf failed" >&2; exit 1; }
    rm -rf "${work:?}/shelf-$i"
    echo "$ns" >>"$work/shelf.ns"
    echo "$kb" >>"$work/shelf.kb"
  done
  cores=$(nproc)
  [[ $cores -gt $guides ]] && cores=$guides
  # The bound: the slowest export alone, half again, plus the work of all of them spread over
  # the cores. An export works on several threads (the search's index), so the work of one is
  # its processor time, which its wall time alone does not show; both forms are printed.
  shelf_line=$(awk -v g="$guides" -v mb="$shelf_mb" -v cores="$cores" -v slowest="$(median <"$work/alone.slowest")" \
    -v total="$(median <"$work/alone.total")" -v cpu="$(median <"$work/alone.cpu")" -v ns="$(median <"$work/shelf.ns")" \
    -v kb="$(median <"$work/shelf.kb")" 'BEGIN {
      bound = 1.5 * slowest + cpu / cores
      wall_bound = 1.5 * slowest + total / cores
      printf "Shelf: %d guides of %s MB at once on %d cores: %.1f ms (peak RSS %.1f MB); alone the slowest took %.1f ms, all %.1f ms of wall time and %.1f ms of processor time; bound 1.5 x %.1f + %.1f / %d = %.1f ms: %s (with the wall times for the work, %.1f ms: %s).",
        g, mb, cores, ns / 1e6, kb / 1024, slowest / 1e6, total / 1e6, cpu / 1e6, slowest / 1e6, cpu / 1e6, cores,
        bound / 1e6, (ns <= bound) ? "within" : "OVER", wall_bound / 1e6, (ns <= wall_bound) ? "within" : "over"
    }')
fi

# Shelves of many guides of two entries: what a guide costs beside its own work, by the time
# per guide of each shelf.
many_line=
if [[ -n $many ]]; then
  mkdir "$work/many"
  "$gen" --small "$work/many/G.NG" >/dev/null
  most=0
  for count in $many; do [[ $count -gt $most ]] && most=$count; done
  for ((g = 1; g <= most; g++)); do ln "$work/many/G.NG" "$work/many/G$g.NG"; done
  many_reps=$((reps < 3 ? reps : 3))
  per_first=
  for count in $many; do
    operands=()
    for ((g = 1; g <= count; g++)); do operands+=("$work/many/G$g.NG"); done
    : >"$work/many.ns"; : >"$work/many.kb"
    for ((i = 0; i < many_reps; i++)); do
      sync
      read -r ns kb < <(kivra_run "many$count-$i" --html --quiet shelf "${operands[@]}")
      rm -rf "${work:?}/many$count-$i"
      echo "$ns" >>"$work/many.ns"
      echo "$kb" >>"$work/many.kb"
    done
    ns=$(median <"$work/many.ns")
    per=$(awk -v ns="$ns" -v n="$count" 'BEGIN {printf "%.4f", ns / 1e6 / n}')
    if [[ -z $per_first ]]; then per_first=$per; first_count=$count; fi
    many_line+=$(awk -v n="$count" -v ns="$ns" -v per="$per" -v kb="$(median <"$work/many.kb")" 'BEGIN {
      printf "%d guides: %.1f ms, %.3f ms a guide (peak RSS %.1f MB). ", n, ns / 1e6, per, kb / 1024 }')
  done
  many_line="Shelves of guides of two entries (medians of $many_reps): ${many_line}$(awk -v a="$per_first" -v b="$per" \
    -v fa="$first_count" -v fb="$count" 'BEGIN {printf "A guide of %d costs %.2fx a guide of %d.", fb, b / a, fa}')"
  rm -rf "$work/many"
fi

model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
echo "Machine: $model, $(nproc) CPUs, $(free -g | awk '/^Mem:/ {print $2}') GB;" \
  "file system $fstype; medians of $reps runs each."
echo
echo "| Database (MB) | Run | Files written | Wall (ms) | Ratio to floor | Ratio to full run | ms per MB | Peak RSS (MB) |"
echo "|---:|---|---|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"
echo
printf '%s\n' "${notes[@]}"
if ((${#search_notes[@]} > 0)); then
  echo
  printf '%s\n' "${search_notes[@]}"
fi
if ((${#shared_rows[@]} > 0)); then
  echo
  echo "| Files | Database (MB) | Run | Output (MB) | Wall (ms) | ms per MB of output | Read (MB) | Read / database | Peak RSS (MB) |"
  echo "|---:|---:|---|---:|---:|---:|---:|---:|---:|"
  printf '%s\n' "${shared_rows[@]}"
  echo
  printf '%s\n' "${shared_notes[@]}"
fi
if [[ -n $shelf_line ]]; then
  echo
  echo "$shelf_line"
fi
if [[ -n $many_line ]]; then
  echo
  echo "$many_line"
fi

# The terminal reader's open: the large guide against the sample, and against a guide of 1 MB
# made the same way (the same menus and first page as the large one).
view_db=$work/db/VIEW$view_mb.NG
small_db=$work/db/VIEW1.NG
"$gen" "$view_mb" "$view_db" >/dev/null
"$gen" 1 "$small_db" >/dev/null
sample=$build/sample/SAMPLE.NG
for db in "$sample" "$small_db" "$view_db"; do "$view_open" "$db" 1 >/dev/null; done
read -r sample_in _ < <("$view_open" "$sample" 51)
read -r small_in _ < <("$view_open" "$small_db" 51)
read -r large_in _ < <("$view_open" "$view_db" 51)
# The whole process, from its start to the first screen composed: what a reader waits for. The
# two guides take turns, after the file system has written out the generated ones.
sync
: >"$work/open-sample.ns"; : >"$work/open-sample.kb"
: >"$work/open-large.ns"; : >"$work/open-large.kb"
for ((k = 0; k < 21; k++)); do
  for kind in sample large; do
    if [[ $kind == sample ]]; then db=$sample; else db=$view_db; fi
    "$timed" "$work/open.time" "$view_open" "$db" 1 >/dev/null
    read -r ns kb status _ <"$work/open.time"
    [[ $status == 0 ]] || { echo "bench_view_open failed on $db" >&2; exit 1; }
    echo "$ns" >>"$work/open-$kind.ns"
    echo "$kb" >>"$work/open-$kind.kb"
  done
done
sample_ns=$(median <"$work/open-sample.ns")
sample_kb=$(median <"$work/open-sample.kb")
large_ns=$(median <"$work/open-large.ns")
large_kb=$(median <"$work/open-large.kb")
rm -f "$view_db" "$small_db"
echo
echo "Terminal reader (--view), open and first screen, without a terminal (bench_view_open):"
echo
echo "| Guide | In process (us, median of 51) | Process start to first screen (ms, median of 21) | Peak RSS (MB) |"
echo "|---|---:|---:|---:|"
awk -v ns="$sample_in" -v pns="$sample_ns" -v kb="$sample_kb" 'BEGIN {
  printf "| sample | %.1f | %.2f | %.1f |\n", ns / 1e3, pns / 1e6, kb / 1024 }'
awk -v ns="$small_in" 'BEGIN { printf "| bench guide, 1 MB | %.1f | - | - |\n", ns / 1e3 }'
awk -v mb="$view_mb" -v ns="$large_in" -v pns="$large_ns" -v kb="$large_kb" 'BEGIN {
  printf "| bench guide, %s MB | %.1f | %.2f | %.1f |\n", mb, ns / 1e3, pns / 1e6, kb / 1024 }'
echo
awk -v mb="$view_mb" -v s="$sample_ns" -v l="$large_ns" -v si="$small_in" -v li="$large_in" 'BEGIN {
  printf "The %s MB guide opens in %.2fx the sample'"'"'s time (whole process); in process, %.2fx the 1 MB guide'"'"'s.\n",
    mb, l / s, li / si }'
if ! awk -v s="$sample_ns" -v l="$large_ns" 'BEGIN { exit !(l <= 2 * s && l <= 50e6) }'; then
  echo "bench/run.sh: the reader's open of the large guide takes more than twice the sample's, or more than 50 ms" >&2
  exit 1
fi

# The browser reader: the bench guide and the sample, each given to the page's file picker.
web_mb=${KIVRA_BENCH_WEB_MB:-64}
web_folder=$build/wasm/web
if [[ -n ${KIVRA_CHROMIUM:-} ]]; then
  web_browser=$(command -v -- "$KIVRA_CHROMIUM" || true)
else
  web_browser=$(command -v chromium || command -v chromium-browser || true)
fi
echo
if [[ ! -f $web_folder/index.html ]] || [[ -z $web_browser ]] || ! command -v python3 >/dev/null; then
  echo "Browser reader: left out (the build has no reader, KIVRA_WEB off, or there is no browser or python3)."
  exit 0
fi
web_db=$work/db/WEB$web_mb.NG
"$gen" "$web_mb" "$web_db" >/dev/null
: >"$work/web.txt"
for ((k = 0; k < 3; k++)); do
  for db in "$sample" "$web_db"; do
    line=$(timeout 300 python3 "$root/bench/web_reader.py" "$web_browser" "$web_folder" "$db") ||
      { echo "bench/run.sh: the browser reader's timing failed on $db" >&2; exit 1; }
    echo "${db##*/} $line" >>"$work/web.txt"
  done
done
web_bytes=$(stat -c %s "$web_db")
rm -f "$web_db"
echo "Browser reader (web/), in a headless browser, medians of 3:"
echo
echo "| Guide | File given to first page (ms) | Later page, slowest of 5 (ms) | Peak RSS of the page (MB) |"
echo "|---|---:|---:|---:|"
awk -v big="WEB$web_mb.NG" -v mb="$web_mb" -v bytes="$web_bytes" '
  function med(a, n,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                                 return a[int((n + 1) / 2)] }
  { k = ($1 == big) ? "big" : "sample"; n[k]++; f[k, n[k]] = $2; l[k, n[k]] = $3; m[k, n[k]] = $4 }
  END {
    for (kind = 0; kind < 2; kind++) {
      k = kind ? "big" : "sample"
      for (i = 1; i <= n[k]; i++) { ff[i] = f[k, i]; ll[i] = l[k, i]; mm[i] = m[k, i] }
      first[k] = med(ff, n[k]); later[k] = med(ll, n[k]); peak[k] = med(mm, n[k])
      printf "| %s | %.1f | %.1f | %.1f |\n", kind ? "bench guide, " mb " MB" : "sample", first[k], later[k], peak[k] / 1024
    }
    more = (peak["big"] - peak["sample"]) / 1024
    limit = bytes / 1048576 + 64
    ok = first["big"] <= 1000 && later["big"] <= 50 && more <= limit
    printf "\nThe %s MB guide shows its first page %.0f ms after the file is given (limit 1000), a later page in %.1f ms (limit 50), and takes %.1f MB more than the sample (limit %.1f: its size plus 64 MB): %s.\n",
      mb, first["big"], later["big"], more, limit, ok ? "within" : "OVER"
    exit !ok
  }' "$work/web.txt" || { echo "bench/run.sh: the browser reader is over a limit" >&2; exit 1; }
