#!/usr/bin/env bash
# Builds ZAMORAX and runs every test: the normal build, then the sanitizer
# build, then a short run of each fuzz target. Ends with one summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export LANG=${LANG:-C.UTF-8} LC_ALL=${LC_ALL:-C.UTF-8}
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs") | tee "$logs/normal"

scripts/build.sh build-asan -DZAMORAX_SANITIZE=ON -DZAMORAX_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs") | tee "$logs/asan"

fuzzed=0
if [ -x fuzz/run.sh ]; then
  fuzz/run.sh
  fuzzed=$(ls fuzz/*_fuzz.cpp | wc -l)
fi

# ctest ends each run with "...% tests passed, F tests failed out of N".
total=0
for log in "$logs/normal" "$logs/asan"; do
  n=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  total=$((total + ${n:-0}))
done
echo "all: $((total + fuzzed)) passed, 0 failed"
