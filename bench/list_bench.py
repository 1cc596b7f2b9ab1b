#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zamorax --list -r against its floor (list_floor.c: walk, open, pread the
title, close), runs interleaved, medians of wall time and of CPU time (user
+ system), peak RSS from GNU time:

  documents   100,000 documents in 1,000 folders, and 10,000 in 100
  archives    10,000 archives of 10 -lh5- members (made once with the bundled
              lha, then copied); the floor reads them and decodes nothing,
              list_floor_decode also decodes each member's start with liblhasa
  long names  the same numbers of documents with long names in long-named
              folders (every name an alias): peak RSS only, which must not
              grow with the number of files
  -j N        the 10,000 documents with every open, openat and pread of the
              tree waiting SLOW_IO_US (LD_PRELOAD slow_io.so)

Each tree is listed the default way (as many files at once as there are
processors, at most 16) and with -j 1.

    python3 bench/list_bench.py [--build DIR] [--runs N] [--latency-us N] [--smoke]

--smoke is a brief run on trees of a hundredth of the size that checks the
benchmark works.

Target: wall time <= 1.2x the floor's on every tree. A missed target prints
MISSED and its name; the exit status is then 1 (0 under --smoke).
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from benchlib import finish, jobs_over_shim, slow_env

HERE = os.path.dirname(os.path.abspath(__file__))


def make_docs(root, folders, per_folder):
    title = "平成十年度　事業報告書".encode("cp932")
    data = bytearray(512)
    data[64:64 + len(title)] = title
    data = bytes(data)
    for f in range(folders):
        d = os.path.join(root, "F%04d" % f)
        os.makedirs(d)
        for i in range(per_folder):
            with open(os.path.join(d, "D%03d.JSW" % i), "wb") as out:
                out.write(data)


def make_long_names(root, folders, per_folder):
    data = bytearray(512)
    data[64:80] = "長い名前の文書です".encode("cp932")[:16]
    for f in range(folders):
        d = os.path.join(root, "Folder number %04d" % f)
        os.makedirs(d)
        for i in range(per_folder):
            with open(os.path.join(d, "Document with a long name %03d.jsw" % i), "wb") as out:
                out.write(bytes(data))


def make_archives(root, lha, count, members):
    src = tempfile.mkdtemp(prefix="zamarcsrc")
    names = []
    for i in range(members):
        data = bytearray(2048)
        t = ("会議の記録 第%d回" % i).encode("cp932")
        data[64:64 + len(t)] = t
        name = "M%02d.JSW" % i
        with open(os.path.join(src, name), "wb") as f:
            f.write(bytes(data))
        names.append(name)
    subprocess.run([lha, "u", "-m", "ONE.LZH"] + names, cwd=src, check=True, capture_output=True)
    one = os.path.join(src, "ONE.LZH")
    for f in range(count // 100):
        d = os.path.join(root, "A%03d" % f)
        os.makedirs(d)
        for i in range(100):
            shutil.copyfile(one, os.path.join(d, "ARC%03d.LZH" % i))
    shutil.rmtree(src)


def timed(argv, env=None):
    """(wall seconds, CPU seconds, peak RSS KiB) of one run, output to /dev/null."""
    t0 = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%U %S %M"] + argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, env=env, text=True)
    wall = time.perf_counter() - t0
    user, system, rss = re.findall(r"^([\d.]+) ([\d.]+) (\d+)$", r.stderr, re.M)[-1]
    return wall, float(user) + float(system), int(rss)


def compare(label, runs, commands):
    results = {name: [] for name in commands}
    load = os.getloadavg()[0]
    for _ in range(runs):
        for name, (argv, env) in commands.items():
            results[name].append(timed(argv, env))
    out = {}
    for name, rs in results.items():
        wall = statistics.median(w for w, _, _ in rs)
        cpu = statistics.median(c for _, c, _ in rs)
        rss = max(m for _, _, m in rs)
        out[name] = (wall, rss)
        print(f"{label:12} {name:22} wall {wall * 1000:9.1f} ms   CPU {cpu * 1000:9.1f} ms   "
              f"peak RSS {rss:7d} KiB")
    print(f"{label:12} load {load:.2f} before, {os.getloadavg()[0]:.2f} after")
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--latency-us", type=int, default=200)
    ap.add_argument("--smoke", action="store_true")
    args = ap.parse_args()
    scale = 100 if args.smoke else 1
    if args.smoke:
        args.runs = 1
    build = os.path.abspath(args.build)
    zamorax = os.path.join(build, "zamorax")
    floor = os.path.join(build, "bench", "list_floor")
    floor_decode = os.path.join(build, "bench", "list_floor_decode")
    shim = os.path.join(build, "bench", "libslow_io.so")
    lha = os.path.join(build, "libexec", "zamorax", "lha")
    root = tempfile.mkdtemp(prefix="zamlistbench")
    ok = True
    try:
        small, big, arcs, short_long, long_long = (os.path.join(root, n) for n in
                                                   ("small", "big", "arcs", "long10k", "long100k"))
        make_docs(small, 100 // scale, 100)
        make_docs(big, 1000 // scale, 100)
        make_archives(arcs, lha, 10000 // scale, 10)
        make_long_names(short_long, 100 // scale, 100)
        make_long_names(long_long, 1000 // scale, 100)
        env = dict(os.environ, LC_ALL="C.UTF-8")
        print(f"load: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f} "
              f"on {os.cpu_count()} CPUs")
        for label, tree in (("10k docs", small), ("100k docs", big), ("10k arcs", arcs)):
            commands = {"floor": ([floor, tree], env),
                        "zamorax --list -r": ([zamorax, "--list", "-r", tree], env),
                        "zamorax ... -j 1": ([zamorax, "--list", "-r", "-j", "1", tree], env)}
            if tree == arcs:
                commands["floor + lhasa decoding"] = ([floor_decode, tree], env)
            r = compare(label, args.runs, commands)
            if tree == arcs:
                print(f"{label:12} zamorax ... -j 1 against the lhasa decoding floor: "
                      f"{r['zamorax ... -j 1'][0] / r['floor + lhasa decoding'][0]:.2f}x")
            for name in ("zamorax --list -r", "zamorax ... -j 1"):
                ratio = r[name][0] / r["floor"][0]
                missed = name == "zamorax --list -r" and ratio > 1.2
                print(f"{label:12} {name:22} ratio {ratio:.2f}x (target <= 1.2x)"
                      + (f"  MISSED {label} {name}" if missed else ""))
                if missed:
                    ok = False
        for label, tree in (("10k long", short_long), ("100k long", long_long)):
            compare(label, 1, {"zamorax --list -r": ([zamorax, "--list", "-r", tree], env),
                               "zamorax ... -j 1": ([zamorax, "--list", "-r", "-j", "1", tree], env)})
        slow = slow_env(env, shim, small, args.latency_us)
        jobs_over_shim(compare, f"{args.latency_us}us io", args.runs,
                       lambda j: [zamorax, "--list", "-r"] + ([] if j is None else ["-j", str(j)]) + [small], slow,
                       "zamorax --list -r over a slow file system", args.latency_us,
                       others={"floor": ([floor, small], slow)})
        return finish(ok, args.smoke)
    finally:
        shutil.rmtree(root, True)


if __name__ == "__main__":
    sys.exit(main())
