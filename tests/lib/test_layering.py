# SPDX-License-Identifier: GPL-3.0-or-later
"""The layering check (scripts/layering.py): the tree as it stands has no
fault, and a small project with one fault of each kind shows each."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE = os.environ.get("ZAMORAX_SOURCE") or os.path.join(os.path.dirname(__file__), "..", "..")
CHECK = os.path.join(SOURCE, "scripts", "layering.py")

# A project of three libraries, low <- mid <- high, and a tool.
PROJECT = {
    "CMakeLists.txt": """
        cmake_minimum_required(VERSION 3.25)
        project(fixture CXX)
        add_library(low STATIC src/low/low.cpp)
        target_include_directories(low PUBLIC src)
        add_library(mid STATIC src/mid/mid.cpp)
        target_link_libraries(mid PUBLIC low)
        add_library(high STATIC src/high/high.cpp)
        target_link_libraries(high PUBLIC mid)
        add_executable(lha tools/lha/main.cpp)
        target_link_libraries(lha PRIVATE low)
        add_library(input STATIC src/platform/input/input.cpp)
        target_include_directories(input PUBLIC src)
        add_library(engine MODULE src/platform/input/modules/engine.cpp)
        target_include_directories(engine PRIVATE src)
        target_link_libraries(engine PRIVATE anthy)
        add_executable(program src/main.cpp)
        target_link_libraries(program PRIVATE high input)
        """,
    "src/low/low.h": "#pragma once\n",
    "src/low/low_internal.h": "#pragma once\n",
    "src/low/low.cpp": '#include "low/low.h"\n#include "low/low_internal.h"\n',
    "src/mid/mid.h": '#pragma once\n#include "low/low.h"\n',
    "src/mid/mid.cpp": '#include "mid/mid.h"\n',
    "src/high/high.cpp": '#include "mid/mid.h"\n#include "low/low.h"\n',
    "tools/lha/main.cpp": '#include "low/low.h"\nint main() {}\n',
    # The input room, and a module of it that links an engine and includes
    # only the boundary (a header of no code of its own).
    "src/platform/input/input.h": "#pragma once\n",
    "src/platform/input/input.cpp": '#include "platform/input/input.h"\n',
    "src/platform/input/boundary.h": "#pragma once\n",
    "src/platform/input/modules/engine.cpp": '#include "platform/input/boundary.h"\n',
    "src/main.cpp": '#include "high/high.h"\nint main() {}\n',
    "src/high/high.h": "#pragma once\n",
}


def run_check(source):
    return subprocess.run([sys.executable, CHECK, source], capture_output=True, text=True)


class Layering(unittest.TestCase):
    def test_the_tree_has_no_fault(self):
        r = run_check(SOURCE)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("layering: no faults", r.stdout)

    def fixture(self, changes):
        root = tempfile.mkdtemp(prefix="zam-layering-fixture-")
        self.addCleanup(subprocess.run, ["rm", "-rf", root])
        for path, text in {**PROJECT, **changes}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(textwrap.dedent(text))
        return root

    def test_each_kind_of_fault_is_named(self):
        cmake = PROJECT["CMakeLists.txt"]
        cases = [
            ("a sound project", {}, None),
            ("an upward include", {"src/low/low.cpp": '#include "mid/mid.h"\n'},
             'src/low/low.cpp: #include "mid/mid.h": low does not link mid'),
            ("a header's upward include", {"src/mid/mid.h": '#include "high/high.h"\n',
                                           "src/high/high.h": "#pragma once\n"},
             'src/mid/mid.h: #include "high/high.h": mid does not link high'),
            ("another folder's internal header", {"src/mid/mid.cpp": '#include "low/low_internal.h"\n'},
             "another folder's internal header"),
            ("a link cycle", {"CMakeLists.txt": cmake + "target_link_libraries(low PUBLIC high)\n"},
             "link cycle: high -> mid -> low -> high"),
            ("src including tools", {"src/low/low.cpp": '#include "../../tools/lha/tool.h"\n',
                                     "tools/lha/tool.h": "#pragma once\n"},
             "src/ includes tools/"),
            ("a tool linking curses", {"CMakeLists.txt": cmake + "target_link_libraries(lha PRIVATE ncursesw)\n"},
             "lha links -lncursesw"),
            ("the program linking an engine", {"CMakeLists.txt": cmake + "target_link_libraries(input PUBLIC kkc)\n"},
             "program links -lkkc: a conversion engine is linked only by a module of the input room"),
            ("a library linking SQLite", {"CMakeLists.txt": cmake + "target_link_libraries(mid PUBLIC sqlite3)\n"},
             "program links -lsqlite3: SQLite is loaded at first use, never linked"),
            ("a module including what has code of its own",
             {"src/platform/input/modules/engine.cpp": '#include "platform/input/input.h"\n'},
             'src/platform/input/modules/engine.cpp: #include "platform/input/input.h": '
             "a module includes what its room does not lend it"),
        ]
        for name, changes, fault in cases:
            with self.subTest(name):
                r = run_check(self.fixture(changes))
                if fault is None:
                    self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                else:
                    self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                    self.assertIn(fault, r.stdout)


if __name__ == "__main__":
    unittest.main()
