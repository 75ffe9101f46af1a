#!/usr/bin/env bash
# Checks of the installed tree and of the Debian package; run by CTest (tests/install.cmake).
#
#   check_install.sh MODE BUILD_DIR CONFIG [NAME=VALUE ...]
#
# MODE:
#   help        cmake --install into a temporary prefix, then the installed kivra prints the
#               help text byte for byte as packaging/help.expected (/?) and as
#               packaging/long-help.expected (--help, -h: the Unix forms follow), status 0
#   man-lint    the installed manual page is clean under groff -man -ww -z (and mandoc -T lint
#               when mandoc is there)
#   man-render  man -l renders the installed manual page without a warning
#   deb         cpack builds the .deb into a temporary directory; dpkg-deb shows exactly the
#               binary, the manual page, copyright and changelog, and the browser reader's
#               files when the build has them (WEBFOLDER) (plus their directories),
#               with the right modes and control fields, and the packaged binary runs
#               (and lintian finds no error or warning, when lintian is installed)
#   hardening   the built binary is a PIE with full RELRO and stack protector
#
# NAME=VALUE settings (given by tests/install.cmake):
#   CMAKE=  CPACK=  BINDIR=  MANPAGE=  DOCDIR=  VERSION=  BINARY=  HARDENED=
#   WEBFOLDER=  the build's browser reader, installed as share/kivra/web (empty: none)
#
# Exit status: 0 passed, 1 failed, 77 skipped (a tool it needs is missing).

set -u

SKIP=77
MODE=${1:?mode}
BUILD_DIR=${2:?build directory}
CONFIG=${3:-}
shift 3 || shift $#

CMAKE=cmake
CPACK=cpack
BINDIR=bin
MANPAGE=share/man/man1/kivra.1.gz
DOCDIR=share/doc/kivra
VERSION=
BINARY=
HARDENED=1
WEBFOLDER=
for setting in "$@"; do
  case $setting in
    CMAKE=*) CMAKE=${setting#*=} ;;
    CPACK=*) CPACK=${setting#*=} ;;
    BINDIR=*) BINDIR=${setting#*=} ;;
    MANPAGE=*) MANPAGE=${setting#*=} ;;
    DOCDIR=*) DOCDIR=${setting#*=} ;;
    VERSION=*) VERSION=${setting#*=} ;;
    BINARY=*) BINARY=${setting#*=} ;;
    HARDENED=*) HARDENED=${setting#*=} ;;
    WEBFOLDER=*) WEBFOLDER=${setting#*=} ;;
    *) echo "unknown setting: $setting" >&2; exit 2 ;;
  esac
done

HERE=$(cd "$(dirname "$0")" && pwd)
EXPECTED_HELP=$HERE/help.expected
EXPECTED_LONG_HELP=$HERE/long-help.expected

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
skip() {
  echo "SKIP: $*"
  exit "$SKIP"
}
have() { command -v "$1" >/dev/null 2>&1; }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$MODE: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$MODE: all checks passed"
  exit 0
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kivra-check.XXXXXX") || exit 1
# Readable by all: man may give up its root rights and read the page as another user.
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT

config_args=()
[ -n "$CONFIG" ] && config_args=(--config "$CONFIG")

install_tree() {
  local prefix=$WORK/prefix
  if ! "$CMAKE" --install "$BUILD_DIR" --prefix "$prefix" "${config_args[@]}" >"$WORK/install.log" 2>&1; then
    cat "$WORK/install.log" >&2
    echo "FAIL: cmake --install $BUILD_DIR --prefix $prefix" >&2
    exit 1
  fi
  chmod -R a+rX "$prefix"
  PREFIX=$prefix
}

# The manual page as plain roff (decompressed when installed as .gz).
man_source() {
  local page=$PREFIX/$MANPAGE
  if [ ! -f "$page" ]; then
    echo "FAIL: manual page not installed: $page" >&2
    exit 1
  fi
  case $page in
    *.gz)
      if ! gzip -dc "$page" >"$WORK/kivra.1"; then
        echo "FAIL: $page is not valid gzip data" >&2
        exit 1
      fi
      ;;
    *) cp "$page" "$WORK/kivra.1" ;;
  esac
  chmod 644 "$WORK/kivra.1"
  MAN_SOURCE=$WORK/kivra.1
}

