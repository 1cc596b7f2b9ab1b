# SPDX-License-Identifier: GPL-3.0-or-later
"""Member names that carry a comment after a NUL (as Amiga and MorphOS
archivers store them): the name is the part before the NUL in the view,
in Melt and in the bundled lha, so the view lists nothing Melt cannot give
back."""
import os
import subprocess
import unittest

import needs
from archkit import ArchiveCase, document, level1_member, listed_names, title_on

AMIGA_NAME = b"DOC.JSW\0made on an Amiga"


class CommentAfterNul(ArchiveCase):

    def setUp(self):
        super().setUp()
        self.content = document("アミガ文書")
        self.write_archive("AMIGA.LZH", [level1_member(AMIGA_NAME, self.content),
                                         level1_member(b"B.JSW", document("b"))])

    def test_the_view_lists_it_and_melt_gives_it_back(self):
        res = self.run_keys(["RETURN", "m", "RETURN", "RETURN", "ESC", "q"])
        self.assertExit(res)
        view = res.screens[1]
        self.assertEqual(listed_names(view), ["DOC.JSW", "B.JSW"])
        self.assertEqual(title_on(view, "DOC.JSW"), "アミガ文書")
        with open(self.path("DOC.JSW"), "rb") as f:
            self.assertEqual(f.read(), self.content)
        self.assertEqual(sorted(os.listdir(self.dir)), ["AMIGA.LZH", "DOC.JSW"])

    def test_the_bundled_lha_lists_tests_and_extracts_it_by_that_name(self):
        lha = os.path.join(os.path.dirname(os.environ.get("ZAMORAX_BIN", "build/zamorax")),
                           "libexec", "zamorax", "lha")
        needs.executable(lha, "the bundled lha")
        out = self.subdir("out")
        for args in (["l", "../AMIGA.LZH"], ["t", "../AMIGA.LZH"], ["e", "../AMIGA.LZH", "doc.jsw"]):
            run = subprocess.run([lha] + args, cwd=out, capture_output=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertNotIn(b"Amiga", run.stdout + run.stderr)
        self.assertEqual(os.listdir(out), ["DOC.JSW"])


if __name__ == "__main__":
    unittest.main()
