# SPDX-License-Identifier: GPL-3.0-or-later
"""File names that a shell would read as commands are only ever passed as
words: starting an application or the viewer on them runs nothing else."""
import os
import unittest

from cmdtest import FolderTest, listed_names, write_program

NAMES = ["$(id).jsw", "`id`.jsw", "a;id.jsw", "a|id.jsw", "x&id&.jsw"]


class ShellNamesTest(FolderTest):

    def test_names_never_run_a_command(self):
        bin_dir = self.subdir("bin")
        marker = self.path("marker")
        log = self.path("log")
        # "id" is what every one of the names would run through a shell (as
        # the host name, or as the upper-case DOS name).
        for program in ("id", "ID"):
            write_program(os.path.join(bin_dir, program), 'touch "%s"\n' % marker)
        # One line per word (no name here holds a line break), then a blank line.
        record = 'printf "%%s\\n" "$(basename "$0")" "$#" "$@" "" >> "%s"\n' % log
        write_program(os.path.join(bin_dir, "VEK"), record)
        write_program(os.path.join(bin_dir, "conv"), record)
        self.user_settings("VIWTOOL = conv -p\n")
        work = self.subdir("work")
        for name in NAMES:
            self.doc(os.path.join(work, name), "t")
        keys = []
        for i in range(len(NAMES)):
            keys += ["HOME"] + ["DOWN"] * i + ["j", "SPACE", "v", "SPACE"]
        env = {"PATH": bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
        res = self.run_keys(keys + ["q"], cwd=work, drives="A=" + work, env=env)
        self.assertEnds(res)
        self.assertEqual(len(listed_names(res.screens[0])), len(NAMES))
        self.assertFalse(os.path.exists(marker))
        with open(log) as f:
            calls = [c.split("\n") for c in f.read().split("\n\n") if c]
        self.assertEqual([c[0] for c in calls], ["VEK", "conv"] * len(NAMES))
        got = set()
        for call in calls:
            program, count, args = call[0], int(call[1]), call[2:]
            self.assertEqual(count, 1 if program == "VEK" else 2, call)
            self.assertIn(args[-1], NAMES, call)
            got.add(args[-1])
        self.assertEqual(got, set(NAMES))


if __name__ == "__main__":
    unittest.main()