# check_help EXPECTED BINARY ARG...: standard output equals the file EXPECTED byte for byte,
# status 0.
check_help() {
  local expected=$1 bin=$2
  shift 2
  local out=$WORK/help.out status
  (cd "$WORK" && "$bin" "$@" </dev/null >"$out" 2>"$WORK/help.err")
  status=$?
  if [ "$status" -ne 0 ]; then
    fail "$bin $* exited with status $status (expected 0)"
  elif ! cmp -s "$out" "$expected"; then
    fail "$bin $*: standard output differs from $(basename "$expected")"
    echo "--- expected" >&2
    od -c "$expected" >&2
    echo "--- got" >&2
    od -c "$out" | head -40 >&2
  else
    pass "$bin $* prints the help text, status 0"
  fi
}

mode_help() {
  [ -f "$EXPECTED_HELP" ] || { echo "FAIL: missing $EXPECTED_HELP" >&2; exit 1; }
  [ -f "$EXPECTED_LONG_HELP" ] || { echo "FAIL: missing $EXPECTED_LONG_HELP" >&2; exit 1; }
  install_tree
  local bin=$PREFIX/$BINDIR/kivra
  if [ ! -x "$bin" ]; then
    fail "installed binary missing or not executable: $bin"
    finish
  fi
  check_help "$EXPECTED_HELP" "$bin" '/?'
  check_help "$EXPECTED_LONG_HELP" "$bin" --help
  check_help "$EXPECTED_LONG_HELP" "$bin" -h
  for f in "$MANPAGE" "$DOCDIR/copyright"; do
    if [ -f "$PREFIX/$f" ]; then pass "installed $f"; else fail "not installed: $f"; fi
  done
  if [ -f "$PREFIX/$DOCDIR/changelog.gz" ] || [ -f "$PREFIX/$DOCDIR/changelog" ]; then
    pass "installed $DOCDIR/changelog"
  else
    fail "not installed: $DOCDIR/changelog.gz"
  fi
  finish
}

