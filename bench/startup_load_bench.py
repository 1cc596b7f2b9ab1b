#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A whole start on a folder of 1,024 documents: the program started there
with the scripted console (key file "q"), which loads the folder, draws the
first page of titles and quits, against its floor (load_floor.c: list the
folder; open, read bytes 64 to 127 of and close each document). Rounds
interleaved (the order turns each round), medians of wall time and of CPU
time (user + system of the child, from wait4):

    python3 bench/startup_load_bench.py [--build DIR] [--runs N] [--dir DIR] [--smoke]

Both also run on a folder of one document, which parts the difference into
the start itself (exec, libraries, settings, drawing, exit) and the cost of
each further document.

Before the rounds and after them one run of each must show the first
page's titles in its screen file (the floor: have read every title), or the
benchmark stops; the timed runs write no screen file (the program draws
into its planes all the same) and must end with status 0. The folder is made in
DIR (default /var/tmp, which changes less than /tmp on a machine that runs
tests), with the settings, state and cache folders of the runs beside it.

--smoke is a few rounds: a check that the benchmark works.

Targets: wall and CPU each <= 1.3x the floor's. A missed target prints
MISSED and its name; the exit status is then 1 (0 under --smoke).
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENTS = 1024
KINDS = ("JSW", "JAW", "JBW", "CTL", "JSH", "JAH", "JAC")
TARGET = 1.3


def title(i):
    return "平成十年度　事業報告書 第%d号" % i


def make_folder(docs, count):
    os.makedirs(docs)
    for i in range(count):
        data = bytearray(2048)
        t = title(i).encode("cp932")
        data[64:64 + len(t)] = t
        with open(os.path.join(docs, "D%04d.%s" % (i, KINDS[i % len(KINDS)])), "wb") as f:
            f.write(bytes(data))


def run_once(argv, cwd, env):
    """(wall seconds, CPU seconds, standard output) of one run in cwd. Its
    output goes to a pipe (a file rewritten each run would cost the file
    system's flush on close). posix_spawn has no folder to start in before
    Python 3.13, so the parent's own is changed around it."""
    here = os.getcwd()
    read_end, write_end = os.pipe()
    os.chdir(cwd)
    try:
        t0 = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
            (os.POSIX_SPAWN_DUP2, write_end, 1), (os.POSIX_SPAWN_CLOSE, read_end)])
    finally:
        os.chdir(here)
        os.close(write_end)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    with os.fdopen(read_end, "rb") as f:
        out = f.read()
    if status != 0:
        raise RuntimeError(f"{argv[0]} ended with status {status:#x}")
    return wall, usage.ru_utime + usage.ru_stime, out


def check_screen(screens, count):
    """The screen file shows the first page of count documents: its first
    and last titles (the sixteenth of a full page)."""
    with open(screens, encoding="utf-8", errors="replace") as f:
        text = f.read().replace("\u2060", "")  # the dump's word joiners after wide cells
    for i in (0, min(count, 16) - 1):
        if title(i) not in text:
            raise RuntimeError(f"the first page was not drawn: no {title(i)!r} in {screens}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--runs", type=int, default=300)
    ap.add_argument("--dir", default="/var/tmp")
    ap.add_argument("--smoke", action="store_true")
    args = ap.parse_args()
    if args.smoke:
        args.runs = 3
    build = os.path.abspath(args.build)
    zamorax = os.path.join(build, "zamorax")
    floor = os.path.join(build, "bench", "load_floor")
    root = tempfile.mkdtemp(prefix="zamstartload", dir=args.dir)
    ok = True
    try:
        docs, one = os.path.join(root, "docs"), os.path.join(root, "one")
        make_folder(docs, DOCUMENTS)
        make_folder(one, 1)
        keys = os.path.join(root, "keys")
        with open(keys, "w") as f:
            f.write("q\n")
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZAMORAX_")}
        env.update(LC_ALL="C.UTF-8", ZAMORAX_SCRIPT=keys,
                   XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_STATE_HOME=os.path.join(root, "state"),
                   XDG_CACHE_HOME=os.path.join(root, "cache"), ZAMORAX_ETC=os.path.join(root, "etc"))
        # name: (argv, folder, documents)
        cases = {
            "floor": ([floor, docs], docs, DOCUMENTS),
            "zamorax": ([zamorax], docs, DOCUMENTS),
            "floor, 1 document": ([floor, one], one, 1),
            "zamorax, 1 document": ([zamorax], one, 1),
        }
        names = list(cases)

        def env_of(folder):
            """The folder as drive A:, so that it has no ".." row."""
            return dict(env, ZAMORAX_DRIVES="A=" + folder)

        def check(when):
            """Each case does the whole job: the floor reads every title, the
            program draws the first page (its screen file, written only by
            these runs: the timed ones draw into the planes alone)."""
            for name, (argv, cwd, count) in cases.items():
                if name.startswith("floor"):
                    read = run_once(argv, cwd, env_of(cwd))[2].decode().strip()
                    if read != str(count):
                        raise RuntimeError(f"{when}: the floor read {read} titles, not {count}")
                    continue
                screens = os.path.join(root, "screens")
                run_once(argv, cwd, dict(env_of(cwd), ZAMORAX_SCREENS=screens))
                check_screen(screens, count)
                os.unlink(screens)

        check("before the rounds")
        wall = {n: [] for n in names}
        cpu = {n: [] for n in names}
        load = os.getloadavg()
        for i in range(args.runs):
            for name in names[i % len(names):] + names[:i % len(names)]:
                argv, cwd, _ = cases[name]
                w, c, _ = run_once(argv, cwd, env_of(cwd))
                wall[name].append(w)
                cpu[name].append(c)
        check("after the rounds")
        print(f"start on {DOCUMENTS:,} documents, first page, quit: {args.runs} rounds, medians "
              f"(load {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} before, "
              f"{os.getloadavg()[0]:.2f} after, {os.cpu_count()} CPUs)")
        wall = {n: statistics.median(v) for n, v in wall.items()}
        cpu = {n: statistics.median(v) for n, v in cpu.items()}
        for name in names:
            line = f"  {name:19} wall {wall[name] * 1000:6.2f} ms  CPU {cpu[name] * 1000:6.2f} ms"
            if name == "zamorax":
                ratios = (("wall", wall[name] / wall["floor"]), ("CPU", cpu[name] / cpu["floor"]))
                missed = [what for what, ratio in ratios if ratio > TARGET]
                line += (f"   {ratios[0][1]:.2f}x wall, {ratios[1][1]:.2f}x CPU (target <= {TARGET}x)"
                         + "".join(f"  MISSED {name} {what}" for what in missed))
                ok = ok and not missed
            print(line)
        # Where the difference lies: the start itself (a folder of one), and
        # each further document.
        per = {n: (wall[n] - wall[n + ", 1 document"]) / (DOCUMENTS - 1) for n in ("floor", "zamorax")}
        print(f"  the start with 1 document: {wall['zamorax, 1 document'] * 1000:.2f} ms against "
              f"{wall['floor, 1 document'] * 1000:.2f}; each further document: {per['zamorax'] * 1e6:.2f} us "
              f"against {per['floor'] * 1e6:.2f} ({per['zamorax'] / per['floor']:.2f}x)")
    finally:
        shutil.rmtree(root, True)
    print("targets: " + ("met" if ok else "MISSED"))
    return 0 if ok or args.smoke else 1


if __name__ == "__main__":
    sys.exit(main())
