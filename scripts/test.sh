#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds ZAMORAX and runs every test: the normal build's suite, then the
# sanitizer build's suite, then a short run of each fuzz target. A run that
# fails does not stop the next. Ends with the counts of each run as the
# runners reported them and one last line (CI reads it):
#   all: N passed, N failed, N skipped
# and exits non-zero when anything failed. A test that fails is run once
# more (the tmux tests' timings under the load of the whole suite); one that
# passes then is named in the counts as "passed after a retry". Under
# CI=true it counts as failed, and so does a test whose tool or fixture is
# missing (tests/lib/needs.py, tests/lib/needs.h).
#   ZAMORAX_JOBS  tests run side by side (default: the number of processors)
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || { echo "test.sh: scripts/setup.sh failed" >&2; exit 1; }
export LANG=${LANG:-C.UTF-8} LC_ALL=${LC_ALL:-C.UTF-8}
jobs=${ZAMORAX_JOBS:-$(nproc)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# suite NAME DIR [cmake options...]: builds DIR and runs its ctest suite,
# leaving the results in $logs/NAME.xml and what ctest printed in
# $logs/NAME.log (neither when the build failed).
suite() {
  local name=$1 dir=$2
  shift 2
  if ! scripts/build.sh "$dir" "$@"; then
    echo "test.sh: the $name build failed" >&2
    return 0
  fi
  # Passed entries keep the end of their output: the Python runner's counts.
  # The JUnit file keeps only a test's last try; the tries before it are in
  # ctest's output, where the tally finds the tests that needed the retry.
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --repeat until-pass:2 --output-junit "$logs/$name.xml" \
     --test-output-size-passed 65536 --test-output-truncation head) 2>&1 | tee "$logs/$name.log" || true
}

suite normal build
# tests/lsan.supp: leaks inside the libraries the program links.
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp ASAN_OPTIONS=detect_leaks=1 \
  suite asan build-asan -DZAMORAX_SANITIZE=ON -DZAMORAX_BENCH=OFF

tally=(--ctest normal "$logs/normal.xml" "$logs/normal.log" --ctest asan "$logs/asan.xml" "$logs/asan.log")
if [ -x fuzz/run.sh ]; then
  fuzz/run.sh 2>&1 | tee "$logs/fuzz"
  targets=()
  for t in fuzz/*_fuzz.cpp; do
    [ -e "$t" ] && targets+=("$(basename "$t" .cpp)")
  done
  tally+=(--fuzz "$logs/fuzz" "${targets[@]}")
fi

echo
python3 tests/lib/tally.py "${tally[@]}"
