# SPDX-License-Identifier: GPL-3.0-or-later
"""Renaming the document under the cursor: the base name is edited, the
extension stays, DOS does the rename."""
import os
import unittest

from cmdtest import FolderTest, at_quit, listed_names, title_on

INVALID = " ファイル名が不正です "
QUESTION = "変更してもよろしいですか？"
DEL6 = ["DEL"] * 6  # removes REPORT; the editor starts with the cursor at the front


class RenameTest(FolderTest):

    def setUp(self):
        super().setUp()
        self.doc("REPORT.JSW", "会議録")

    def files(self, *parts):
        return sorted(os.listdir(self.path(*parts)))

    def test_rename_keeps_extension_title_and_place(self):
        self.doc("ZZ.JSW", "last")
        res = self.run_keys(["r"] + DEL6 + ["text:MEMO", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        box = res.screens[1]
        self.assertIn("【ファイル名の変更】", box)
        self.assertEqual(box.text(34, 12, 6), "REPORT")
        self.assertIn(" 注意：拡張子は変更出来ません ", box.row(24))
        self.assertIn(QUESTION, res.screens[12])
        self.assertEqual(self.files(), ["MEMO.JSW", "ZZ.JSW"])
        final = at_quit(res)
        self.assertEqual(listed_names(final), ["MEMO.JSW", "ZZ.JSW"])
        self.assertEqual(title_on(final, "MEMO.JSW"), "会議録")
        self.assertIn("MEMO.JSW", final.text(9, 3, 44))

    def test_lower_case_is_shown_upper_case(self):
        res = self.run_keys(["r"] + DEL6 + ["text:memo", "RETURN", "RETURN", "q"])
        self.assertEnds(res)
        self.assertEqual([n.upper() for n in self.files()], ["MEMO.JSW"])
        self.assertEqual(listed_names(at_quit(res)), ["MEMO.JSW"])

    def test_shift_jis_names_are_kept_and_the_disk_agrees_with_the_row(self):
        # Full-width lower case is shown upper case: the file is named so too,
        # and the commands that follow on the row find it (here: a title).
        # IBM kanji are names as any other; 〜 typed as Linux writes it
        # (U+301C) names the file in the CP932 spelling, the one it reads back.
        for typed, shown in (("会議録メ", "会議録メ.JSW"), ("ａｂ1", "ＡＢ1.JSW"), ("ｍｅｍｏ", "ＭＥＭＯ.JSW"),
                             ("髙\u301c纊", "髙～纊.JSW"), ("ⅰ黑", "ⅰ黑.JSW")):
            with self.subTest(typed=typed):
                self.doc("REPORT.JSW", "t")
                res = self.run_keys(["r"] + DEL6 + ["ime:" + typed, "RETURN", "RETURN",
                                     "RETURN", "text:x", "RETURN", "RETURN", "q"])
                self.assertEnds(res)
                self.assertEqual(listed_names(at_quit(res)), [shown])
                self.assertEqual(self.files(), [shown])
                self.assertEqual(title_on(at_quit(res), shown), "xt")
                os.unlink(self.path(self.files()[0]))

    def test_an_existing_name_is_refused_and_left_alone(self):
        self.doc("MEMO.JSW", "keep me", size=300)
        res = self.run_keys(["DOWN", "r"] + DEL6 + ["text:MEMO", "RETURN", "RETURN", "SPACE", "ESC", "q"])
        self.assertEnds(res)
        refused = res.screens[14]
        self.assertIn(INVALID, refused.row(24))
        self.assertEqual(refused.attr(refused.find(INVALID.strip())[0], 24), 0x45)
        again = res.screens[15]
        self.assertEqual(again.text(34, 12, 6), "REPORT")  # a new edit of the current name
        self.assertEqual(self.files(), ["MEMO.JSW", "REPORT.JSW"])
        with open(self.path("MEMO.JSW"), "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 300)
        self.assertEqual(data[64:71], b"keep me")

    def test_names_dos_refuses_never_reach_dos(self):
        self.subdir("SUB")
        os.rename(self.path("REPORT.JSW"), self.path("SUB", "REPORT.JSW"))
        cases = {"backslash": "..\\X", "colon": "B:X", "dot": "A.B", "blank": "A B",
                 "bar": "A|B", "empty": ""}
        for label, typed in cases.items():
            with self.subTest(label):
                typing = ["text:" + typed] if typed else []
                res = self.run_keys(["DOWN", "r"] + DEL6 + typing + ["RETURN", "RETURN", "SPACE", "ESC", "q"],
                                    cwd=self.path("SUB"))
                self.assertEnds(res)
                self.assertTrue(any(INVALID in s.row(24) for s in res.screens), label)
                self.assertEqual(self.files("SUB"), ["REPORT.JSW"])
                self.assertEqual(self.files(), ["SUB"])

    def test_no_returns_to_the_current_name(self):
        res = self.run_keys(["r"] + DEL6 + ["text:MEMO", "RETURN", "RIGHT", "RETURN", "ESC", "q"])
        self.assertEnds(res)
        again = res.screens[14]
        self.assertEqual(again.text(34, 12, 8), "REPORT  ")
        self.assertNotIn(QUESTION, again)
        self.assertEqual(self.files(), ["REPORT.JSW"])

    def test_return_without_a_change_asks_nothing(self):
        res = self.run_keys(["r", "RETURN", "q"])
        self.assertEnds(res)
        self.assertNotIn(QUESTION, res.screens[2])
        self.assertNotIn("【ファイル名の変更】", res.screens[2])
        self.assertEqual(self.files(), ["REPORT.JSW"])

    def test_critical_error_retried_or_abandoned(self):
        keys = ["r"] + DEL6 + ["text:MEMO", "RETURN", "RETURN"]
        retried = self.run_keys(keys + ["SPACE", "q"], faults="rename@1=crit0")
        self.assertEnds(retried)
        self.assertIn("ディスクが書き込み禁止です", retried.screens[13])
        self.assertEqual(self.files(), ["MEMO.JSW"])

        os.rename(self.path("MEMO.JSW"), self.path("REPORT.JSW"))
        abandoned = self.run_keys(keys + ["ESC", "q"], faults="rename@*=crit0")
        self.assertEnds(abandoned)
        self.assertIn("ディスクが書き込み禁止です", abandoned.screens[13])
        final = at_quit(abandoned)
        self.assertNotIn(INVALID, final.row(24))
        self.assertNotIn("【ファイル名の変更】", final)
        self.assertEqual(self.files(), ["REPORT.JSW"])


if __name__ == "__main__":
    unittest.main()
