#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Replays a fixed set of inputs through fuzz targets that fuzz/run.sh built
# and prints inputs per second of user CPU time (best of three runs), a
# figure that a loaded machine moves far less than libFuzzer's exec/s.
#   fuzz/replay.sh DIR RUNS TARGET...   each file in DIR (cut at 16 KB), RUNS times
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1 runs=$2
shift 2
files=("$dir"/*)
for name in "$@"; do
  best=
  for _ in 1 2 3; do
    /usr/bin/time -f %U -o build-fuzz/replay.time build-fuzz/"$name" -max_len=16384 -runs="$runs" "${files[@]}" >/dev/null 2>&1
    t=$(tail -1 build-fuzz/replay.time)
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  awk -v n="${#files[@]}" -v r="$runs" -v u="$best" -v t="$name" \
    'BEGIN{printf "%s: %d inputs in %.2f s user CPU: %.0f inputs/s\n", t, n*r, u, (u > 0 ? n*r/u : 0)}'
done
