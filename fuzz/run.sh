#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds every fuzz/*_fuzz.cpp with clang++-19 and libFuzzer (ASan, UBSan)
# against the system's and the machine's sources, and runs each for a short
# fixed time. Corpora grow in fuzz/corpus-<target>/ (not kept in git);
# crashing inputs are saved in OUT/crashes/ and make the run fail.
#   FUZZ_SECONDS   seconds per target (default 20)
#   FUZZ_OUT       build folder (default build-fuzz); each target logs to OUT/NAME.log
#   FUZZ_TARGETS   the targets to run (names, blank-separated; default all)
#   FUZZ_TOGETHER  1: the targets run side by side instead of one after another
#   ZAMORAX_JOBS   compile jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
# clang 19's libFuzzer tells a rare feature by a bitset; clang 14's (and
# 16's) searched its list of rare features for every feature of every run,
# over half of lzh_fuzz's time once the corpus held a few thousand inputs.
clang=clang++-19
if ! command -v "$clang" >/dev/null; then
  echo "fuzz: $clang is not installed (scripts/setup.sh installs clang-19 and libclang-rt-19-dev)" >&2
  exit 1
fi
seconds=${FUZZ_SECONDS:-20}
out=${FUZZ_OUT:-build-fuzz}
jobs=${ZAMORAX_JOBS:-$(nproc)}
mkdir -p "$out/obj" "$out/crashes"
# Objects of another compiler are not linked with this one's runtime.
if [ "$(cat "$out/obj/compiler" 2>/dev/null)" != "$clang" ]; then
  rm -f "$out/obj/"*.o
  echo "$clang" >"$out/obj/compiler"
fi

# The version the frame shows, as CMake defines it from the project's.
version=$(sed -n 's/^project(zamorax VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
defines=(-DZAMORAX_VERSION="\"$version\"")
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -Isrc -Ifuzz
       "${defines[@]}")
# (sources are compiled without -Wall: warnings are the normal build's business)
system_flags=(-finput-charset=UTF-8 -fexec-charset=CP932)
ncurses="$(pkg-config --cflags ncursesw)"
# the machine's libraries (the conversion engines are modules of their own,
# src/platform/input/modules/, which no target here loads)
ncurses_libs="$(pkg-config --libs ncursesw)"

# Every source but main.cpp, into one archive the targets link against (so
# each takes only what it needs). clang cannot make Shift-JIS literals
# (-fexec-charset=CP932), so a system source with Japanese text outside
# its // comments is compiled by g++ with that charset, without coverage or
# sanitizers; every other source gets both. Sources are compiled again when
# they (or any header) are newer than their object.
objs=()
pids=()
lhasa_cflags=$(pkg-config --cflags liblhasa)
lhasa_libs=$(pkg-config --libs liblhasa)
for src in src/platform/*/*.cpp src/screen/*.cpp src/docs/*.cpp src/frame/*.cpp src/commands/*.cpp src/lzh/*.cpp \
           src/decoders/*.cpp src/archive/*.cpp $(ls tools/lha/*.cpp tools/lha/encode/*.cpp | grep -v '/main\.cpp$'); do
  obj="$out/obj/$(echo "$src" | tr '/' '_').o"
  objs+=("$obj")
  if [ -f "$obj" ] && [ ! "$src" -nt "$obj" ] && [ -z "$(find src -name '*.h' -newer "$obj" -print -quit)" ]; then
    continue
  fi
  case "$src" in
    src/platform/*)
      cmd=("$clang" "${flags[@]}" $ncurses) ;;
    tools/lha/*)
      cmd=("$clang" "${flags[@]}" -Itools/lha $lhasa_cflags) ;;
    *)
      if sed 's://.*$::' "$src" | LC_ALL=C grep -q -P '[\x80-\xFF]'; then
        cmd=(g++ -std=c++20 -g -O1 -Isrc "${system_flags[@]}" "${defines[@]}")
      else
        cmd=("$clang" "${flags[@]}")
      fi ;;
  esac
  "${cmd[@]}" -c "$src" -o "$obj" &
  pids+=($!)
  if ((${#pids[@]} >= jobs)); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
for p in "${pids[@]}"; do wait "$p"; done
rm -f "$out/libzam.a"
ar rcs "$out/libzam.a" "${objs[@]}"

names=()
for target in fuzz/*_fuzz.cpp; do
  name=$(basename "$target" .cpp)
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  names+=("$name")
done

# fuzz NAME SEEDS...: one run of the target, its exit status in OUT/NAME.status.
fuzz() {
  local name=$1
  shift
  local status=0
  "$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -artifact_prefix="$out/crashes/$name-" -print_final_stats=1 "fuzz/corpus-$name" "$@" \
    >"$out/$name.log" 2>&1 || status=$?
  echo "$status" >"$out/$name.status"
}

runs=()
for name in "${names[@]}"; do
  target=fuzz/$name.cpp
  bin="$out/$name"
  "$clang" "${flags[@]}" -Itools/lha $lhasa_cflags -fsanitize=fuzzer "$target" \
    -Wl,--start-group "$out/libzam.a" -Wl,--end-group $ncurses_libs $lhasa_libs -o "$bin"
  corpus="fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds=()
  fixtures=../shared/fixtures/lzh
  case "$name" in
    # Any bytes are input to these: the real archives make varied ones.
    lzh_fuzz|header_fuzz|extract_fuzz|encoder_fuzz|sjis_fuzz|keydecode_fuzz) [ -d "$fixtures" ] && seeds+=("$fixtures") ;;
    lh5_fuzz|methods_fuzz)
      # Real compressed streams to start from: the data of the first -lh5-
      # (methods_fuzz: -lh1-, after the byte that picks it) member with a
      # level-1 header in each fixture (never kept in git).
      if [ -d "$fixtures" ] && [ -z "$(ls -A "$corpus")" ]; then
        method=-lh5- prefix=""
        [ "$name" = methods_fuzz ] && method=-lh1- prefix=0
        python3 - "$corpus" "$fixtures" "$method" "$prefix" <<'PY'
import os, sys
out, root, method, prefix = sys.argv[1], sys.argv[2], sys.argv[3].encode(), bytes(int(c) for c in sys.argv[4])
n = 0
for d, _, files in os.walk(root):
    for f in files:
        data = open(os.path.join(d, f), "rb").read()
        i = data.find(method)
        if i < 2 or len(data) < i + 24 or data[i + 18] != 1:
            continue
        q = i - 2 + data[i - 2]          # offset of the first extended size
        while q + 2 <= len(data) and data[q] | data[q + 1] << 8:
            q += data[q] | data[q + 1] << 8
        open(os.path.join(out, "seed-%d" % n), "wb").write(prefix + data[q + 2:q + 2 + 4096])
        n += 1
PY
      fi ;;
  esac
  # Inputs that once failed a target stay as seeds (fuzz/regressions/<target>/).
  [ -d "fuzz/regressions/$name" ] && seeds+=("fuzz/regressions/$name")
  echo "fuzz: $name for ${seconds}s"
  if [ "${FUZZ_TOGETHER:-0}" = 1 ]; then
    fuzz "$name" "${seeds[@]}" &
    runs+=($!)
  else
    fuzz "$name" "${seeds[@]}"
  fi
done
for p in "${runs[@]}"; do wait "$p"; done

status=0
for name in "${names[@]}"; do
  if [ "$(cat "$out/$name.status")" != 0 ]; then
    echo "fuzz: $name FAILED; see $out/$name.log and $out/crashes/" >&2
    tail -40 "$out/$name.log" >&2
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$out/$name.log" | sed "s/^/fuzz: $name /" || true
done
exit $status
