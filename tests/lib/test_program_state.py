# SPDX-License-Identifier: GPL-3.0-or-later
"""The program-state check (scripts/program_state.py): every global that can
change is named, whatever its kind; constant data is not, tables of
addresses (read-only once the loader has filled them in) among it."""
import os
import subprocess
import sys
import tempfile
import unittest

import needs

SOURCE = os.environ.get("ZAMORAX_SOURCE") or os.path.join(os.path.dirname(__file__), "..", "..")
CHECK = os.path.join(SOURCE, "scripts", "program_state.py")

# One object of each kind; the extern ones are kept though nothing uses them.
FIXTURE = r"""
#include <cstdlib>
int counter;
int started = 1;
static int hidden;
thread_local int perThread;
extern const int Parsed;
const int Parsed = std::atoi("3");
extern const char* const Names[];
const char* const Names[] = {"a", "b"};
extern const int Sizes[];
constexpr int Sizes[] = {1, 2};
void setHidden(int x) { hidden = x; }
int next() { static int calls; return ++calls + hidden + perThread; }
struct Shape { virtual ~Shape(); };
Shape::~Shape() {}
void mayThrow() { throw 1; }
int caught() { try { mayThrow(); } catch (int) { return 1; } return 0; }
"""


class ProgramState(unittest.TestCase):
    def library(self, text):
        """A static library of one object compiled from text, as the build compiles."""
        cxx = needs.tool("c++")
        root = tempfile.mkdtemp(prefix="zam-state-fixture-")
        self.addCleanup(subprocess.run, ["rm", "-rf", root])
        src, obj, lib = (os.path.join(root, n) for n in ("fixture.cpp", "fixture.o", "libfixture.a"))
        with open(src, "w") as f:
            f.write(text)
        subprocess.run([cxx, "-std=c++20", "-fPIE", "-O1", "-c", src, "-o", obj], check=True)
        subprocess.run([needs.tool("ar"), "rcs", lib, obj], check=True)
        return lib

    def test_each_changeable_global_is_named_and_constant_data_is_not(self):
        lib = self.library(FIXTURE)
        r = subprocess.run([sys.executable, CHECK, lib], capture_output=True, text=True)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        named = {line.split(": ", 1)[1].rsplit(" (", 1)[0] for line in r.stdout.splitlines() if ": " in line}
        for symbol, kept in [("counter", True), ("started", True), ("hidden", True), ("perThread", True),
                             ("Parsed", True), ("next()::calls", True), ("Names", False), ("Sizes", False),
                             ("vtable for Shape", False), ("typeinfo for Shape", False),
                             ("DW.ref.__gxx_personality_v0", False)]:
            with self.subTest(symbol):
                self.assertEqual(symbol in named, kept, r.stdout)

    def test_a_library_without_state_passes(self):
        lib = self.library('extern const char* const Names[];\nconst char* const Names[] = {"a"};\n'
                           "int twice(int x) { return 2 * x; }\n")
        r = subprocess.run([sys.executable, CHECK, lib], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("program state: none in 1 libraries", r.stdout)


if __name__ == "__main__":
    unittest.main()
