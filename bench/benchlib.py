# SPDX-License-Identifier: GPL-3.0-or-later
"""What the benchmarks of listing and indexing end with: the runs of one
command at several -j over the latency shim (slow_io.c), with each one's
gain over -j 1, and the line of targets."""
import os

JOBS = ("-j 1", "-j 4", "-j 8", "default", "-j 32")


def slow_env(env, shim, tree, latency_us, **more):
    """env with every open, openat and pread under tree waiting latency_us."""
    return dict(env, LD_PRELOAD=shim, SLOW_IO_DIR=tree, SLOW_IO_US=str(latency_us), **more)


def jobs_over_shim(compare, label, runs, argv_of, env, what, latency_us, others=None):
    """Interleaved runs (compare(label, runs, {name: (argv, env)})) of
    argv_of(jobs) at each of JOBS (jobs None: the default) and of others (a
    name: (argv, env) each, run first); prints each -j's gain over -j 1 and
    returns compare's result."""
    commands = dict(others or {})
    for name in JOBS:
        commands[name] = (argv_of(None if name == "default" else int(name[3:])), env)
    r = compare(label, max(1, runs // 2), commands)
    print(f"{what} at {latency_us} us a call: " +
          ", ".join(f"{name} {r['-j 1'][0] / r[name][0]:.1f}x" for name in JOBS[1:]) + " as fast as -j 1")
    return r


def finish(ok, smoke):
    """Prints the line of targets; the exit status (0 under --smoke)."""
    print(f"load after: {' '.join('%.2f' % x for x in os.getloadavg())}")
    print("targets: " + ("met" if ok else "MISSED"))
    return 0 if ok or smoke else 1
