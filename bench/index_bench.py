#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The title index against its floors, runs interleaved, medians of wall
time (and peak RSS from GNU time):

  first index   100,000 documents and 1,000 archives of 10 members
                (index_tree): zamorax --index into a new index against
                zamorax --list -r of the same tree; target <= 1.3x
  update        the same tree unchanged: zamorax --index against
                stat_floor (a walk that stats every file); target <= 1.2x
  queries       an index of --titles titles (default 1,000,000: 90% in
                documents, 10% in archives of 100 members): whole
                zamorax --search processes for queries of one, two and five
                characters (鰤, 鮃鰈, 定例会議録, each planted in one title of
                a thousand), median <= 20 ms, each against search_floor (a
                scan of a flat file of all titles, each file found statted);
                a query of the commonest character is timed as well (no
                target: it finds a third of the titles); and the full
                screen from RETURN to the results drawn (scripted runs of
                the search less runs that give the query up), <= 20 ms
  memory        peak RSS of the first index and of the searches of that
                index <= 64 MiB; the index file <= 3x the bytes of the
                paths, members and titles it holds
  -j N          the first index of 10,000 documents with every open, openat
                and pread of the tree waiting SLOW_IO_US (LD_PRELOAD
                slow_io.so), at -j 1, 4, 8, the default and 32

    python3 bench/index_bench.py [--build DIR] [--runs N] [--titles N]
                                 [--trees DIR] [--latency-us N] [--smoke]
                                 [--only first|update]

