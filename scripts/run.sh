#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and the two programs of its own that it runs, the
# archiver and the viewer's converter (nothing else), and starts it on a
# fresh copy of the bundled sample folder.
#   scripts/run.sh --build-only DIR   only that build, into DIR
#   ZAMORAX_JOBS  compile jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."

# build DIR: a build folder made here leaves out the tests, benchmarks and
# man pages; one made by scripts/build.sh keeps its options.
build() {
  if [ ! -f "$1/CMakeCache.txt" ]; then
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZAMORAX_TESTS=OFF -DZAMORAX_BENCH=OFF -DZAMORAX_MAN=OFF >/dev/null
  fi
  cmake --build "$1" -j"${ZAMORAX_JOBS:-$(nproc)}" --target zamorax lha jstxt
}

if [ "${1:-}" = --build-only ]; then
  [ $# -eq 2 ] || { echo "usage: scripts/run.sh [--build-only DIR]" >&2; exit 2; }
  build "$2"
  exit
fi
scripts/setup.sh run
build build
# An 8.3 name, so the path line shows it as it is rather than by an alias.
work=$(mktemp -d "${TMPDIR:-/tmp}/zamdemo.XXX")
python3 samples/make_samples.py "$work"
echo "Sample folder: $work" >&2
exec build/zamorax "$work"
