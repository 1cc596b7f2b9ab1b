# SPDX-License-Identifier: GPL-3.0-or-later
"""Copying one document's title onto others and clearing titles, against
the bytes of real files."""
import unittest

import zam
from cmdtest import FolderTest, at_quit, field, title_on

FILL = b"\xee"  # bytes outside the title field, which must stay as they are


class CopyTitlesTest(FolderTest):

    def contents(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assertOnlyFieldChanged(self, name, before, length, expected_field):
        after = self.contents(name)
        self.assertEqual(len(after), len(before), name)
        self.assertEqual(after[:64], before[:64], name)
        self.assertEqual(after[64 + length:], before[64 + length:], name)
        self.assertEqual(after[64:64 + length], expected_field, name)

    def test_64_byte_title_into_shorter_and_equal_fields(self):
        # Byte 59 of the JSH title is the lead byte of 会: a 60-byte field
        # cannot hold the whole character, so it stops before it.
        title = b"X" * 59 + zam.sjis("会") + b"ABC"
        self.assertEqual(len(title), 64)
        self.doc("FIG.JSH", title, fill=FILL)
        for name in ("G.JSH", "P.JAH", "R.JSW"):
            self.doc(name, "OLD", fill=FILL)
        before = {n: self.contents(n) for n in ("G.JSH", "P.JAH", "R.JSW")}
        res = self.run_keys(["c", "RETURN", "DOWN", "SPACE", "DOWN", "SPACE", "DOWN", "SPACE",
                             "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        self.assertOnlyFieldChanged("G.JSH", before["G.JSH"], 64, title)
        for name in ("P.JAH", "R.JSW"):
            self.assertOnlyFieldChanged(name, before[name], 60, b"X" * 59 + b"\0")
        self.assertEqual(title_on(at_quit(res), "R.JSW"), "X" * 59)
        self.assertEqual(title_on(at_quit(res), "P.JAH"), "X" * 59)

    def test_60_byte_title_into_a_64_byte_field(self):
        title = zam.sjis("議事録") + b"Y" * 54
        self.doc("A.JSW", title, fill=FILL)
        self.doc("B.JSH", "OLD TITLE", fill=FILL)
        before = self.contents("B.JSH")
        res = self.run_keys(["c", "RETURN", "DOWN", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        self.assertOnlyFieldChanged("B.JSH", before, 64, title + b"\0" * 4)
        self.assertEqual(title_on(at_quit(res), "B.JSH"), "議事録" + "Y" * 54)

    def test_copy_from_an_empty_title(self):
        self.doc("A.JSW", b"")
        self.doc("B.JAC", "OLD", fill=FILL)
        before = self.contents("B.JAC")
        res = self.run_keys(["c", "RETURN", "DOWN", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        self.assertOnlyFieldChanged("B.JAC", before, 60, b"\0" * 60)
        self.assertEqual(title_on(at_quit(res), "B.JAC"), "")

    def test_no_or_esc_at_the_question_writes_nothing(self):
        for answer in (["RIGHT", "RETURN"], ["ESC"]):
            with self.subTest(answer=answer):
                self.doc("A.JSW", "AAA")
                self.doc("B.JSW", "BBB")
                res = self.run_keys(["c", "RETURN", "DOWN", "RETURN"] + answer + ["q"])
                self.assertEnds(res)
                self.assertEqual(field(self.path("B.JSW"))[:4], b"BBB\0")
                question = res.screens[4]
                self.assertIn("タイトルをコピーします", question)
                self.assertIn("よろしいですか？", question)
                after = at_quit(res)
                self.assertNotIn("よろしいですか？", after)
                self.assertEqual([after.attr(2, r) for r in (7, 8)], [0xE1, 0xE5])  # no marks left

    def test_clear_marked_titles(self):
        self.doc("A.JSW", "AAA", fill=FILL)
        self.doc("B.JSH", "B" * 64, fill=FILL)
        self.doc("C.JSW", "CCC")
        before = {n: self.contents(n) for n in ("A.JSW", "B.JSH")}
        res = self.run_keys(["d", "SPACE", "DOWN", "SPACE", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        question = res.screens[5]
        self.assertIn("タイトルをクリアします", question)
        self.assertOnlyFieldChanged("A.JSW", before["A.JSW"], 60, b"\0" * 60)
        self.assertOnlyFieldChanged("B.JSH", before["B.JSH"], 64, b"\0" * 64)
        self.assertEqual(field(self.path("C.JSW"))[:4], b"CCC\0")
        self.assertEqual(title_on(at_quit(res), "A.JSW"), "")
        self.assertEqual(title_on(at_quit(res), "C.JSW"), "CCC")

    def test_esc_in_a_selection_gives_row_24_back_to_the_labels(self):
        self.doc("A.JSW", "a")
        self.doc("B.JSW", "b")
        for key in ("d", "c"):
            with self.subTest(command=key):
                res = self.run_keys([key, "ESC", "q"])
                self.assertExit(res)
                before, prompt, after = res.screens[0], res.screens[1], res.screens[2]
                self.assertNotEqual(prompt.row(24), before.row(24))
                self.assertEqual(after.row(24), before.row(24))
                self.assertTrue(after.same_as(before))

    def test_without_documents_neither_command_starts(self):
        with open(self.path("Z.LZH"), "wb"):
            pass
        res = self.run_keys(["c", "d", "q"])
        self.assertEnds(res)
        for s in res.screens[1:]:
            self.assertNotIn("指定して下さい", s.row(24))


if __name__ == "__main__":
    unittest.main()
