#!/usr/bin/env bash
# Builds an earlier commit's kivra and this tree's, runs both on the same databases in the same
# modes, and compares what each run leaves, file by file and byte for byte, with its standard
# output, standard error and exit status.
#
#   bash scripts/compare_outputs.sh BASE_COMMIT
#
# The earlier commit is checked out into a temporary git worktree and only its kivra is built
# (Release). This tree (the working tree as it stands) builds kivra and the tools that write
# the databases, which serve both builds:
#   - the benchmark's databases of 1 and 2 MB (bench/make_bench_db),
#   - the sample (tests/support/make_sample.cpp),
#   - the demo guide, the shaped guides of seeds 0 to KIVRA_COMPARE_SHAPES - 1 and every
#     database of the damaged table (tests/support/write_guides.cpp).
# Each database goes through a full run, a report-only run (/R), partial runs (/P) at the
# offsets the full run's file table lists (at most KIVRA_COMPARE_OFFSETS of them, spread
# evenly) and at a few odd ones, its damaged-table row's own switches, and the export
# (--html, the whole site directory); and, when both builds have the mode, the UTF-8 sources
# (--sources) and the docset (--docset: its SQLite index compared by its rows, as sqlite3 dumps
# them in order). Every run has a fresh directory holding only the database (a build: only
# the sources it builds), standard input from /dev/null, and a time limit. When both builds
# have --build, each builds the full run's sources and the UTF-8 sources of this tree's runs
# (whose bytes the runs above compare), and what they write and show is compared too. Then a
# shelf of several of the databases (--html with all of them).
#
# Prints a summary (databases, runs, files compared, differences) and the first differences
# in detail; exits 0 only when there is none. Optional:
#   KIVRA_COMPARE_WORK     where to work (default: a new directory under /tmp); removed at
#                          the end unless a difference is found (the differing runs are kept)
#   KIVRA_COMPARE_SHAPES   how many shaped guides (default 120)
#   KIVRA_COMPARE_OFFSETS  partial runs at file-table offsets per database (default 40)
#   KIVRA_COMPARE_SHOW     how many differences to list in detail (default 20)
#   KIVRA_COMPARE_JOBS     parallel jobs for the builds and the runs (default 8)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: bash scripts/compare_outputs.sh BASE_COMMIT" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/need.sh"
kivra_need cmake g++ make git sqlite3
base_rev=$(git -C "$root" rev-parse --verify --quiet "$1^{commit}") || {
  echo "compare_outputs: $1 is no commit" >&2
  exit 2
}
shapes=${KIVRA_COMPARE_SHAPES:-120}
max_offsets=${KIVRA_COMPARE_OFFSETS:-40}
show=${KIVRA_COMPARE_SHOW:-20}
jobs=${KIVRA_COMPARE_JOBS:-8}
limit=120  # seconds a run may take

