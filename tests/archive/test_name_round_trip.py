# SPDX-License-Identifier: GPL-3.0-or-later
"""Pack and Melt through the real binary and the bundled archiver: a file
Pack stores comes back through Melt under the same host name, and no other
file with it; a name that could not come back is refused before the
archiver runs, named in the box. Names of this system may hold what a DOS
name never does: "?" and "*" never act as wildcards, a leading "-" never as
a switch."""
import os
import subprocess
import unittest

import zam
import zamkit
from archkit import ArchiveCase, document

LEFT_OUT = "圧縮できない名前のため除外しました : "
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(zam.binary()), "libexec", "zamorax")
LHA = os.path.join(LIBEXEC, "lha")

# (host name, the other files beside it, whether Pack takes it)
CASES = [
    ("q?.jsw", ["qa.jsw", "qb.jsw"], True),
    ("star*.jsw", ["starA.jsw", "star.jsw"], True),
    ("-draft.jsw", ["draft.jsw"], True),
    ("--help.JSW", [], True),
    ("My Doc.jsw", [], True),
    ("報告書.jsw", [], True),
    ('quote".jsw', ["quote.jsw"], False),
    ("tab\there.jsw", [], False),
    ("back\\slash.jsw", ["slash.jsw"], False),
    ("caf\u00e9.jsw", [], False),     # no Shift-JIS form
]


class NamesComeBack(ArchiveCase):

    def put(self, name, title):
        with open(self.path(name), "wb") as f:
            f.write(document(title, 300))

    def fresh(self, name, others):
        """The folder holding name (title 目当て) and the others alone."""
        for n in os.listdir(self.dir):
            os.remove(self.path(n))
        self.put(name, "目当て")
        for i, other in enumerate(others):
            self.put(other, "ほか%d" % i)

    def row_of_title(self, keys, title="目当て"):
        """The row, on the first screen after keys, whose title is title."""
        screen = self.run_keys(keys + ["q", "q"]).screens[len(keys)]
        titles = [zamkit.title(screen, i) for i in range(len(zamkit.listed_names(screen)))]
        return titles.index(title)

    def stored(self, archive):
        r = subprocess.run([LHA, "v", archive], capture_output=True)
        lines = r.stdout.decode().splitlines()[2:-2]
        return [lines[i] for i in range(0, len(lines), 2)]

    def test_a_name_comes_back_as_it_went_in_or_is_refused_up_front(self):
        for name, others, taken in CASES:
            with self.subTest(name=name):
                self.fresh(name, others)
                row = self.row_of_title([])
                res = self.run_keys(["DOWN"] * row + ["p", "RETURN", "text:ONE", "RETURN", "RETURN",
                                                      "SPACE", "SPACE", "q", "q"])
                archive = self.path("ONE.LZH")
                if not taken:
                    shown = name.encode("cp932", "replace").decode("cp932").replace("\t", "?")
                    self.assertTrue(res.screen_with(LEFT_OUT + shown), [s.dump() for s in res.screens])
                    self.assertFalse(os.path.exists(archive))
                    continue
                self.assertEqual(self.stored(archive), [name])
                # Only the archive stays; Melt brings the file back, by its name.
                for n in os.listdir(self.dir):
                    if n != "ONE.LZH":
                        os.remove(self.path(n))
                res = self.run_keys(["RETURN", "m", "RETURN", "RETURN", "SPACE", "ESC", "q", "q"])
                self.assertEqual(sorted(os.listdir(self.dir)), sorted(["ONE.LZH", name]))
                with open(self.path(name), "rb") as f:
                    self.assertEqual(f.read(), document("目当て", 300))

    def test_melt_of_one_member_named_like_a_wildcard_gives_that_member_alone(self):
        for name, others in (("q?.jsw", ["qa.jsw", "qb.jsw"]), ("star*.jsw", ["starA.jsw"])):
            with self.subTest(name=name):
                self.fresh(name, others)
                subprocess.run([LHA, "a", "ONE", name] + others, cwd=self.dir, check=True, capture_output=True)
                self.assertEqual(sorted(self.stored(self.path("ONE.LZH"))), sorted([name] + others))
                for n in [name] + others:
                    os.remove(self.path(n))
                row = self.row_of_title(["RETURN"])
                self.run_keys(["RETURN", "m"] + ["DOWN"] * row + ["SPACE", "RETURN", "RETURN", "SPACE", "ESC",
                                                                 "q", "q"])
                self.assertEqual(sorted(os.listdir(self.dir)), sorted(["ONE.LZH", name]))


if __name__ == "__main__":
    unittest.main()
