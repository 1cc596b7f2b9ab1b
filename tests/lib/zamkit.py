# SPDX-License-Identifier: GPL-3.0-or-later
"""Pieces the scenario tests share: a fresh folder per test, documents and
stand-in programs in it, and reading the list screen off a Screen."""
import os
import shutil
import stat
import tempfile
import unittest

import zam

LIST_TOP = 7      # screen row of the first list line
PAGE_ROWS = 16
NAME_COL = 2
TITLE_COL = 17
CURSOR_ATTR = 0xE5


def field(path, length=60):
    """The title field of a document file."""
    with open(path, "rb") as f:
        return f.read()[64:64 + length]


def write_program(path, body):
    """A stand-in program: a shell script of the test's own, started by the
    interpreter as a program (never given a command line)."""
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


def names(screen):
    """The names on the list rows of a screen, as shown (blanks inside kept)."""
    out = []
    for r in range(LIST_TOP, LIST_TOP + PAGE_ROWS):
        name = screen.text(NAME_COL, r, 12).rstrip()
        if name:
            out.append(name)
    return out


def listed_names(screen):
    """The names on the list page as the catalogue holds them (REPORT.JSW):
    DOS names hold no blanks, so the padding is dropped."""
    out = []
    for r in range(LIST_TOP, LIST_TOP + PAGE_ROWS):
        cell = screen.text(NAME_COL, r, 12)
        if not cell.strip():
            break
        out.append(cell.replace(" ", ""))
    return out


def row_of(screen, name):
    return listed_names(screen).index(name) + LIST_TOP


def title_on(screen, name):
    """The title column of the row that shows name, trailing blanks removed."""
    return screen.text(TITLE_COL, row_of(screen, name), 60).rstrip()


def title(screen, list_line):
    return screen.text(TITLE_COL, LIST_TOP + list_line, 60).rstrip()


def info(screen):
    return screen.text(9, 3, 44)


def indicator(screen):
    return screen.text(65, 1, 11)


def cursor_line(screen):
    """The list line (0-15) drawn as the cursor line, or None."""
    lines = [r - LIST_TOP for r in range(LIST_TOP, LIST_TOP + PAGE_ROWS)
             if screen.attr(NAME_COL, r) == CURSOR_ATTR]
    return lines[0] if len(lines) == 1 else None


def shown(name):
    """A DOS name as the list shows it: base padded to 8, the dot, extension."""
    base, _, ext = name.partition(".")
    return f"{base:<8}.{ext:<3}".rstrip() if ext else name


class FolderCase(unittest.TestCase):
    """A test with a fresh folder in self.dir, removed afterwards."""

    prefix = "zamtest"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def doc(self, name, title=b"", size=256, fill=b"\x00", folder=None):
        return zam.make_doc(os.path.join(folder or self.dir, name), title, size=size, fill=fill)

    def subdir(self, *parts):
        p = self.path(*parts)
        os.makedirs(p, exist_ok=True)
        return p

    def user_settings(self, text):
        """Writes text as the user's own ZAM.CFG (XDG_CONFIG_HOME/zamorax/),
        which run_keys passes on; returns that XDG_CONFIG_HOME."""
        if not getattr(self, "config_home", None):
            self.config_home = tempfile.mkdtemp(prefix="zamcfg")
            self.addCleanup(shutil.rmtree, self.config_home, True)
        return zam.write_user_settings(self.config_home, text)

    def run_keys(self, keys, cwd=None, **kw):
        if getattr(self, "config_home", None):
            kw["env"] = {"XDG_CONFIG_HOME": self.config_home, **(kw.get("env") or {})}
        return zam.run(keys, cwd or self.dir, **kw)

    def assertExit(self, result, code=0):
        self.assertEqual(result.exit_code, code,
                         f"stderr: {result.stderr}\n" + (result.last.dump() if result.last else ""))
