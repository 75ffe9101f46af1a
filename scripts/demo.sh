#!/usr/bin/env bash
# Builds kivra and runs it on the bundled sample database in a fresh output folder, then
# exports the sample as a site into its folder site.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need.sh
kivra_need cmake g++ make libsqlite3-dev libncurses-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKIVRA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kivra sample >/dev/null
rm -rf out/demo
mkdir -p out/demo
cp build/sample/SAMPLE.NG out/demo/
cd out/demo
echo "\$ cd out/demo && ../../build/kivra SAMPLE.NG" >&2
status=0
../../build/kivra SAMPLE.NG || status=$?
echo "exit status $status; out/demo now holds:" >&2
ls -l
echo "\$ ../../build/kivra --html site SAMPLE.NG" >&2
site_status=0
../../build/kivra --html site SAMPLE.NG || site_status=$?
echo "exit status $site_status; the site is in out/demo/site, open it at:" >&2
echo "$(pwd)/site/index.html"
[ "$status" -ne 0 ] && exit "$status"
exit "$site_status"