work=${KIVRA_COMPARE_WORK:-$(mktemp -d /tmp/kivra-compare.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
keep=0
cleanup() {
  git -C "$root" worktree remove --force "$work/base-src" >/dev/null 2>&1 || true
  if [ "$keep" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# ---- the two builds ----
build() {  # SOURCE BUILD_DIR TARGETS...
  local src=$1 dir=$2 log=$2.log
  shift 2
  if ! { cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKIVRA_TESTS=OFF &&
    cmake --build "$dir" -j"$jobs" --target "$@"; } >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "compare_outputs: the build in $dir failed (log: $log)" >&2
    keep=1
    exit 1
  fi
}
echo "compare_outputs: building $base_rev and this tree" >&2
git -C "$root" worktree add --detach "$work/base-src" "$base_rev" >/dev/null 2>&1
build "$work/base-src" "$work/base-build" kivra
build "$root" "$work/this-build" kivra write_guides make_bench_db sample
kivra_base=$work/base-build/kivra
kivra_this=$work/this-build/kivra

# ---- the databases ----
db=$work/db
"$work/this-build/write_guides" "$db" "$shapes"
"$work/this-build/bench/make_bench_db" 1 "$db/BENCH1.NG"
"$work/this-build/bench/make_bench_db" 2 "$db/BENCH2.NG"
cp "$work/this-build/sample/SAMPLE.NG" "$db/SAMPLE.NG"
printf 'BENCH1.NG\tthe benchmark database of 1 MB\nBENCH2.NG\tthe benchmark database of 2 MB\nSAMPLE.NG\tthe sample\n' \
  >>"$db/GUIDES.TXT"

# ---- one database through both builds ----

# Runs one build in a fresh directory: DIR/cwd holds the database and what the run leaves;
# DIR/stdout, DIR/stderr and DIR/status what it showed and its exit status.
run_one() {  # KIVRA DIR NAME ARGS...
  local kivra=$1 dir=$2 name=$3
  shift 3
  mkdir -p "$dir/cwd"
  cp "$db/$name" "$dir/cwd/$name"
  local status=0
  (cd "$dir/cwd" && timeout "$limit" "$kivra" "$@" </dev/null >"$dir/stdout" 2>"$dir/stderr") || status=$?
  echo "$status" >"$dir/status"
}

# The offsets of the structures the file table of a report lists (each file's structure, its
# first and last long), as decimal numbers, each once, in ascending order.
table_offsets() {  # REPORT
  awk '/^[0-9A-F]{4}  [0-9A-F]{8}  [0-9A-F]{8}  [0-9A-F]{8}  [0-9]+  [0-9A-F]{8}\r?$/ {
         for (i = 2; i <= 4; i++) if ($i != "FFFFFFFF") print $i }' "$1" |
    awk '!seen[$0]++' | while read -r h; do echo $((16#$h)); done | sort -n -u
}

# At most n of the lines, spread evenly, the first and the last among them.
spread() {  # N
  awk -v n="$1" '{v[NR] = $0} END {
    if (NR <= n) { for (i = 1; i <= NR; i++) print v[i]; exit }
    for (k = 0; k < n; k++) print v[1 + int(k * (NR - 1) / (n - 1))] }'
}

# Notes a difference of one run: database, run, what differs and how, and for two files that
# differ, the two paths (in the kept run directories) and the number of the first line that
# differs, so that the summary can show that line from each.
note() {  # RESULT_DIR NAME RUN WHAT HOW [FILE_A FILE_B]
  local out=$1 name=$2 run=$3 what=$4 how=$5 a=${6:-} b=${7:-} line=""
  if [ -n "$a" ]; then
    local at
    # cmp tells a difference by its status 1, which is no failure here.
    at=$( (cmp "$a" "$b" 2>/dev/null || true) | head -1 |
      sed -n 's/.*differ: byte \([0-9]*\), line \([0-9]*\).*/\1 \2/p')
    if [ -n "$at" ]; then
      line=${at#* }
      how="from byte ${at% *} (line $line) on; $how"
    else
      how="one is the start of the other; $how"
    fi
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$run" "$what" "$how" "$line" "$a" "$b" >>"$out/diffs"
}

bytes_of() { stat -c %s "$1"; }

# A list of written files (.kivra-files, .kivra-sources) with each entry's kind and name alone:
# what it records of each file (device, inode, size, time, a folder's database path) is of that
# run's own files.
listed_names() {
  sed -E 's/^f [0-9]+ [0-9]+ [0-9]+ [0-9]+\.[0-9]+ /f /; s/^d [0-9]+ [0-9]+ ([^ ]+) .*/d \1/' "$1"
}

# The rows of a docset's SQLite index, as sqlite3 dumps them in order (the file's own pages
# and free space are the library's business).
index_rows() {
  sqlite3 -batch -readonly "$1" .dump 2>&1
}

# True when the two files agree: byte for byte, by their names for two lists of written files,
# by their rows for two docset indexes.
same_file() {  # A B
  case "${1##*/}" in
    .kivra-files | .kivra-sources) cmp -s <(listed_names "$1") <(listed_names "$2") ;;
    *.dsidx) cmp -s <(index_rows "$1") <(index_rows "$2") ;;
    *) cmp -s "$1" "$2" ;;
  esac
}

# Compares one run of both builds; removes the two run directories when they agree.
compare_run() {  # RESULT_DIR NAME RUN
  local out=$1 name=$2 run=$3
  local a=$out/base/$run b=$out/this/$run f
  local files=0 differ=0
  if ! cmp -s "$a/status" "$b/status"; then
    differ=1
    note "$out" "$name" "$run" "exit status" "base $(cat "$a/status"), this tree $(cat "$b/status")"
  fi
  for f in stdout stderr; do
    if ! cmp -s "$a/$f" "$b/$f"; then
      differ=1
      note "$out" "$name" "$run" "standard ${f#std}" "sizes $(bytes_of "$a/$f") and $(bytes_of "$b/$f")" "$a/$f" "$b/$f"
    fi
  done
  local list_a list_b rel
  list_a=$(cd "$a/cwd" && find . -type f | sort)
  list_b=$(cd "$b/cwd" && find . -type f | sort)
  while IFS= read -r rel; do
    [ -n "$rel" ] || continue
    files=$((files + 1))
    if [ ! -f "$a/cwd/$rel" ]; then
      differ=1
      note "$out" "$name" "$run" "${rel#./}" "only this tree writes it ($(bytes_of "$b/cwd/$rel") bytes)"
    elif [ ! -f "$b/cwd/$rel" ]; then
      differ=1
      note "$out" "$name" "$run" "${rel#./}" "only the base writes it ($(bytes_of "$a/cwd/$rel") bytes)"
    elif ! same_file "$a/cwd/$rel" "$b/cwd/$rel"; then
      differ=1
      note "$out" "$name" "$run" "${rel#./}" "sizes $(bytes_of "$a/cwd/$rel") and $(bytes_of "$b/cwd/$rel")" \
        "$a/cwd/$rel" "$b/cwd/$rel"
    fi
  done < <(printf '%s\n%s\n' "$list_a" "$list_b" | sort -u)
  echo "$files" >>"$out/files"
  echo 1 >>"$out/runs"
  # Runs that agree are removed at once; those that differ stay for a look.
  if [ "$differ" -eq 0 ]; then rm -rf "$a" "$b"; fi
}

# Runs one build of sources in a fresh directory that holds a copy of SOURCES' files.
run_build() {  # KIVRA DIR SOURCES ARGS...
  local kivra=$1 dir=$2 sources=$3
  shift 3
  mkdir -p "$dir/cwd"
  cp -R "$sources/." "$dir/cwd/"
  local status=0
  (cd "$dir/cwd" && timeout "$limit" "$kivra" "$@" </dev/null >"$dir/stdout" 2>"$dir/stderr") || status=$?
  echo "$status" >"$dir/status"
}

# The builds of a database's sources by both builds: the full run's (code page 437, CR LF) and
# the UTF-8 sources (--sources), as this tree writes them.
compare_builds() {  # RESULT_DIR NAME
  local out=$1 name=$2 src=$1/sources lcf
  mkdir -p "$src/full" "$src/utf8"
  cp "$db/$name" "$src/full/$name"
  (cd "$src/full" && timeout "$limit" "$kivra_this" "$name" /Q </dev/null >/dev/null 2>&1) || true
  rm -f "$src/full/$name"
  lcf=$(cd "$src/full" && find . -maxdepth 1 -name '*.LCF' | sort | head -1)
  if [ -n "$lcf" ]; then
    run_build "$kivra_base" "$out/base/build" "$src/full" --build -o BUILT.NG "${lcf#./}"
    run_build "$kivra_this" "$out/this/build" "$src/full" --build -o BUILT.NG "${lcf#./}"
    compare_run "$out" "$name" build
  fi
  cp "$db/$name" "$src/utf8/$name"
  (cd "$src/utf8" && timeout "$limit" "$kivra_this" --sources SRC "$name" </dev/null >/dev/null 2>&1) || true
  rm -f "$src/utf8/$name"
  lcf=$(cd "$src/utf8" && find SRC -maxdepth 1 -name '*.LCF' 2>/dev/null | sort | head -1)
  if [ -n "$lcf" ]; then
    run_build "$kivra_base" "$out/base/build-utf8" "$src/utf8" --build -o BUILT.NG "$lcf"
    run_build "$kivra_this" "$out/this/build-utf8" "$src/utf8" --build -o BUILT.NG "$lcf"
    compare_run "$out" "$name" build-utf8
  fi
  rm -rf "$src"
}

both() {  # RESULT_DIR NAME RUN ARGS...
  local out=$1 name=$2 run=$3
  shift 3
  run_one "$kivra_base" "$out/base/$run" "$name" "$@"
  run_one "$kivra_this" "$out/this/$run" "$name" "$@"
}

compare_db() {  # NAME
  local name=$1 out=$work/runs/$1
  mkdir -p "$out"
  : >"$out/diffs"
  : >"$out/files"
  : >"$out/runs"
  both "$out" "$name" full "$name"
  # The offsets come from this tree's report before the run is compared (and maybe removed).
  local report offsets
  report=$(find "$out/this/full/cwd" -maxdepth 1 -name '*.RPT' | head -1)
  offsets=$( {
    if [ -n "$report" ]; then table_offsets "$report" | spread "$max_offsets"; fi
  } )
  compare_run "$out" "$name" full
  both "$out" "$name" report "$name" /R
  compare_run "$out" "$name" report
  local size first o
  size=$(stat -c %s "$db/$name")
  first=$(echo "$offsets" | head -1)
  # Besides the table's: inside the guide header, the first structure after it and two bytes
  # into it, two bytes into the first listed one, the last byte, the end of the file, and
  # offsets far beyond it (the largest positive one, and one that is -1 as a signed number).
  {
    echo "$offsets"
    echo 0
    echo 16
    echo 378
    echo 380
    [ -z "$first" ] || echo $((first + 2))
    echo $((size - 1))
    echo "$size"
    echo 2147483647
    echo 4294967295
  } | awk 'NF && !seen[$0]++' >"$out/offsets"
  while read -r o; do
    local hex
    hex=$(printf '%08X' "$o")
    both "$out" "$name" "P$hex" "$name" "/P$hex"
    compare_run "$out" "$name" "P$hex"
  done <"$out/offsets"
  local args_file=$db/${name%.NG}.ARGS
  if [ -f "$args_file" ]; then
    local -a args
    mapfile -t args <"$args_file"
    both "$out" "$name" row "$name" "${args[@]}"
    compare_run "$out" "$name" row
  fi
  both "$out" "$name" html --html SITE "$name"
  compare_run "$out" "$name" html
  local mode
  for mode in "${extra_modes[@]}"; do
    both "$out" "$name" "${mode#--}" "$mode" OUT "$name"
    compare_run "$out" "$name" "${mode#--}"
  done
  if [ "$with_build" -eq 1 ]; then compare_builds "$out" "$name"; fi
  rmdir "$out/base" "$out/this" 2>/dev/null || true
  : >"$out/done"
}

# Modes written the way of --html (MODE OUTDIR NGFILE) that came later: compared too when both
# builds know them (they answer MODE --help with status 0).
extra_modes=()
for mode in --sources --docset; do
  if "$kivra_base" "$mode" --help >/dev/null 2>&1 && "$kivra_this" "$mode" --help >/dev/null 2>&1; then
    extra_modes+=("$mode")
  fi
done

# The build of sources, when both builds have it.
with_build=0
if "$kivra_base" --build --help >/dev/null 2>&1 && "$kivra_this" --build --help >/dev/null 2>&1; then
  with_build=1
  extra_modes_shown=("${extra_modes[@]}" --build)
else
  extra_modes_shown=("${extra_modes[@]}")
fi

echo "compare_outputs: running both builds${extra_modes_shown[*]:+ (with ${extra_modes_shown[*]})}" >&2
mapfile -t names < <(cut -f1 "$db/GUIDES.TXT")
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  compare_db "$name" &
done
wait || true
incomplete=()
for name in "${names[@]}"; do
  [ -f "$work/runs/$name/done" ] || incomplete+=("$name")
done
if [ ${#incomplete[@]} -gt 0 ]; then
  keep=1
  echo "compare_outputs: the comparison of ${incomplete[*]} did not finish (see $work/runs)" >&2
  exit 1
fi

# ---- a shelf of several databases ----
# The sample, the benchmark's, the demo and every tenth of the others, in the order of the
# list: one --html run over all of them, by each build, in a directory that holds them all, one
# guide at a time (KIVRA_JOBS=1), so that the lines on standard output come in one order.
shelf_names=()
for k in "${!names[@]}"; do
  case "${names[$k]}" in
    SAMPLE.NG | BENCH1.NG | DEMO.NG) shelf_names+=("${names[$k]}") ;;
    *) if [ $((k % 10)) -eq 0 ]; then shelf_names+=("${names[$k]}"); fi ;;
  esac
done
shelf_out=$work/runs/SHELF
mkdir -p "$shelf_out"
: >"$shelf_out/diffs"
: >"$shelf_out/files"
: >"$shelf_out/runs"
for which in base this; do
  kivra=$kivra_base
  [ "$which" = this ] && kivra=$kivra_this
  dir=$shelf_out/$which/shelf
  mkdir -p "$dir/cwd"
  for name in "${shelf_names[@]}"; do cp "$db/$name" "$dir/cwd/"; done
  status=0
  (cd "$dir/cwd" && KIVRA_JOBS=1 timeout "$limit" "$kivra" --html SHELF "${shelf_names[@]}" </dev/null \
    >"$dir/stdout" 2>"$dir/stderr") || status=$?
  echo "$status" >"$dir/status"
done
compare_run "$shelf_out" "a shelf of ${#shelf_names[@]}" shelf
databases=${#names[@]}
names+=(SHELF)

# ---- the summary ----
runs=0 files=0
for name in "${names[@]}"; do
  runs=$((runs + $(wc -l <"$work/runs/$name/runs")))
  files=$((files + $(awk '{s += $1} END {print s + 0}' "$work/runs/$name/files")))
done
cat "$work"/runs/*/diffs >"$work/differences.txt"
differences=$(wc -l <"$work/differences.txt")

echo "Base:            $(git -C "$root" log -1 --format='%h %s' "$base_rev" | cut -c1-90)"
changed=""
git -C "$root" diff --quiet HEAD -- 2>/dev/null || changed=" (with changes not committed)"
echo "This tree:       $(git -C "$root" log -1 --format='%h' HEAD)$changed"
echo "Databases:       $databases"
echo "Modes:           full run, /R, /P at file-table and odd offsets, the damaged rows' switches," \
  "--html${extra_modes_shown[*]:+, ${extra_modes_shown[*]}}, a shelf of ${#shelf_names[@]}"
echo "Runs:            $runs (each by both builds)"
echo "Files compared:  $files (besides standard output, standard error and exit status of every run)"
echo "Differences:     $differences"
if [ "$differences" -gt 0 ]; then
  keep=1
  echo
  echo "The first differences (database, run, what, how), with the first line that differs:"
  head -n "$show" "$work/differences.txt" | while IFS=$'\t' read -r name run what how line a b; do
    printf '  %s (%s), run %s, %s: %s\n' "$name" "$(awk -F'\t' -v n="$name" '$1 == n {print $2}' "$db/GUIDES.TXT")" \
      "$run" "$what" "$how"
    if [ -n "$line" ]; then
      printf '      base:      %s\n' "$(sed -n "${line}p" "$a" | cut -c1-240 | cat -v)"
      printf '      this tree: %s\n' "$(sed -n "${line}p" "$b" | cut -c1-240 | cat -v)"
    fi
  done
  echo
  echo "Every difference: $work/differences.txt"
  echo "The runs that differ: $work/runs/DATABASE/{base,this}/RUN (cwd: what the run left; stdout, stderr, status)"
  exit 1
fi
