"""Helpers shared by the frame's scenario tests: folders of documents and
reading the list screen."""
import os
import shutil
import tempfile
import unittest

import zam

LIST_TOP = 7      # first list row on the screen
PAGE_ROWS = 16
CURSOR_ATTR = 0xE5

# A script step that hands out no key. Put after a key that changes nothing
# on the screen: the keyboard flush that follows such a key may take the
# next step from the script, and must not take a key with it.
NOP = "shift:up"


def paced(keys):
    """Each key followed by NOP: for screens whose keys may change nothing
    until after the flush (the line editor's cursor keys)."""
    return [k for key in keys for k in (key, NOP)]


class FolderCase(unittest.TestCase):
    """A test with a fresh folder in self.dir."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamframe")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def doc(self, name, title="", size=256, folder=None):
        return zam.make_doc(os.path.join(folder or self.dir, name), title, size)

    def subdir(self, name, folder=None):
        p = os.path.join(folder or self.dir, name)
        os.makedirs(p, exist_ok=True)
        return p

    def run_keys(self, keys, cwd=None, **kw):
        return zam.run(keys, cwd or self.dir, **kw)

    def assertExit(self, result, code):
        self.assertEqual(result.exit_code, code,
                         f"stderr: {result.stderr}\n" + (result.last.dump() if result.last else ""))


def names(screen):
    """The names on the list rows of a screen, as shown (spaces kept inside)."""
    out = []
    for r in range(LIST_TOP, LIST_TOP + PAGE_ROWS):
        name = screen.text(2, r, 12).rstrip()
        if name:
            out.append(name)
    return out


def title(screen, list_line):
    return screen.text(17, LIST_TOP + list_line, 60).rstrip()


def cursor_line(screen):
    """The list line (0-15) drawn as the cursor line, or None."""
    lines = [r - LIST_TOP for r in range(LIST_TOP, LIST_TOP + PAGE_ROWS)
             if screen.attr(2, r) == CURSOR_ATTR]
    return lines[0] if len(lines) == 1 else None


def info(screen):
    return screen.text(9, 3, 44)


def indicator(screen):
    return screen.text(65, 1, 11)


def shown(name):
    """A DOS name as the list shows it: base padded to 8, the dot, extension."""
    base, _, ext = name.partition(".")
    return f"{base:<8}.{ext:<3}".rstrip() if ext else name