mode_man_lint() {
  have groff || skip "groff is not installed (Debian package groff-base)"
  install_tree
  man_source
  local out
  out=$(LC_ALL=C groff -man -ww -z "$MAN_SOURCE" 2>&1)
  local status=$?
  if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    fail "groff -man -ww -z reports (status $status):"
    printf '%s\n' "$out" >&2
  else
    pass "groff -man -ww -z: no warnings"
  fi
  if have mandoc; then
    out=$(mandoc -T lint -W warning "$MAN_SOURCE" 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$out" ]; then
      fail "mandoc -T lint reports (status $status):"
      printf '%s\n' "$out" >&2
    else
      pass "mandoc -T lint: no warnings"
    fi
  else
    echo "note: mandoc not installed, its lint is not run"
  fi
  finish
}

mode_man_render() {
  have man || skip "man is not installed (Debian package man-db)"
  have groff || skip "groff is not installed (Debian package groff-base)"
  install_tree
  man_source
  local out=$WORK/man.out err=$WORK/man.err status
  # man reads the installed (compressed) page itself.
  LC_ALL=C MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -l "$PREFIX/$MANPAGE" \
    </dev/null >"$out" 2>"$err"
  status=$?
  if [ "$status" -ne 0 ]; then
    fail "man -l exited with status $status"
    cat "$err" >&2
    finish
  fi
  if [ -s "$err" ]; then
    fail "man -l wrote to standard error:"
    cat "$err" >&2
  else
    pass "man -l: nothing on standard error"
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "ARGUMENTS OF THE UNIX FORMS" "HTML EXPORT" "SEVERAL DATABASES" DOCSET "BUILD FROM SOURCES" \
                 ENVIRONMENT "LINUX NOTES" PROGRESS FILES "EXIT STATUS" EXAMPLE "SEE ALSO"; do
    if grep -qx "$section" "$out"; then
      pass "section $section"
    else
      fail "section $section missing from the rendered page"
    fi
  done
  local line
  for line in \
    "kivra - take a compiled NG help database apart into its sources" \
    "kivra ngfile.ng [/?][/R | /Poffset[/Q]]" \
    "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]" \
    "kivra --html [--quiet] outdir ngfile.ng" \
    "Usage: KIVRA --html [--quiet] outdir ngfile.ng..." \
    "kivra --docset [--quiet] outdir ngfile.ng..." \
    "Usage: KIVRA --docset [--quiet] outdir ngfile.ng..." \
    "KIVRA_JOBS" \
    "kivra --build [--quiet] [--encoding=utf-8|cp437] [-o out.ng] file.lcf" \
    "Usage: KIVRA --build [--quiet] [--encoding=utf-8|cp437] [-o out.ng] file.lcf" \
    "make(1)"; do
    if tr -s ' \n' '  ' <"$out" | grep -qF -- "$line"; then
      pass "rendered: $line"
    else
      fail "rendered page lacks: $line"
    fi
  done
  if head -n 1 "$out" | grep -q '^KIVRA(1) '; then
    pass "header KIVRA(1)"
  else
    fail "header line is not KIVRA(1): $(head -n 1 "$out")"
  fi
  finish
}

mode_deb() {
  have dpkg-deb || skip "dpkg-deb is not installed (Debian package dpkg)"
  [ -n "$VERSION" ] || { echo "FAIL: VERSION= not given" >&2; exit 1; }
  local arch
  arch=$(dpkg --print-architecture 2>/dev/null) || arch=
  [ -n "$arch" ] || { echo "FAIL: dpkg --print-architecture gave nothing" >&2; exit 1; }

  local pkgdir=$WORK/pkg
  mkdir -p "$pkgdir"
  local cpack_args=(-G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$pkgdir")
  [ -n "$CONFIG" ] && cpack_args+=(-C "$CONFIG")
  if ! (cd "$pkgdir" && "$CPACK" "${cpack_args[@]}") >"$WORK/cpack.log" 2>&1; then
    cat "$WORK/cpack.log" >&2
    fail "cpack ${cpack_args[*]}"
    finish
  fi

  local deb=$pkgdir/kivra_${VERSION}_${arch}.deb
  if [ ! -f "$deb" ]; then
    fail "package $deb not made; made: $(cd "$pkgdir" && ls ./*.deb 2>/dev/null | tr '\n' ' ')"
    finish
  fi
  pass "made $(basename "$deb")"
  local debs
  debs=$(find "$pkgdir" -maxdepth 1 -name '*.deb' | wc -l)
  [ "$debs" -eq 1 ] || fail "cpack made $debs packages, expected 1"

  # The file list: every entry, with mode and owner.
  local listing=$WORK/contents.txt
  if ! dpkg-deb -c "$deb" >"$listing"; then
    fail "dpkg-deb -c $deb"
    finish
  fi
  local files=$WORK/files.txt dirs=$WORK/dirs.txt expected=$WORK/expected.txt
  awk '{ p = $6; sub(/^\.\//, "", p); if ($1 !~ /^d/) print p }' "$listing" | sort >"$files"
  awk '{ p = $6; sub(/^\.\//, "", p); sub(/\/$/, "", p); if ($1 ~ /^d/ && p != "" && p != ".") print p }' \
    "$listing" | sort >"$dirs"
  { printf '%s\n' usr/bin/kivra usr/share/doc/kivra/changelog.gz usr/share/doc/kivra/copyright \
      usr/share/man/man1/kivra.1.gz
    if [ -n "$WEBFOLDER" ]; then
      for f in "$WEBFOLDER"/*; do printf 'usr/share/kivra/web/%s\n' "${f##*/}"; done
    fi
  } | sort >"$expected"
  if cmp -s "$files" "$expected"; then
    pass "package files: $(tr '\n' ' ' <"$files")"
  else
    fail "package files differ from the expected list:"
    diff "$expected" "$files" >&2
  fi
  # Directories: only the ones that lead to those files.
  local d
  while read -r d; do
    if grep -q "^$d/" "$expected"; then :; else fail "unexpected directory in package: $d"; fi
  done <"$dirs"
  # Modes and owners.
  local perm owner path
  while read -r perm owner _ _ _ path _; do
    path=${path#./}
    path=${path%/}
    [ -z "$path" ] || [ "$path" = . ] && continue
    [ "$owner" = root/root ] || fail "$path owned by $owner, expected root/root"
    case $perm in
      d*) [ "$perm" = drwxr-xr-x ] || fail "directory $path has mode $perm" ;;
      *) case $path in
           usr/bin/kivra) [ "$perm" = -rwxr-xr-x ] || fail "$path has mode $perm" ;;
           *) [ "$perm" = -rw-r--r-- ] || fail "$path has mode $perm" ;;
         esac ;;
    esac
  done <"$listing"

  # Control fields.
  local field value
  check_field() {
    value=$(dpkg-deb -f "$deb" "$1" 2>/dev/null)
    if [ "$value" = "$2" ]; then pass "$1: $value"; else fail "$1 is '$value', expected '$2'"; fi
  }
  check_field Package kivra
  check_field Version "$VERSION"
  check_field Architecture "$arch"
  check_field Section utils
  value=$(dpkg-deb -f "$deb" Maintainer)
  [ -n "$value" ] && pass "Maintainer: $value" || fail "no Maintainer field"
  value=$(dpkg-deb -f "$deb" Depends)
  case ", $value" in
    *", libc6"*) pass "Depends: $value" ;;
    *) fail "Depends does not name libc6: '$value'" ;;
  esac
  # The docset's index is written with SQLite's library.
  case ", $value" in
    *", libsqlite3-0"*) pass "Depends names libsqlite3-0" ;;
    *) fail "Depends does not name libsqlite3-0: '$value'" ;;
  esac
  value=$(dpkg-deb -f "$deb" Description | head -n 1)
  [ "$value" = "take a compiled NG help database apart into its sources" ] &&
    pass "Description: $value" || fail "Description starts '$value'"

  # The packaged files themselves.
  local root=$WORK/root
  if dpkg-deb -x "$deb" "$root"; then
    gzip -t "$root/usr/share/man/man1/kivra.1.gz" 2>/dev/null &&
      pass "manual page is valid gzip" || fail "manual page in the package is not valid gzip"
    gzip -t "$root/usr/share/doc/kivra/changelog.gz" 2>/dev/null &&
      pass "changelog is valid gzip" || fail "changelog in the package is not valid gzip"
    grep -q '^License: MIT' "$root/usr/share/doc/kivra/copyright" &&
      pass "copyright names the MIT license" || fail "copyright lacks 'License: MIT'"
    check_help "$EXPECTED_HELP" "$root/usr/bin/kivra" '/?'
  else
    fail "dpkg-deb -x $deb"
  fi

  # Debian's package checker, where it is installed (it is not needed otherwise).
  if have lintian; then
    if lintian --fail-on error,warning "$deb" >"$WORK/lintian.log" 2>&1; then
      pass "lintian: no errors or warnings"
    else
      fail "lintian reports:"
      grep -v 'root privileges' "$WORK/lintian.log" >&2
    fi
  else
    echo "note: lintian not installed, the package is not checked with it"
  fi
  finish
}

