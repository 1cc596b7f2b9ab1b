# SPDX-License-Identifier: GPL-3.0-or-later
"""Every benchmark under bench/ runs to its end: a brief run of each with tiny
sizes, whose figures mean nothing. A benchmark whose figures miss a target
prints MISSED and its name and still passes here; one that crashes, cannot
start, or stops a benchmark with an error fails."""
import os
import subprocess
import sys
import unittest

import needs

SOURCE = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("ZAMORAX_BUILD", os.path.join(SOURCE, "build"))
BENCH = os.path.join(SOURCE, "bench")
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC", os.path.join(BUILD, "libexec", "zamorax"))
BINARY = os.environ.get("ZAMORAX_BIN", os.path.join(BUILD, "zamorax"))
BRIEF = ["--benchmark_min_time=0.001"]

# The brief run of each benchmark: its arguments, its environment, the tools
# it needs on PATH.
SMOKE = {
    "archive_bench": (BRIEF, {}, ["lhasa"]),
    "dos_names_bench": (BRIEF, {}, []),
    "fep_bench": (BRIEF, {}, []),
    "fep_accuracy_bench": ([os.path.join(BENCH, "data", "titles.tsv")], {}, []),
    "loader_bench": (BRIEF, {"ZAMBENCH_OTHERS": "1000"}, []),
    "page_bench": (BRIEF, {}, []),
    "presenter_bench": (BRIEF, {}, []),
    "first_screen_bench.py": (["--smoke", "--zamorax", BINARY], {}, []),
    "index_bench.py": (["--smoke", "--build", BUILD], {}, ["time"]),
    "lha_bench.py": (["--smoke", "--lha", os.path.join(LIBEXEC, "lha")], {}, ["jlha", "lhasa"]),
    "lha_memory_bench.py": (["--smoke", "--lha", os.path.join(LIBEXEC, "lha")], {}, ["time"]),
    "list_bench.py": (["--smoke", "--build", BUILD], {}, ["time"]),
    "pack_melt_bench.py": (["--smoke", "--build", BUILD], {}, []),
    "startup_bench.py": (["--smoke", "--zamorax", BINARY], {}, []),
    "startup_load_bench.py": (["--smoke", "--build", BUILD], {}, []),
}


def benchmarks():
    """The benchmarks of bench/: NAME_bench.cpp as its program, NAME_bench.py."""
    found = set()
    for name in os.listdir(BENCH):
        if name.endswith("_bench.cpp"):
            found.add(name[:-4])
        elif name.endswith("_bench.py"):
            found.add(name)
    return found


class BenchmarksRun(unittest.TestCase):
    def test_every_benchmark_has_a_brief_run(self):
        self.assertEqual(benchmarks(), set(SMOKE))

    def brief_run(self, name):
        if os.environ.get("ZAMORAX_BENCH", "ON").upper() in ("OFF", "0", "FALSE", "NO"):
            self.skipTest("the build has no benchmarks (-DZAMORAX_BENCH=OFF)")
        args, env, tools = SMOKE[name]
        for tool in tools:
            needs.tool(tool)
        if name.endswith(".py"):
            argv = [sys.executable, os.path.join(BENCH, name)]
        else:
            argv = [needs.executable(os.path.join(BUILD, "bench", name), "the benchmark " + name)]
        r = subprocess.run(argv + args, env=dict(os.environ, **env), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=500)
        report = f"{name} exited {r.returncode}\n{r.stdout[-3000:]}\n{r.stderr[-3000:]}"
        self.assertEqual(r.returncode, 0, report)
        self.assertNotIn("ERROR OCCURRED", r.stdout, report)
        self.assertNotIn("Traceback", r.stderr, report)


for _name in SMOKE:
    setattr(BenchmarksRun, "test_" + _name.replace(".", "_"),
            lambda self, name=_name: self.brief_run(name))
