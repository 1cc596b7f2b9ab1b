# SPDX-License-Identifier: GPL-3.0-or-later
"""The file-command scenario tests run with their folder mapped as drive A:."""
from zamkit import (FolderCase, field, listed_names, row_of, title_on,  # noqa: F401
                    write_program, LIST_TOP as LIST_FIRST, NAME_COL, TITLE_COL)


class FolderTest(FolderCase):
    """Each test gets a folder mapped as drive A: and runs the program in it."""

    prefix = "zamcmd"

    def run_keys(self, keys, cwd=None, drives=None, **kw):
        res = super().run_keys(keys, cwd=cwd, drives=drives or "A=" + self.dir, **kw)
        self.assertTrue(res.screens, "no screen was written: " + res.stderr)
        return res

    assertEnds = FolderCase.assertExit


def at_quit(res):
    """The screen when the closing key was taken: the end of the program
    clears the screen ("cls"), so the last dump is blank."""
    return res.screens[-2]
