# SPDX-License-Identifier: GPL-3.0-or-later
"""A document whose title this user may not read (here its first open is
refused) is listed with an empty title and never written over unseen:
the edit is refused with the open message, copy and clear titles write
the others, leave it as it is and say so at the end."""
import unittest

import zam
from cmdtest import FolderTest, at_quit, title_on

OPEN_FAILED = "ファイルがオープン出来ませんでした : SECRET.JSW"
UNREAD = "open:SECRET.JSW@1=eacces"

# keys, the titles afterwards (A.JSW, B.JSW, SECRET.JSW).
CASES = [
    ("edit", ["DOWN", "DOWN", "RETURN", "SPACE", "q"], ("甲", "乙", "秘密")),
    ("clear", ["d", "SPACE", "DOWN", "DOWN", "SPACE", "RETURN", "RETURN", "SPACE", "q"], ("", "乙", "秘密")),
    ("copy onto it", ["c", "RETURN", "DOWN", "SPACE", "DOWN", "SPACE", "RETURN", "RETURN", "SPACE", "q"],
     ("甲", "甲", "秘密")),
    ("copy from it", ["c", "DOWN", "DOWN", "RETURN", "UP", "SPACE", "RETURN", "RETURN", "SPACE", "q"],
     ("甲", "乙", "秘密")),
]


class UnreadTitles(FolderTest):

    def test_a_title_not_read_is_not_written(self):
        for case, keys, titles in CASES:
            with self.subTest(case):
                for name, title in (("A.JSW", "甲"), ("B.JSW", "乙"), ("SECRET.JSW", "秘密")):
                    self.doc(name, title)
                res = self.run_keys(keys, faults=UNREAD)
                self.assertEnds(res)
                self.assertEqual(title_on(res.screens[0], "SECRET.JSW"), "")
                said = [s for s in res.screens if OPEN_FAILED in s.row(24)]
                self.assertTrue(said, case + ": nothing said\n" + at_quit(res).dump())
                for name, title in zip(("A.JSW", "B.JSW", "SECRET.JSW"), titles):
                    with open(self.path(name), "rb") as f:
                        self.assertEqual(f.read()[64:64 + 60].rstrip(b"\0"), zam.sjis(title), case + " " + name)


if __name__ == "__main__":
    unittest.main()
