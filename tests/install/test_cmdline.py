# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line of the real binary: --help, --version, refusals with
exit status 2 before the terminal is touched, and zamorax DIR."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import needs
import zam
from tmuxterm import Terminal

SOURCE = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(zamorax VERSION ([0-9.]+)", f.read()).group(1)


def zam_libexec():
    return os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(zam.binary()), "libexec", "zamorax")


def run(args, **env):
    full = dict(os.environ, **env)
    return subprocess.run([zam.binary(), *args], capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          env=full, timeout=10)


class Options(unittest.TestCase):
    def test_help_and_version_go_to_stdout_with_status_0(self):
        r = run(["--help"])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("Usage: zamorax [DIR]"), r.stdout)
        for option in ("--help", "--version"):
            self.assertIn(option, r.stdout)
        r = run(["--version"])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        lines = r.stdout.splitlines()
        self.assertEqual(lines[0], f"zamorax {project_version()}")
        self.assertIn("License GPL-3.0-or-later", r.stdout)
        # The last line: the conversion engines found, best first; with Mozc
        # off PATH and libkkc's model out of reach, Anthy alone.
        mozc = ["mozc"] if shutil.which("mozc_emacs_helper") else []
        self.assertEqual(lines[-1], "Conversion engines: " + " ".join(mozc + ["kkc", "anthy"]))
        r = run(["--version"], PATH="/nonexistent", LIBKKC_DATA_PATH="/nonexistent")
        self.assertEqual(r.stdout.splitlines()[-1], "Conversion engines: anthy")
        # An engine whose module is missing from the bundled tools folder is
        # left out, and said.
        with tempfile.TemporaryDirectory() as d:
            shutil.copy(os.path.join(zam_libexec(), "engine-anthy.so"), d)
            r = run(["--version"], PATH="/nonexistent", ZAMORAX_LIBEXEC=d)
        self.assertEqual((r.returncode, r.stdout.splitlines()[-1]), (0, "Conversion engines: anthy"))
        self.assertEqual(r.stderr, "zamorax: kkc: engine-kkc.so is missing\n")

    def test_wrong_command_lines_say_why_and_point_to_help_with_status_2(self):
        with tempfile.TemporaryDirectory() as d:
            afile = os.path.join(d, "A.JSW")
            open(afile, "w").close()
            # (arguments, message, a wrong command line: the pointer to --help follows)
            cases = [
                (["--bogus"], "unknown option: --bogus", True),
                (["-x"], "unknown option: -x", True),
                (["--help", "extra"], "--help takes no operand", True),
                (["--version", "x"], "--version takes no operand", True),
                ([d, d], "more than one directory given", True),
                ([os.path.join(d, "missing")], "missing: No such file or directory", False),
                ([afile], "A.JSW is not a directory", False),
            ]
            for args, message, wrong in cases:
                with self.subTest(args=args):
                    r = run(args)
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(r.stdout, "")
                    self.assertTrue(r.stderr.startswith("zamorax: "), r.stderr)
                    self.assertIn(message, r.stderr)
                    # The reason and one line, never the whole usage.
                    self.assertNotIn("Usage:", r.stderr)
                    lines = r.stderr.splitlines()
                    self.assertEqual(lines[1:], [f"Try '{zam.binary()} --help' for more information."] if wrong else [])

    def test_a_directory_outside_every_drive_is_refused(self):
        with tempfile.TemporaryDirectory() as inside, tempfile.TemporaryDirectory() as outside:
            r = run([outside], ZAMORAX_DRIVES=f"A={inside}")
            self.assertEqual(r.returncode, 2)
            self.assertIn(f"zamorax: {outside} lies on no drive of ZAMORAX_DRIVES (A={inside})", r.stderr)
            self.assertEqual(r.stdout, "")  # refused before the terminal or script is opened


@needs.for_class(lambda: needs.tool("tmux"))
class StartDirectory(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamdir")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.makedirs(os.path.join(self.dir, "DOCS", "-ODD"))
        zam.make_doc(os.path.join(self.dir, "DOCS", "REPORT.JSW"), "報告書")
        zam.make_doc(os.path.join(self.dir, "DOCS", "-ODD", "MEMO.JSW"), "覚え書き")

    def test_the_list_starts_in_dir(self):
        env = {"ZAMORAX_DRIVES": "A=" + self.dir, "ZAMORAX_FEP": "none"}
        t = Terminal([zam.binary(), "DOCS"], cwd=self.dir, env=env)
        self.addCleanup(t.close)
        rows = t.wait_for("報告書")
        self.assertIn("PATH :A:\\DOCS", rows[1])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_dir_beginning_with_a_dash_follows_double_dash(self):
        r = zam.run(["q"], cwd=self.dir, drives="A=" + self.dir, args=["--", "DOCS/-ODD"])
        self.assertEqual(r.exit_code, 0, r.stderr)
        self.assertIn("覚え書き", r.screens[0])
        self.assertIn("A:\\DOCS\\-ODD", r.screens[0].row(1))


if __name__ == "__main__":
    unittest.main()
