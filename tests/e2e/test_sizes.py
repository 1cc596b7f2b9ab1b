# SPDX-License-Identifier: GPL-3.0-or-later
"""ZAMORAX at 80 x 24, 80 x 25 and 120 x 40 with WINDOW = 0: the journey
of listing, paging, editing a title, opening an archive, help and quit, and
a resize in the middle of a dialog or of the archive view. On 24 rows the ruled line under the path
(row 2 of the screen) is not shown; a wider terminal shows the screen at its
left, and WINDOW = 0 keeps the 25-row screen at the top of a taller one.
On a taller terminal the list fills the window: pages of more rows."""
import os
import shutil
import subprocess
import tempfile
import unittest

import needs
import zam
from tmuxterm import start_zamorax

BINARY = zam.binary()
SIZES = [(80, 24), (80, 25), (120, 40)]


def term_row(row, height):
    """The terminal row that shows row `row` of the screen."""
    return row - 1 if height == 24 and row > 2 else row


@needs.for_class(lambda: needs.tool("jlha"))
class Sizes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamsizes")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for i in range(1, 17):
            zam.make_doc(os.path.join(self.dir, f"D{i:02d}.JSW"), f"題名{i}")
        stage = tempfile.mkdtemp(prefix="zamstage")
        self.addCleanup(shutil.rmtree, stage, True)
        zam.make_doc(os.path.join(stage, "INNER.JSW"), "書庫の中", size=2000, fill=b"\x20")
        subprocess.run(["jlha", "c1o5", os.path.join(self.dir, "PACK.LZH"), "INNER.JSW"], cwd=stage,
                       check=True, capture_output=True)

    def journey(self, width, height):
        config = tempfile.mkdtemp(prefix="zamsizescfg")
        self.addCleanup(shutil.rmtree, config, True)
        zam.write_user_settings(config, "WINDOW = 0\n")
        t = start_zamorax(self, BINARY, self.dir, width=width, height=height, XDG_CONFIG_HOME=config)
        r = lambda row: term_row(row, height)
        rows = t.capture()
        self.assertIn("ZAMORAX  V1.70", rows[0])
        self.assertIn("1/2  Page", rows[r(1)])
        self.assertIn("INFO :D01.JSW", rows[r(3)])
        self.assertIn("D01     .JSW", rows[r(7)])
        self.assertIn("Help", rows[r(24)])
        self.assertEqual(height == 24, not any(row.startswith("┠") for row in rows))
        self.assertTrue(all(row[80:].strip() == "" for row in rows))
        self.assertTrue(all(row.strip() == "" for row in rows[25:]))

        t.send_keys("PageDown")
        rows = t.wait_for(lambda rs: "2/2  Page" in rs[r(1)] and "PACK    .LZH" in rs[r(7)])

        t.send_keys("Enter")  # the archive, like a folder
        # (the labels follow the list in the next update of the terminal)
        t.wait_for(lambda rs: "書庫の中" in rs[r(7)] and "Melt" in rs[r(24)])
        t.send_keys("Escape")
        t.wait_for(lambda rs: "INFO :PACK.LZH" in rs[r(3)] and "Copy" in rs[r(24)])

        t.send_keys("PageUp")
        t.wait_for(lambda rs: "INFO :D01.JSW" in rs[r(3)])
        t.send_keys("Enter")
        t.wait_for(lambda rs: "【編集タイトル】" in rs[r(10)])
        t.send_text("新題")
        t.send_keys("Enter")
        t.wait_for(lambda rs: "変更してもよろしいですか？" in rs[r(24)])
        t.send_keys("Enter")
        t.wait_for(lambda rs: "新題題名1" in rs[r(7)] and "Help" in rs[r(24)])

        t.send_keys("h")
        rows = t.wait_for(lambda rs: "【ヘルプメニュー】" in rs[r(3)])
        self.assertIn("文書ファイルの閲覧", rows[r(20)])
        t.send_keys("Space")
        t.wait_for(lambda rs: "タイトルリスト出力" in rs[r(6)])
        t.send_keys("Space")
        t.wait_for(lambda rs: "【ヘルプメニュー】" not in "".join(rs) and "D01     .JSW" in rs[r(7)])

        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        with open(os.path.join(self.dir, "D01.JSW"), "rb") as f:
            self.assertEqual(f.read()[64:74], "新題題名1".encode("cp932") + b"\0")

    def test_the_journey_at_each_size(self):
        for width, height in SIZES:
            with self.subTest(size=f"{width}x{height}"):
                zam.make_doc(os.path.join(self.dir, "D01.JSW"), "題名1")
                self.journey(width, height)

    def test_a_taller_window_shows_more_rows_a_page(self):
        # 80 x 40: rows 7 to 37 hold 31 lines, the frame's bottom edge is
        # row 38, the labels row 39; 40 documents and PACK.LZH are two pages.
        for i in range(17, 41):
            zam.make_doc(os.path.join(self.dir, f"D{i:02d}.JSW"), f"題名{i}")
        t = start_zamorax(self, BINARY, self.dir, width=80, height=40)
        rows = t.capture()
        self.assertIn(" 1/2  Page", rows[1])
        self.assertIn("D31     .JSW", rows[37])
        self.assertTrue(rows[38].startswith("┗"))
        self.assertIn("Help", rows[39])
        steps = [("PageDown", "D32.JSW", "D32     .JSW", " 2/2  Page"), ("Down", "D33.JSW", "D32     .JSW", " 2/2  Page"),
                 ("PageUp", "D01.JSW", "D01     .JSW", " 1/2  Page"), ("Right", "D32.JSW", "D32     .JSW", " 2/2  Page"),
                 ("Home", "D01.JSW", "D01     .JSW", " 1/2  Page"), ("f", "D01.JSW", "D01     .JSW", "41 Files")]
        for key, cursor, first, indicator in steps:
            t.send_keys(key)
            t.wait_for(lambda rs: indicator in rs[1] and first in rs[7] and "INFO :" + cursor in rs[3])
        t.send_keys("f")
        t.settled()
        t.send_keys("v")   # the viewer's box stands on the frame's bottom edge
        t.wait_for(lambda rs: "文書ファイルの表示" in rs[26] and rs[38].startswith("╰") and "Help" in rs[39])
        t.send_keys("Space")
        t.wait_for(lambda rs: rs[38].startswith("┗"))
        t._tmux("resize-window", "-x", "80", "-y", "30")   # 21 lines a page now
        rows = t.wait_for(lambda rs: "Help" in rs[29] and rs[28].startswith("┗") and "D21     .JSW" in rs[27])
        self.assertIn(" 1/2  Page", rows[1])
        t._tmux("resize-window", "-x", "80", "-y", "25")
        rows = t.wait_for(lambda rs: "Help" in rs[24] and "D16     .JSW" in rs[22])
        self.assertIn(" 1/3  Page", rows[1])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_resize_during_a_dialog_repaints_it_and_loses_nothing(self):
        t = start_zamorax(self, BINARY, self.dir, width=80, height=25)
        t.send_keys("Escape")
        t.wait_for("終了しますか？")
        for width, height in [(80, 24), (120, 40), (80, 23), (80, 25), (80, 24)]:
            t._tmux("resize-window", "-x", str(width), "-y", str(height))
            if height < 24:
                t.wait_for("please enlarge it")
                continue
            r = lambda row: term_row(row, height)
            # (tmux moves the old contents up on a shrink: the rows must be drawn again)
            t.wait_for(lambda rs: "終了しますか？" in rs[r(12)] and "Help" in rs[r(24)] and
                       "1/2  Page" in rs[r(1)] and "D05     .JSW" in rs[r(11)] and
                       "ZAMORAX" in rs[0])
        t.send_keys("Right")  # to "No", typed on the smaller screen
        t.send_keys("Enter")
        rows = t.wait_for(lambda rs: "終了しますか？" not in "".join(rs) and "D05     .JSW" in rs[10])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_resize_in_the_archive_view_lays_the_list_out_again_after_it(self):
        t = start_zamorax(self, BINARY, self.dir, width=80, height=25)
        t.send_keys("PageDown")   # the second page: PACK.LZH alone
        t.wait_for("INFO :PACK.LZH")
        t.send_keys("Enter")
        t.wait_for("INNER")
        t._tmux("resize-window", "-x", "80", "-y", "40")
        t.height = 40
        t.wait_for(lambda rs: "Melt" in rs[39] and rs[38].startswith("┗"))
        t.send_keys("Escape")
        # The list saved when the view opened was of 25 rows: drawn again for 40.
        rows = t.wait_for(lambda rs: "Help" in rs[39] and rs[38].startswith("┗") and "INFO :PACK.LZH" in rs[3])
        self.assertIn(" 1/1  Page", rows[1])
        self.assertIn("D01     .JSW", rows[7])
        self.assertNotIn("Help", rows[24])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
