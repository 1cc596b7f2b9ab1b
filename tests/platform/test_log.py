# SPDX-License-Identifier: GPL-3.0-or-later
"""The maintainer's log (ZAMORAX_LOG) of the real binary: a DOS failure
while loading, a Pack whose archiver fails, an application that is not
found and a shell that fails are each a line, from the process they
happened in; without the variable nothing is written anywhere."""
import os
import re
import unittest

from zamkit import FolderCase, write_program

LINE = re.compile(r"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}) (\d+) (zamorax|lha|jstxt) ([a-z]+) (.*)")
# Pack the cursor row as NEW.LZH; the archiver's message and then the error each take a key.
PACK = ["p", "RETURN", "text:NEW", "RETURN", "RETURN", "SPACE", "SPACE"]


class LogTest(FolderCase):
    prefix = "zamlog"

    def setUp(self):
        super().setUp()
        self.docs = self.subdir("docs")
        self.doc("B.JSW", "b", folder=self.docs)
        self.doc("REPORT.JSW", "題名", folder=self.docs)
        self.bin = self.subdir("bin")
        self.shell = write_program(os.path.join(self.bin, "fails"), "exit 3\n")
        self.log = self.path("maint.log")

    def run_session(self, keys, faults=None, **env):
        full = {"PATH": self.bin + ":/usr/bin:/bin", "COMSPEC": self.shell, "HOME": self.path("home"),
                "TMPDIR": self.subdir("tmp"), **env}
        return self.run_keys(keys + ["q"], cwd=self.docs, drives="A=" + self.docs, faults=faults, env=full)

    def lines(self):
        """(pid, program, category, details) of each line, every line of the right form."""
        with open(self.log, "rb") as f:
            text = f.read().decode("utf-8")
        self.assertTrue(text.endswith("\n"))
        out = []
        for line in text.split("\n")[:-1]:
            m = LINE.fullmatch(line)
            self.assertIsNotNone(m, line)
            out.append((int(m[2]), m[3], m[4], m[5]))
        return out

    def test_failures_and_runs_are_lines_of_the_process_they_happened_in(self):
        res = self.run_session(PACK, faults="open:B.JSW@1=eacces,lha/create@1=enospc",
                               ZAMORAX_LOG=self.log)
        self.assertExit(res)
        self.assertTrue(res.screen_with("コマンドがエラーで終了しました : lha"))
        # The archiver's stand-in is its real self: its line comes from its own process.
        got = self.lines()
        zamorax = {pid for pid, program, _, _ in got if program == "zamorax"}
        self.assertEqual(len(zamorax), 1)
        events = [(program, category, details) for _, program, category, details in got]
        lha = self.lha_path()
        expected = [
            ("zamorax", "input", "none chosen: ZAMORAX_FEP=none"),
            ("zamorax", "dos", "open B.JSW error 5 (access denied) errno EACCES (Permission denied) injected"),
            ("lha", "error", "NEW.LZH: cannot create a temporary file beside it: No space left on device"),
            ("zamorax", "run", f"lha u -m NEW B.JSW -> exit 1 ({lha})"),
        ]
        self.assertEqual([e for e in events if e in expected], expected, "\n".join(map(str, events)))
        lha_pids = {pid for pid, program, _, _ in got if program == "lha"}
        self.assertEqual(len(lha_pids), 1)
        self.assertNotEqual(lha_pids, zamorax)

        # A second session appends to the same file: an application that is
        # not on PATH, then the shell, which fails.
        res = self.run_session(["j", "SPACE", "x", "SPACE"], ZAMORAX_LOG=self.log)
        self.assertExit(res)
        again = self.lines()
        self.assertEqual(again[:len(got)], got)
        runs = [details for _, _, category, details in again[len(got):] if category == "run"]
        self.assertEqual(runs, ["VEK B.JSW -> not found", f"{self.shell} -> exit 3 ({self.shell})"])

    def lha_path(self):
        return os.path.join(os.environ["ZAMORAX_LIBEXEC"], "lha")

    def test_nothing_is_written_without_the_variable(self):
        res = self.run_session(PACK, faults="open:B.JSW@1=eacces,lha/create@1=enospc", ZAMORAX_LOG=None)
        self.assertExit(res)
        self.assertTrue(res.screen_with("コマンドがエラーで終了しました : lha"))
        for root, _, files in os.walk(self.dir):
            for name in files:
                with open(os.path.join(root, name), "rb") as f:
                    text = f.read().decode("utf-8", "replace")
                self.assertFalse(any(LINE.fullmatch(line) for line in text.split("\n")),
                                 os.path.join(root, name))
        self.assertEqual(res.stderr.count("ZAMORAX_LOG"), 0)

    def test_a_log_that_cannot_be_opened_is_said_once_and_changes_nothing(self):
        keys = ["DOWN", "x", "SPACE"]
        plain = self.run_session(keys, ZAMORAX_LOG=None)
        res = self.run_session(keys, ZAMORAX_LOG=self.path("none", "maint.log"))
        self.assertExit(res)
        self.assertEqual(res.stderr, "zamorax: ZAMORAX_LOG: %s: No such file or directory (nothing is logged)\n"
                         % self.path("none", "maint.log"))
        self.assertEqual(len(res.screens), len(plain.screens))
        for mine, theirs in zip(res.screens, plain.screens):
            self.assertTrue(mine.same_as(theirs), mine.dump())


if __name__ == "__main__":
    unittest.main()
