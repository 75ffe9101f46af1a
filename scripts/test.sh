#!/usr/bin/env bash
# Builds kivra and every test, and runs them all through CTest.
# KIVRA_BUILD_DIR and extra cmake arguments (for example -DKIVRA_SANITIZE=ON) may be given.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need.sh
kivra_need cmake g++ make libgtest-dev libsqlite3-dev libncurses-dev
build="${KIVRA_BUILD_DIR:-build}"
cmake -S . -B "$build" -DKIVRA_TESTS=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
