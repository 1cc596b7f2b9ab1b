#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up: the full screen on a terminal (a pty at 80 x 25 that answers
the width probe), from the start to the first full screen of a folder of
one document and the end after "q", in three cases run side by side
(rounds interleaved, medians):

  mapped         the folder mapped as drive A: (ZAMORAX_DRIVES=A=FOLDER)
  default        A: = / (no ZAMORAX_DRIVES), PATH as given
  default, big   the same with a folder of 100,000 files first on PATH

Then the folders one start of each case reads (ZAMORAX_LISTINGS_LOG) and,
with strace on PATH, its system calls (strace -c -f).

    python3 bench/startup_bench.py [--zamorax BIN] [--runs N] [--files N] [--dir DIR] [--smoke]

Each case runs with a cache folder of its own in the tree
(XDG_CACHE_HOME), filled by one start before the rounds: the steady state
of a user who starts the program again and again.

The tree is made in DIR (default /var/tmp): a folder whose names changed
within the last 0.1 s is read again each time it is asked about, and /tmp
changes all the time on a machine that runs tests.

--smoke is one round with a big folder of 100 files: a check that the
benchmark works.

Target: each default case <= 1.2x the mapped case. A missed target prints
MISSED and its name; the exit status is then 1 (0 under --smoke).
"""
import argparse
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import ptyrun

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "平成十年度　事業報告書"
LIMIT_S = 10


def make_tree(root, files):
    docs = os.path.join(root, "home", "alice", "docs")
    os.makedirs(docs)
    data = bytearray(512)
    title = TITLE.encode("cp932")
    data[64:64 + len(title)] = title
    with open(os.path.join(docs, "REPORT.JSW"), "wb") as f:
        f.write(bytes(data))
    big = os.path.join(root, "big")
    os.makedirs(big)
    for i in range(files):
        open(os.path.join(big, "f%06d.txt" % i), "w").close()
    return docs, big


def start_once(zamorax, cwd, env):
    """(seconds from the start to the end after "q", which is typed once the
    document's title is on the screen; CPU seconds of the program, user and
    system)."""
    title = TITLE.encode("utf-8")
    t0 = time.perf_counter()
    pid, fd = ptyrun.start(zamorax, cwd, env)
    seen = b""
    typed = False
    try:
        while True:
            ready, _, _ = select.select([fd], [], [], LIMIT_S)
            if not ready:
                os.kill(pid, signal.SIGKILL)
                raise RuntimeError("no screen within %d s" % LIMIT_S)
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            seen = seen[-64:] + data if typed else seen + data
            if ptyrun.PROBE in data:
                os.write(fd, ptyrun.NARROW_REPLY)
            if not typed and title in seen:
                os.write(fd, b"q")
                typed = True
    finally:
        _, status, usage = os.wait4(pid, 0)
        os.close(fd)
    elapsed = time.perf_counter() - t0
    if not typed or status != 0:
        raise RuntimeError("the start did not show the folder and end cleanly (status %d)" % status)
    return elapsed, usage.ru_utime + usage.ru_stime


def scripted(zamorax, cwd, env, tmp, prefix=()):
    """One start with "q" from a key file (the scripted console)."""
    keys = os.path.join(tmp, "keys")
    with open(keys, "w") as f:
        f.write("q\n")
    run_env = dict(env, ZAMORAX_SCRIPT=keys, ZAMORAX_SCREENS=os.devnull)
    subprocess.run([*prefix, zamorax], cwd=cwd, env=run_env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)


def folders_read(zamorax, cwd, env):
    """(folders read, folders read more than once) in one start."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "read")
        scripted(zamorax, cwd, dict(env, ZAMORAX_LISTINGS_LOG=log), tmp)
        with open(log) if os.path.exists(log) else open(os.devnull) as f:
            read = [line.rstrip("\n") for line in f]
        return len(read), len(read) - len(set(read))


def syscalls(zamorax, cwd, env):
    """{call: count} of one start under strace -c -f."""
    with tempfile.TemporaryDirectory() as tmp:
        report = os.path.join(tmp, "report")
        scripted(zamorax, cwd, env, tmp, ["strace", "-c", "-f", "-o", report])
        counts = {}
        with open(report) as f:
            for line in f:
                m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$", line)
                if m:
                    counts[m.group(2)] = int(m.group(1))
        return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zamorax", default=os.path.join(HERE, "..", "build", "zamorax"))
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--files", type=int, default=100000)
    ap.add_argument("--dir", default="/var/tmp")
    ap.add_argument("--smoke", action="store_true")
    args = ap.parse_args()
    if args.smoke:
        args.runs, args.files = 1, 100
    zamorax = os.path.abspath(args.zamorax)
    root = tempfile.mkdtemp(prefix="zamstartbench", dir=args.dir)
    ok = True
    try:
        docs, big = make_tree(root, args.files)
        time.sleep(0.2)  # folders older than the file system's timestamp granularity
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZAMORAX_")}
        env.update(TERM="xterm-256color", LC_ALL="C.UTF-8")
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        path = env.get("PATH", "/usr/bin:/bin")
        cases = {
            "mapped": dict(env, ZAMORAX_DRIVES="A=" + docs),
            "default": dict(env),
            "default, big": dict(env, PATH=big + ":" + path),
        }
        for name, case in cases.items():
            case["XDG_CACHE_HOME"] = os.path.join(root, "cache", name.replace(", ", "-"))
            start_once(zamorax, docs, case)
        times = {name: [] for name in cases}
        cpu = {name: [] for name in cases}
        names = list(cases)
        for i in range(args.runs):
            for name in names[i % len(names):] + names[:i % len(names)]:
                wall, used = start_once(zamorax, docs, cases[name])
                times[name].append(wall)
                cpu[name].append(used)
        mapped = statistics.median(times["mapped"])
        mapped_cpu = statistics.median(cpu["mapped"])
        print(f"start-up to the first full screen and quit, {args.runs} rounds, medians "
              f"(PATH: {len(path.split(':'))} folders, big: {args.files:,} files); "
              f"wall time, then the program's CPU time")
        for name in names:
            m = statistics.median(times[name])
            c = statistics.median(cpu[name])
            ratio = m / mapped
            target = "" if name == "mapped" else " (target <= 1.2x)"
            missed = name != "mapped" and ratio > 1.2
            print(f"  {name:14} {m * 1000:7.2f} ms  {ratio:.2f}x{target}   "
                  f"CPU {c * 1000:6.2f} ms  {c / mapped_cpu:.2f}x" + (f"  MISSED start-up {name}" if missed else ""))
            if missed:
                ok = False
        print("one start:")
        for name in names:
            read, twice = folders_read(zamorax, docs, cases[name])
            line = f"  {name:14} {read:3} folders read ({twice} read again)"
            if shutil.which("strace"):
                c = syscalls(zamorax, docs, cases[name])
                stats = sum(v for k, v in c.items() if "stat" in k)
                line += (f", {sum(c.values()):5} system calls: getdents64 {c.get('getdents64', 0):3}, "
                         f"stats {stats:5}, openat {c.get('openat', 0):3}")
            print(line)
    finally:
        shutil.rmtree(root, True)
    print(f"load {os.getloadavg()[0]:.2f}; targets: " + ("met" if ok else "MISSED"))
    return 0 if ok or args.smoke else 1


if __name__ == "__main__":
    sys.exit(main())
