"""Shared pieces of the file-command scenario tests: a folder of documents
per test, the drive mapped onto it, and reading the list off the screen."""
import os
import shutil
import stat
import tempfile
import unittest

import zam

LIST_FIRST = 7     # screen row of the first list line
NAME_COL = 2
TITLE_COL = 17


def field(path, length=60):
    """The title field of a document file."""
    with open(path, "rb") as f:
        return f.read()[64:64 + length]


def listed_names(screen):
    """The names on the list page, as the catalogue holds them (REPORT.JSW)."""
    names = []
    for r in range(LIST_FIRST, LIST_FIRST + 16):
        cell = screen.text(NAME_COL, r, 12)
        if not cell.strip():
            break
        names.append(cell.replace(" ", ""))  # DOS names hold no blanks
    return names


def title_on(screen, name):
    """The title column of the row that shows name, trailing blanks removed."""
    r = listed_names(screen).index(name) + LIST_FIRST
    return screen.text(TITLE_COL, r, 60).rstrip()


def row_of(screen, name):
    return listed_names(screen).index(name) + LIST_FIRST


def write_program(path, body):
    """A stand-in program: a shell script (the test's own, run by the
    interpreter as a program, never given a command line)."""
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


class FolderTest(unittest.TestCase):
    """Each test gets a folder mapped as drive A: and runs the program in it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamcmd")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def doc(self, name, title=b"", size=256, fill=b"\x00"):
        return zam.make_doc(self.path(name), title, size=size, fill=fill)

    def subdir(self, *parts):
        p = self.path(*parts)
        os.makedirs(p, exist_ok=True)
        return p

    def run_keys(self, keys, cwd=None, drives=None, **kw):
        res = zam.run(keys, cwd=cwd or self.dir, drives=drives or "A=" + self.dir, **kw)
        self.assertTrue(res.screens, "no screen was written: " + res.stderr)
        return res

    def assertEnds(self, res, code=0):
        self.assertEqual(res.exit_code, code, res.stderr + "\n" + (res.last.dump() if res.last else ""))


def at_quit(res):
    """The screen when the closing key was taken: the end of the program
    clears the screen ("cls"), so the last dump is blank."""
    return res.screens[-2]
