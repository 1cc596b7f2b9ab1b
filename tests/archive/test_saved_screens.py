# SPDX-License-Identifier: GPL-3.0-or-later
"""Dialogs over the list when DOS memory runs out at a screen save: whichever
save fails, the directory list afterwards is the one the user left, never
a screen another dialog saved (an archive view's members among them)."""
import unittest

from archkit import ArchiveCase, document, level1_member, listed_names

# (journey, keys up to the moment the directory list is back, screen saves
# made on the way when memory lasts; each save takes three DOS blocks).
JOURNEYS = [
    ("archive view", ["DOWN", "DOWN", "RETURN", "DOWN", "ESC"], 1),
    ("help in the archive view", ["DOWN", "DOWN", "RETURN", "h", "SPACE", "ESC"], 2),
    ("melt in the archive view", ["DOWN", "DOWN", "RETURN", "m", "RETURN", "ESC", "ESC"], 2),
    ("help", ["h", "SPACE", "SPACE"], 2),
    ("sort", ["s", "RETURN", "ESC", "DOWN", "RETURN", "RETURN"], 5),
    ("pack", ["p", "RETURN", "text:NEW", "RETURN", "RETURN"], 2),
]


class SavedScreensTest(ArchiveCase):

    def setUp(self):
        super().setUp()
        self.recorder()
        for name, title in (("B.JSW", "乙の文書"), ("A.JSW", "甲の文書")):
            with open(self.path(name), "wb") as f:
                f.write(document(title, 300))
        self.write_archive("DOCS.LZH", [level1_member(b"MEMBER.JSW", document("書庫の中"))])

    def back_in_directory(self, keys, faults=None):
        res = self.run_keys(keys + ["q"], faults=faults)
        self.assertExit(res)
        return res.screens[len(keys)]

    def test_every_failed_save_leaves_the_directory_list_as_it_was(self):
        for journey, keys, saves in JOURNEYS:
            expected = self.back_in_directory(keys)
            self.assertNotIn("MEMBER.JSW", listed_names(expected), journey)
            for block in range(1, 3 * saves + 1):
                for onward in ("", "+"):
                    faults = "memblock@%d%s=fail" % (block, onward)
                    with self.subTest(journey=journey, faults=faults):
                        got = self.back_in_directory(keys, faults)
                        self.assertEqual(listed_names(got), listed_names(expected), got.dump())
                        self.assertTrue(got.same_as(expected),
                                        "expected\n%s\ngot\n%s" % (expected.dump(), got.dump()))


if __name__ == "__main__":
    unittest.main()