mode_hardening() {
  have readelf || skip "readelf is not installed (Debian package binutils)"
  [ "$HARDENED" = 1 ] || skip "hardening does not apply to this build (configuration '$CONFIG')"
  [ -f "$BINARY" ] || { echo "FAIL: binary not built: $BINARY" >&2; exit 1; }
  local header dynamic segments symbols
  header=$(LC_ALL=C readelf -hW "$BINARY")
  dynamic=$(LC_ALL=C readelf -dW "$BINARY")
  segments=$(LC_ALL=C readelf -lW "$BINARY")
  symbols=$(LC_ALL=C readelf -sW --dyn-syms "$BINARY")
  grep -q 'Type:[[:space:]]*DYN' <<<"$header" && pass "position-independent executable" ||
    fail "not a PIE: $(grep 'Type:' <<<"$header")"
  grep -q 'GNU_RELRO' <<<"$segments" && pass "RELRO segment" || fail "no GNU_RELRO segment"
  if grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic"; then
    pass "BIND_NOW (full RELRO)"
  else
    fail "not linked with -z now"
  fi
  grep -q '__stack_chk_fail' <<<"$symbols" && pass "stack protector" ||
    fail "no __stack_chk_fail reference: not built with the stack protector"
  finish
}

case $MODE in
  help) mode_help ;;
  man-lint) mode_man_lint ;;
  man-render) mode_man_render ;;
  deb) mode_deb ;;
  hardening) mode_hardening ;;
  *) echo "unknown mode: $MODE" >&2; exit 2 ;;
esac
