# SPDX-License-Identifier: GPL-3.0-or-later
"""Choosing rows for the copy and clear commands: source and target marks,
marks across pages, ESC, the one-target shortcut and the KANA lock."""
import unittest

from cmdtest import FolderTest, field, listed_names, row_of, NAME_COL

YELLOW, GREEN, WHITE, REVERSE = 0xC1, 0x81, 0xE1, 0x04
CLEAR_PROMPT = "クリアするデータファイルを指定して下さい"
TARGET_PROMPT = "コピー先のファイルを指定して下さい"


class SelectionTest(FolderTest):

    def make_docs(self, n):
        names = ["D%02d.JSW" % i for i in range(n)]
        for i, name in enumerate(names):
            self.doc(name, "TITLE%02d" % i)
        return names

    def test_source_row_cannot_become_a_target(self):
        for name, title in (("A.JSW", "AAA"), ("B.JSW", "BBB"), ("C.JSW", "CCC")):
            self.doc(name, title)
        # Source A; then SPACE and RETURN on A do nothing; RETURN on B takes B alone.
        res = self.run_keys(["c", "RETURN", "SPACE", "RETURN", "DOWN", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        after_space, after_return = res.screens[3], res.screens[4]
        self.assertIn(TARGET_PROMPT, after_return.row(24))
        a = row_of(after_space, "A.JSW")
        self.assertEqual(after_space.attr(NAME_COL, a), YELLOW | REVERSE)
        self.assertEqual(after_return.attr(NAME_COL, a), YELLOW | REVERSE)
        self.assertEqual(field(self.path("B.JSW"))[:4], b"AAA\0")
        self.assertEqual(field(self.path("A.JSW"))[:4], b"AAA\0")
        self.assertEqual(field(self.path("C.JSW"))[:4], b"CCC\0")

    def test_marks_are_kept_across_pages(self):
        names = self.make_docs(20)
        res = self.run_keys(["d", "SPACE", "ROLLDOWN", "SPACE", "ROLLUP", "DOWN",
                             "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        back = res.screens[6]  # page 1 again, the cursor moved off D00
        self.assertEqual(listed_names(back)[0], "D00.JSW")
        self.assertEqual(back.attr(NAME_COL, 7), GREEN)
        self.assertEqual(back.attr(NAME_COL, 8), WHITE | REVERSE)
        for i, name in enumerate(names):
            expected = b"\0" * 60 if i in (0, 16) else ("TITLE%02d" % i).encode().ljust(60, b"\0")
            self.assertEqual(field(self.path(name)), expected, name)

    def test_esc_removes_all_marks_and_redraws_from_the_current_top(self):
        names = self.make_docs(20)
        # Marks on both pages, ESC on page 2; then a clear of the cursor row alone.
        res = self.run_keys(["d", "SPACE", "ROLLDOWN", "SPACE", "DOWN", "ESC",
                             "d", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        after_esc = res.screens[6]
        self.assertEqual(listed_names(after_esc)[0], "D16.JSW")
        self.assertEqual([after_esc.attr(NAME_COL, r) for r in (7, 9, 10)], [WHITE] * 3)
        self.assertNotIn(CLEAR_PROMPT, after_esc.row(24))
        for i, name in enumerate(names):
            cleared = i == 17
            self.assertEqual(field(self.path(name))[:1] == b"\0", cleared, name)

    def test_esc_in_target_selection_removes_the_source_mark(self):
        self.doc("A.JSW", "AAA")
        self.doc("B.JSW", "BBB")
        res = self.run_keys(["c", "RETURN", "ESC", "q"])
        self.assertEnds(res)
        during, after = res.screens[2], res.screens[3]
        self.assertEqual(during.attr(NAME_COL, 7), YELLOW | REVERSE)
        self.assertEqual(after.attr(NAME_COL, 7), WHITE | REVERSE)
        self.assertEqual(field(self.path("B.JSW"))[:4], b"BBB\0")

    def test_return_on_a_directory_does_nothing_and_on_a_document_marks_it(self):
        self.subdir("SUB")
        self.doc("A.JSW", "AAA")
        self.doc("B.JSW", "BBB")
        self.doc("Z.LZH")
        # RETURN on SUB and on Z.LZH: nothing; RETURN on A: A alone.
        res = self.run_keys(["d", "RETURN", "HOME", "DOWN", "DOWN", "DOWN", "RETURN",
                             "HOME", "DOWN", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        self.assertEqual(listed_names(res.screens[0]), ["SUB", "A.JSW", "B.JSW", "Z.LZH"])
        self.assertIn(CLEAR_PROMPT, res.screens[2].row(24))   # after RETURN on SUB
        self.assertIn(CLEAR_PROMPT, res.screens[7].row(24))   # after RETURN on Z.LZH
        self.assertEqual(field(self.path("A.JSW")), b"\0" * 60)
        self.assertEqual(field(self.path("B.JSW"))[:4], b"BBB\0")

    def test_unmarking_every_row_makes_return_take_the_cursor_row(self):
        names = self.make_docs(4)
        res = self.run_keys(["d", "SPACE", "DOWN", "SPACE", "DOWN", "SPACE",
                             "SPACE", "UP", "SPACE", "UP", "SPACE",
                             "DOWN", "DOWN", "DOWN", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        for i, name in enumerate(names):
            self.assertEqual(field(self.path(name))[:1] == b"\0", i == 3, name)

    def test_with_the_kana_lock_only_space_works(self):
        self.doc("A.JSW", "AAA")
        self.doc("B.JSW", "BBB")
        res = self.run_keys(["d", "K-SPACE", "K-RETURN", "K-ESC", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        after_kana = res.screens[4]
        self.assertIn(CLEAR_PROMPT, after_kana.row(24))
        self.assertEqual(after_kana.attr(NAME_COL, 7), GREEN | REVERSE)  # still on A, marked
        self.assertEqual(field(self.path("A.JSW")), b"\0" * 60)
        self.assertEqual(field(self.path("B.JSW"))[:4], b"BBB\0")


if __name__ == "__main__":
    unittest.main()
