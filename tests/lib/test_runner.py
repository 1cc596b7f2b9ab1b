# SPDX-License-Identifier: GPL-3.0-or-later
"""The test run's own parts: the listing that gives one ctest entry per
Python test case, the case runner's counts and exit codes, the rule that a
missing tool fails under CI, and the tally that scripts/test.sh prints, fed
by a real ctest run of a small project."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

import needs

LIB = os.path.dirname(os.path.abspath(__file__))
PYUNIT = os.path.join(LIB, "pyunit.py")
TALLY = os.path.join(LIB, "tally.py")

SAMPLE = '''
import unittest
import needs

class Mixed(unittest.TestCase):
    def test_passes(self):
        pass

    def test_passes_too(self):
        for i in range(3):
            with self.subTest(i=i):
                self.assertLess(i, 3)

    def test_fails_in_two_subtests(self):
        for i in range(3):
            with self.subTest(i=i):
                self.assertEqual(i, 0)

class NeedsATool(unittest.TestCase):
    def test_with_a_missing_tool(self):
        needs.tool("zamorax-no-such-tool")

@needs.for_class(lambda: needs.tool("zamorax-no-such-tool"))
class SharedSetUp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        raise AssertionError("runs only when the tool is there")

    def test_one(self):
        pass

    def test_two(self):
        pass
'''


def write(path, text):
    with open(path, "w") as f:
        f.write(textwrap.dedent(text))
    return path


class RunnerCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamrunner")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.env = dict(os.environ, PYTHONPATH=LIB)
        self.env.pop("CI", None)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def run_py(self, *args, env=None):
        return subprocess.run([sys.executable] + list(args), cwd=self.dir, env=dict(self.env, **(env or {})),
                              capture_output=True, text=True, timeout=120)


class Listing(RunnerCase):
    def test_every_case_gets_an_entry_a_shared_set_up_one_and_a_file_that_does_not_import_one(self):
        os.mkdir(self.path("sub"))
        write(self.path("sub", "test_good.py"), SAMPLE)
        write(self.path("sub", "test_broken.py"), "import unittest\nraise ImportError('half-written')\n")
        r = self.run_py(PYUNIT, "list", self.dir, self.path("sub", "test_good.py"), self.path("sub", "test_broken.py"))
        self.assertEqual(r.returncode, 0, r.stderr)
        folder = self.path("sub")
        self.assertEqual(r.stdout.splitlines(), [
            f"sub.test_good.Mixed.test_fails_in_two_subtests|{folder}|test_good|Mixed.test_fails_in_two_subtests",
            f"sub.test_good.Mixed.test_passes|{folder}|test_good|Mixed.test_passes",
            f"sub.test_good.Mixed.test_passes_too|{folder}|test_good|Mixed.test_passes_too",
            f"sub.test_good.NeedsATool.test_with_a_missing_tool|{folder}|test_good|NeedsATool.test_with_a_missing_tool",
            f"sub.test_good.SharedSetUp|{folder}|test_good|SharedSetUp",
            f"sub.test_broken|{folder}|test_broken|",
        ])
        self.assertIn("half-written", r.stderr)


class CaseRunner(RunnerCase):
    def test_counts_and_exit_codes(self):
        write(self.path("test_sample.py"), SAMPLE)
        cases = [
            # case, CI, exit code, last line
            ("Mixed.test_passes", None, 0, "unittest: 1 passed, 0 failed, 0 skipped"),
            ("Mixed", None, 1, "unittest: 2 passed, 1 failed, 0 skipped"),
            ("NeedsATool.test_with_a_missing_tool", None, 77, "unittest: 0 passed, 0 failed, 1 skipped"),
            ("NeedsATool.test_with_a_missing_tool", "false", 77, "unittest: 0 passed, 0 failed, 1 skipped"),
            ("NeedsATool.test_with_a_missing_tool", "true", 1, "unittest: 0 passed, 1 failed, 0 skipped"),
            ("Mixed.test_no_such_case", None, 1, "unittest: 0 passed, 1 failed, 0 skipped"),
            ("SharedSetUp", None, 77, "unittest: 0 passed, 0 failed, 2 skipped"),
            ("SharedSetUp", "true", 1, "unittest: 0 passed, 2 failed, 0 skipped"),
        ]
        for case, ci, code, last in cases:
            with self.subTest(case=case, ci=ci):
                r = self.run_py(PYUNIT, "run", self.dir, "test_sample", case, env={"CI": ci} if ci else None)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertEqual(r.stdout.splitlines()[-1], last, r.stdout)


# Fails its first try and passes its second: the mark file ($1) tells them
# apart. It prints $2 when it fails and $3 when it passes.
FLAKY = """\
if [ -e "$1" ]; then echo "$3"; exit 0; fi
: > "$1"; echo "$2"; exit 1
"""


class Tally(RunnerCase):
    # The entry's name is longer than ctest's least width for the names.
    FLAKY_NAME = "e2e.test_timing.UnderLoad.test_fails_its_first_try_and_passes_its_second"

    def ctest_run(self):
        """Configures and runs a small ctest project with one retry, as
        scripts/test.sh does; returns its JUnit file and its output."""
        write(self.path("test_sample.py"), SAMPLE)
        write(self.path("late.sh"), "echo 'unittest: 1 passed, 0 failed, 0 skipped'\nsleep 30\n")
        flaky = write(self.path("flaky.sh"), FLAKY)
        py = f"{sys.executable} {PYUNIT} run {self.dir} test_sample"
        write(self.path("CMakeLists.txt"), f"""
            cmake_minimum_required(VERSION 3.25)
            project(sample NONE)
            enable_testing()
            add_test(NAME ok COMMAND true)
            add_test(NAME bad COMMAND false)
            add_test(NAME skipped COMMAND sh -c "exit 77")
            add_test(NAME gtest_skip COMMAND sh -c "echo '[  SKIPPED ] X.Y'")
            add_test(NAME py_mixed COMMAND {py} Mixed)
            add_test(NAME py_tool COMMAND {py} NeedsATool)
            add_test(NAME py_tool_ci COMMAND {py} NeedsATool)
            add_test(NAME late COMMAND sh {self.path("late.sh")})
            add_test(NAME {self.FLAKY_NAME} COMMAND sh {flaky} {self.path("mark1")} "" "")
            add_test(NAME py_flaky COMMAND sh {flaky} {self.path("mark2")}
                     "unittest: 1 passed, 1 failed, 0 skipped" "unittest: 2 passed, 0 failed, 0 skipped")
            set_tests_properties(skipped py_mixed py_tool py_tool_ci PROPERTIES SKIP_RETURN_CODE 77)
            set_tests_properties(gtest_skip PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
            set_tests_properties(py_mixed py_tool PROPERTIES ENVIRONMENT "PYTHONPATH={LIB}")
            set_tests_properties(py_tool_ci PROPERTIES ENVIRONMENT "PYTHONPATH={LIB};CI=true")
            set_tests_properties(late PROPERTIES TIMEOUT 2)
            """)
        build = self.path("build")
        r = subprocess.run([needs.tool("cmake"), "-S", self.dir, "-B", build], capture_output=True, text=True, env=self.env)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        junit, log = self.path("junit.xml"), self.path("ctest.log")
        with open(log, "w") as out:
            subprocess.run([needs.tool("ctest"), "-j4", "--output-on-failure", "--repeat", "until-pass:2",
                            "--output-junit", junit, "--test-output-size-passed", "65536",
                            "--test-output-truncation", "head"], cwd=build, stdout=out, stderr=subprocess.STDOUT,
                           env=self.env)
        return junit, log

    def test_counts_each_runner_reported_and_fails_when_anything_failed(self):
        junit, log = self.ctest_run()
        fuzz = write(self.path("fuzz.log"), """\
            fuzz: a_fuzz for 20s
            fuzz: a_fuzz stat::number_of_executed_units: 100
            fuzz: b_fuzz for 20s
            fuzz: b_fuzz FAILED; see build-fuzz/b_fuzz.log and build-fuzz/crashes/
            """)
        # ok, the flaky entry, 2 passing cases of Mixed and the 2 cases of
        # py_flaky's last try; bad, Mixed's failing case, the CI case, and
        # late (timed out after printing a pass) failed both tries; the exit
        # code 77, the GoogleTest skip line and the missing tool outside CI
        # are skips. Under CI=true the entries that needed their retry fail:
        # all of the plain one, one case of the Python one.
        cases = [
            (None, [f"normal: passed after a retry: {self.FLAKY_NAME}", "normal: passed after a retry: py_flaky",
                    "normal: 6 passed, 4 failed, 3 skipped"], "all: 7 passed, 6 failed, 3 skipped"),
            ("true", [f"normal: failed: {self.FLAKY_NAME} (passed after a retry, which CI=true does not accept)",
                      "normal: failed: py_flaky (passed after a retry, which CI=true does not accept)",
                      "normal: 4 passed, 6 failed, 3 skipped"], "all: 5 passed, 8 failed, 3 skipped"),
        ]
        for ci, said, last in cases:
            with self.subTest(ci=ci):
                r = self.run_py(TALLY, "--ctest", "normal", junit, log, "--fuzz", fuzz, "a_fuzz", "b_fuzz", "c_fuzz",
                                env={"CI": ci} if ci else None)
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                lines = r.stdout.splitlines()
                for line in said + ["normal: failed: bad", "fuzz: failed: c_fuzz (never started)",
                                    "fuzz: 1 passed, 2 failed, 0 skipped"]:
                    self.assertIn(line, lines)
                # bad failed both tries: it is no retry.
                self.assertEqual(sum("after a retry" in line for line in lines), 2, r.stdout)
                self.assertEqual(lines[-1], last)

    def test_a_run_without_results_is_a_failure_and_a_clean_one_passes(self):
        empty = write(self.path("empty.xml"), '<?xml version="1.0"?><testsuite tests="0"></testsuite>')
        clean = write(self.path("clean.xml"), '<testsuite><testcase name="A.B" status="run"/></testsuite>')
        log = write(self.path("ctest.log"), "1/1 Test #1: A.B ..............................   Passed    0.01 sec\n")
        cases = [
            (["--ctest", "asan", self.path("missing.xml"), log], 1, "all: 0 passed, 1 failed, 0 skipped"),
            (["--ctest", "asan", empty, log], 1, "all: 0 passed, 1 failed, 0 skipped"),
            # Without ctest's output a retry could not be seen.
            (["--ctest", "asan", clean, self.path("missing.log")], 1, "all: 1 passed, 1 failed, 0 skipped"),
            (["--ctest", "normal", clean, log, "--ctest", "asan", clean, log], 0, "all: 2 passed, 0 failed, 0 skipped"),
        ]
        for args, code, last in cases:
            with self.subTest(args=args):
                r = self.run_py(TALLY, *args)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertEqual(r.stdout.splitlines()[-1], last)


if __name__ == "__main__":
    unittest.main()
