# SPDX-License-Identifier: GPL-3.0-or-later
"""The help window: two pages over the directory list, one over an archive."""
import os
import subprocess
import unittest

from cmdtest import FolderTest

HEADING = "【ヘルプメニュー】"


def ellipsis_columns(screen, rows):
    return [next((c for c in range(80) if screen.cell(c, r) == "…"), None) for r in rows]


class HelpTest(FolderTest):

    def setUp(self):
        super().setUp()
        self.doc("IN.JSW", "inner")
        lha = os.path.join(os.environ["ZAMORAX_LIBEXEC"], "lha")
        subprocess.run([lha, "u", "-m", "ARC", "IN.JSW"], cwd=self.dir, check=True,
                       stdout=subprocess.DEVNULL)

    def assertWindow(self, screen, top, bottom):
        for col, row in ((8, top), (70, top), (8, bottom), (70, bottom)):
            self.assertEqual(screen.attr(col, row), 0xA1, (col, row))
        self.assertEqual(screen.find(HEADING), (31, top))
        self.assertEqual(screen.attr(31, top), 0xC1)

    def test_two_pages_over_the_directory_list(self):
        res = self.run_keys(["h", "SPACE", "RETURN", "q"])
        self.assertEnds(res)
        before, page1, page2, after = res.screens[:4]
        self.assertWindow(page1, 3, 22)
        self.assertEqual(page1.text(11, 5, 18), "・カーソル（↑↓）")
        self.assertEqual(page1.text(11, 20, 8), "・［Ｖ］")
        self.assertEqual(ellipsis_columns(page1, range(5, 21)), [41] * 16)
        self.assertEqual([page1.attr(11, r) for r in range(5, 21)], [0xE1] * 16)
        self.assertEqual(page1.find("[ Next ]"), (60, 22))
        self.assertEqual(page1.attr(60, 22), 0xC1)

        self.assertWindow(page2, 3, 8)
        self.assertEqual(ellipsis_columns(page2, (5, 6, 7)), [41, 41, 41])
        self.assertIn("タイトルリスト出力", page2.row(6))
        self.assertEqual(page2.text(11, 7, 14), "・ＣＴＲＬ＋Ｒ")
        self.assertIn("ファイル一覧の再読み込み", page2.row(7))
        self.assertIsNone(page2.find("[ Next ]"))
        for r in range(9, 25):
            self.assertEqual(page2.row(r), before.row(r), r)   # the list is back below the window
        self.assertTrue(after.same_as(before), after.dump())

    def test_one_page_over_an_archive(self):
        # Rows: IN.JSW, ARC.LZH. RETURN on the archive opens it.
        res = self.run_keys(["DOWN", "RETURN", "h", "SPACE", "ESC", "q"])
        self.assertEnds(res)
        archive, page, after = res.screens[2:5]
        self.assertWindow(page, 5, 16)
        self.assertEqual(ellipsis_columns(page, range(7, 15)), [41] * 8)
        self.assertIn("圧縮ファイルの解凍", page.row(14))
        self.assertIsNone(page.find("[ Next ]"))
        self.assertTrue(after.same_as(archive), after.dump())


if __name__ == "__main__":
    unittest.main()