--trees keeps the generated trees in DIR for the next run (writing a tree
of a million titles takes a minute or so). --smoke is one brief run on
trees of a hundredth of the size that checks the benchmark works (its
figures mean nothing). --only runs that comparison alone (on the tree
of 100,000 documents). Exit status 1 when a target is missed (0 under
--smoke).
"""
import argparse
import collections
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
MiB = 1024


def timed(argv, env):
    """(wall seconds, peak RSS KiB, stdout bytes) of one run."""
    t0 = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=env)
    wall = time.perf_counter() - t0
    rss = int(re.findall(rb"^(\d+)$", r.stderr, re.M)[-1])
    return wall, rss, r.stdout


def remove_index(path):
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


def compare(label, runs, commands, before=None):
    """Interleaved runs of commands {name: (argv, env)}; before(name) runs
    ahead of each (not timed). Returns {name: (median wall, max rss)}."""
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, (argv, env) in commands.items():
            if before:
                before(name)
            results[name].append(timed(argv, env))
    out = {}
    for name, rs in results.items():
        wall = statistics.median(w for w, _, _ in rs)
        rss = max(m for _, m, _ in rs)
        out[name] = (wall, rss)
        print(f"{label:14} {name:30} wall {wall * 1000:9.1f} ms   peak RSS {rss:7d} KiB")
    return out


def make_tree(trees, name, docs, archives, members, tool):
    """The tree (and its list of titles) in trees/name, written once."""
    root = os.path.join(trees, name)
    listing = root + ".list"
    done = root + ".done"
    if not os.path.exists(done):
        shutil.rmtree(root, True)
        t0 = time.perf_counter()
        subprocess.run([tool, root, str(docs), str(archives), str(members), listing], check=True)
        open(done, "w").close()
        print(f"{name}: {docs} documents and {archives} archives of {members} written in "
              f"{time.perf_counter() - t0:.1f} s")
    return root, listing


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--titles", type=int, default=1000000)
    ap.add_argument("--trees")
    ap.add_argument("--latency-us", type=int, default=200)
    ap.add_argument("--smoke", action="store_true")
    ap.add_argument("--only", choices=("first", "update"))
    args = ap.parse_args()
    scale = 100 if args.smoke else 1
    if args.smoke:
        args.runs = 1
        args.titles //= scale
        args.trees = None
    build = os.path.abspath(args.build)
    zamorax = os.path.join(build, "zamorax")
    tool = os.path.join(build, "bench", "index_tree")
    stat_floor = os.path.join(build, "bench", "stat_floor")
    search_floor = os.path.join(build, "bench", "search_floor")
    shim = os.path.join(build, "bench", "libslow_io.so")
    scratch = tempfile.mkdtemp(prefix="zamindexbench")
    trees = os.path.abspath(args.trees) if args.trees else scratch
    os.makedirs(trees, exist_ok=True)
    db = os.path.join(scratch, "index.db")
    env = dict(os.environ, LC_ALL="C.UTF-8", ZAMORAX_INDEX=db)
    ok = True

    def target(what, value, limit):
        nonlocal ok
        met = value <= limit
        ok = ok and met
        print(f"{what}: {value:.2f} (target <= {limit}){'' if met else '  MISSED'}")

    try:
        print(f"load: {' '.join('%.2f' % x for x in os.getloadavg())} on {os.cpu_count()} CPUs")
        tree, _ = make_tree(trees, "t100k", 100000 // scale, 1000 // scale, 10, tool)
        fresh = lambda name: remove_index(db) if name == "zamorax --index (new index)" else None
        if args.only == "update":
            remove_index(db)
            timed([zamorax, "--index", tree], env)
        if args.only in (None, "first"):
            r = compare("first index", args.runs, {
                "zamorax --index (new index)": ([zamorax, "--index", tree], env),
                "zamorax --list -r": ([zamorax, "--list", "-r", tree], env)}, before=fresh)
            target("first index against --list -r", r["zamorax --index (new index)"][0] / r["zamorax --list -r"][0],
                   1.3)
        if args.only in (None, "update"):
            r = compare("update", args.runs, {
                "zamorax --index (unchanged)": ([zamorax, "--index", tree], env),
                "stat_floor": ([stat_floor, tree], env)})
            target("unchanged update against the stat floor", r["zamorax --index (unchanged)"][0] / r["stat_floor"][0],
                   1.2)
        if args.only:
            return finish(ok, args.smoke)

        docs = args.titles * 9 // 10
        archives = (args.titles - docs) // 100
        big, listing = make_tree(trees, "t%d" % args.titles, docs, archives, 100, tool)
        # Twice: the first run may read a tree the page cache no longer holds.
        most = 0
        for run in ("cold", "warm"):
            remove_index(db)
            wall, rss, out = timed([zamorax, "--index", big], env)
            most = max(most, rss)
            print(f"{args.titles} titles   first index ({run}) {wall:.1f} s, peak RSS {rss} KiB: {out.decode().strip()}")
        target("first index of the large tree, peak RSS in MiB", most / MiB, 64)
        # The bytes of what the index holds: each title's path, member and title.
        held = 0
        counts = collections.Counter()
        with open(listing, "rb") as f:
            for n, line in enumerate(f):
                path, member, title = line.rstrip(b"\n").split(b"\t")
                held += len(path) + len(member) + len(title)
                if n % 10 == 0:
                    counts.update(set(title.decode("cp932", "replace")))
        size = os.path.getsize(db) + (os.path.getsize(db + "-wal") if os.path.exists(db + "-wal") else 0)
        print(f"{args.titles} titles   index file {size} bytes for {held} bytes of paths, members and titles")
        target("index file against its paths, members and titles", size / held, 3)
        common = next(c for c, _ in counts.most_common() if ord(c) > 0x3000)
        queries = [("one character", "鰤"), ("two characters", "鮃鰈"), ("five characters", "定例会議録"),
                   ("the commonest character", common)]
        for label, q in queries:
            r = compare(label, args.runs, {
                f"zamorax --search {q}": ([zamorax, "--search", q], env),
                "search_floor": ([search_floor, listing, q.encode("cp932")], env)})
            found = len(timed([zamorax, "--search", q], env)[2].splitlines())
            wall, rss = r[f"zamorax --search {q}"]
            print(f"{label:14} {found} titles found; against the floor {wall / r['search_floor'][0]:.2f}x")
            if label != "the commonest character":
                target(f"search of {label}, median ms", wall * 1000, 20)
            target(f"search of {label}, peak RSS in MiB", rss / MiB, 64)

        # The full screen: from RETURN to the results drawn, as the time of a
        # scripted run with the search less that of one whose query is
        # given up (the same keys but RETURN: ESC, then F, a redraw).
        keys = {}
        for name, steps in (("search", ["/", "text:鰤", "RETURN", "ESC", "q"]),
                            ("given up", ["/", "text:鰤", "ESC", "F", "q"])):
            keys[name] = os.path.join(scratch, name.replace(" ", "_") + ".keys")
            with open(keys[name], "w", encoding="utf-8") as f:
                f.write("\n".join(steps) + "\n")
        leaf = os.path.join(big, "Y1990", "F0000")
        screen_env = dict(env, ZAMORAX_DRIVES="A=" + big, ZAMORAX_FEP="none", ZAMORAX_CLOCK="1998-03-05 09:07:00")
        runs = {}
        for _ in range(args.runs * 2):
            for name, script in keys.items():
                t0 = time.perf_counter()
                subprocess.run([zamorax], cwd=leaf, env=dict(screen_env, ZAMORAX_SCRIPT=script),
                               stdin=subprocess.DEVNULL, capture_output=True, check=True)
                runs.setdefault(name, []).append(time.perf_counter() - t0)
        drawn = statistics.median(runs["search"]) - statistics.median(runs["given up"])
        print(f"full screen    RETURN to the results of 鰤 drawn: {drawn * 1000:.1f} ms "
              f"(runs {statistics.median(runs['search']) * 1000:.1f} and "
              f"{statistics.median(runs['given up']) * 1000:.1f} ms)")
        target("full-screen search of one character, median ms", drawn * 1000, 20)

        small, _ = make_tree(trees, "t10k", 10000 // scale, 0, 0, tool)
        slow = slow_env(env, shim, small, args.latency_us)
        jobs_over_shim(lambda label, runs, commands: compare(label, runs, commands, before=lambda _: remove_index(db)),
                       f"{args.latency_us}us io", args.runs,
                       lambda j: [zamorax, "--index"] + ([] if j is None else ["-j", str(j)]) + [small], slow,
                       "the first index over a slow file system", args.latency_us)
        return finish(ok, args.smoke)
    finally:
        shutil.rmtree(scratch, True)


if __name__ == "__main__":
    sys.exit(main())
