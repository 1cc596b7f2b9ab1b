#!/usr/bin/env bash
# Builds ZAMORAX and runs every test: the normal build, then the sanitizer
# build, then a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export LANG=${LANG:-C.UTF-8} LC_ALL=${LC_ALL:-C.UTF-8}
jobs=$(nproc)

scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs")

scripts/build.sh build-asan -DZAMORAX_SANITIZE=ON -DZAMORAX_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")

if [ -x fuzz/run.sh ]; then
  fuzz/run.sh
fi
