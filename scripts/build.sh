#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds everything (program, archiver, man pages, tests,
# benchmarks) into build/ (or $1, with further cmake options after it,
# which win over these: -DZAMORAX_BENCH=OFF); ZAMORAX_JOBS limits the
# compile jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZAMORAX_TESTS=ON -DZAMORAX_BENCH=ON -DZAMORAX_MAN=ON "$@" >/dev/null
cmake --build "$dir" -j"${ZAMORAX_JOBS:-$(nproc)}"
