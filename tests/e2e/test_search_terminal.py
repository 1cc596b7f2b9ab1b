# SPDX-License-Identifier: GPL-3.0-or-later
"""The title search of the full screen in a real terminal (tmux): "/" asks
on the bottom row, the query typed there brings the results up in the
list's frame (a folder not indexed yet indexed first), ESC gives the list
back as it was, RETURN goes to the document's folder with the cursor on
it; from the archive view the same, ESC giving the view back where it was
and RETURN leaving it for the result."""
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

import needs
import zam
from tmuxterm import start_zamorax

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "archive"))
sys.path.insert(0, os.path.join(HERE, "..", "golden"))
import archkit  # noqa: E402
from goldkit import terminal_grid  # noqa: E402  (cells, their colours and the cursor)
from test_index_shell import slow_io_shim  # noqa: E402


@needs.for_class(lambda: needs.tool("tmux"))
class SearchInTerminal(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zamsearchterm")
        self.addCleanup(shutil.rmtree, self.folder, True)
        zam.make_doc(os.path.join(self.folder, "MEMO.JSW"), "打合せのメモ")
        deep = os.path.join(self.folder, "1998", "KAIGI")
        os.makedirs(deep)
        for i in range(3):
            zam.make_doc(os.path.join(deep, "GIJI%02d.JSW" % i), "第%d回　定例会議　議事録" % (i + 1))
        self.index = os.path.join(self.folder, ".state", "index.db")

    def make_meetings(self):
        """37 more titles of 定例会議, in MANY: with the three of setUp, 40."""
        many = os.path.join(self.folder, "MANY")
        os.makedirs(many)
        for i in range(37):
            zam.make_doc(os.path.join(many, "KAI%02d.JSW" % i), "定例会議　その%d" % i)

    def search(self, screen, query, bottom=24):
        screen.send_keys("/")
        screen.wait_for(lambda rows: rows[bottom].startswith("   題名の検索："))
        screen.send_text(query)
        screen.wait_for(query)
        screen.send_keys("Enter")
        return screen.wait_for(lambda rows: f"検索 : {query}" in rows[1])

    def test_results_esc_back_and_return_to_the_document(self):
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index)
        before = screen.settled()
        rows = self.search(screen, "定例会議")
        rows = screen.settled()
        self.assertIn("（3件）", rows[1])
        self.assertEqual([r.split("┃")[1].replace(" ", "") for r in rows[7:10]],
                         ["GIJI00.JSW", "GIJI01.JSW", "GIJI02.JSW"])
        self.assertIn("第2回　定例会議　議事録", rows[8])
        self.assertIn("A:\\1998\\KAIGI\\GIJI00.JSW", rows[3])
        self.assertTrue(os.path.exists(self.index))
        screen.send_keys("Escape")
        self.assertEqual(screen.settled(), before)

        self.search(screen, "定例会議")
        screen.settled()
        screen.press("Down", "Down")
        self.assertIn("A:\\1998\\KAIGI\\GIJI02.JSW", screen.capture()[3])
        screen.send_keys("Enter")
        rows = screen.wait_for(lambda rows: "A:\\1998\\KAIGI" in rows[1] and "GIJI02" in rows[3])
        self.assertIn("GIJI02.JSW", rows[3])
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)

    def test_return_on_a_file_gone_since_drops_it_and_the_last_gives_the_list_back(self):
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index)
        before = screen.settled()
        self.search(screen, "定例会議")
        screen.settled()
        deep = os.path.join(self.folder, "1998", "KAIGI")
        os.remove(os.path.join(deep, "GIJI01.JSW"))
        screen.press("Down")
        screen.send_keys("Enter")
        screen.wait_for(lambda rows: "ファイルが見つかりません : GIJI01.JSW" in rows[24])
        screen.send_keys("Space")
        rows = screen.wait_for(lambda rows: "（2件）" in rows[1] and "ESC : 検索前に戻る" in rows[24])
        self.assertEqual([r.split("┃")[1].replace(" ", "") for r in rows[7:10]], ["GIJI00.JSW", "GIJI02.JSW", ""])
        self.assertIn("A:\\1998\\KAIGI\\GIJI02.JSW", rows[3])   # the row after it
        for name in ("GIJI02.JSW", "GIJI00.JSW"):
            os.remove(os.path.join(deep, name))
            screen.send_keys("Enter")
            screen.wait_for(lambda rows: "ファイルが見つかりません : " + name in rows[24])
            screen.send_keys("Space")
        # None left: the list as the search found it.
        screen.wait_for(lambda rows: rows == before)
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)
        listed = zam.subprocess.run([zam.binary(), "--index", self.folder], capture_output=True, text=True,
                                    env=dict(os.environ, ZAMORAX_INDEX=self.index))
        # The index forgot them at once: the update finds nothing more gone.
        self.assertIn(" 0 dropped", listed.stdout)

    def test_a_document_renamed_in_the_list_is_found_by_its_new_name(self):
        # The folder is in the index when R renames MEMO.JSW: the search finds
        # NOTE.JSW, and no file is gone since.
        zam.subprocess.run([zam.binary(), "--index", self.folder], check=True, capture_output=True,
                           env=dict(os.environ, ZAMORAX_INDEX=self.index))
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index)
        screen.press("Down")   # the drive's root: 1998, MEMO.JSW
        screen.wait_for(lambda rows: "INFO :MEMO.JSW" in rows[3])
        screen.send_keys("r")
        screen.wait_for("【ファイル名の変更】")
        screen.send_keys("C-k", "Delete", "Delete", "Delete", "Delete")
        screen.send_text("NOTE")
        screen.wait_for("NOTE")
        screen.send_keys("Enter")
        screen.wait_for("変更してもよろしいですか？")
        screen.send_keys("Enter")
        screen.wait_for(lambda rows: "INFO :NOTE.JSW" in rows[3])
        rows = self.search(screen, "打合せ")
        self.assertIn("（1件）", rows[1])
        self.assertIn("A:\\NOTE.JSW", rows[3])
        self.assertNotIn("除きました", rows[24])
        screen.send_keys("Escape")
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)

    def test_what_pack_and_melt_write_is_found_at_once(self):
        # The folder is in the index before Pack makes ARC.LZH and Melt takes
        # PLAN.JSW out of OLD.LZH: both are found as soon as they are there.
        lha = os.path.join(os.path.dirname(zam.binary()), "libexec", "zamorax", "lha")
        zam.make_doc(os.path.join(self.folder, "PLAN.JSW"), "来期の計画書")
        zam.subprocess.run([lha, "a", "OLD", "PLAN.JSW"], cwd=self.folder, check=True, capture_output=True)
        os.remove(os.path.join(self.folder, "PLAN.JSW"))
        zam.subprocess.run([zam.binary(), "--index", self.folder], check=True, capture_output=True,
                           env=dict(os.environ, ZAMORAX_INDEX=self.index))
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index)
        screen.press("Down")   # 1998, MEMO.JSW, OLD.LZH
        screen.wait_for(lambda rows: "INFO :MEMO.JSW" in rows[3])
        screen.send_keys("p")
        screen.wait_for("圧縮するファイルを指定してください")
        screen.send_keys("Enter")
        screen.wait_for("【圧縮ファイル名】")
        screen.send_text("arc")
        screen.wait_for(lambda rows: "arc" in rows[12])
        screen.send_keys("Enter")
        screen.wait_for("指定ファイルを圧縮します")
        screen.send_keys("Enter")
        screen.wait_for(lambda rows: "ARC     .LZH" in "\n".join(rows) and "Copy" in rows[24])
        rows = self.search(screen, "打合せ")
        self.assertIn("（2件）", rows[1])
        screen.send_keys("Escape")
        screen.wait_for(lambda rows: "Copy" in rows[24])
        screen.send_keys("Home")
        for _ in range(4):
            if "INFO :OLD.LZH" in screen.capture()[3]:
                break
            screen.press("Down")
        screen.send_keys("Enter")
        screen.wait_for(lambda rows: "来期の計画書" in "\n".join(rows) and "Melt" in rows[24])
        screen.send_keys("m")
        screen.wait_for("解凍するファイルを指定してください")
        screen.send_keys("Enter")
        screen.wait_for("指定ファイルを解凍します")
        screen.send_keys("Enter")
        screen.wait_for(lambda rows: "Melt" in rows[24] and "指定ファイル" not in "\n".join(rows))
        screen.send_keys("Escape")
        screen.wait_for(lambda rows: "PLAN    .JSW" in "\n".join(rows))
        rows = self.search(screen, "計画書")
        self.assertIn("（2件）", rows[1])
        screen.send_keys("Escape")
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)

    def test_a_taller_window_asks_on_its_last_row_and_pages_its_rows(self):
        # 80 x 40: a page is rows 7 to 37, 31 lines; 40 results are two pages.
        self.make_meetings()
        screen = start_zamorax(self, zam.binary(), self.folder, width=80, height=40, ZAMORAX_INDEX=self.index)
        before = screen.settled()
        self.search(screen, "定例会議", bottom=39)
        rows = screen.settled()
        self.assertIn("（40件）", rows[1])
        self.assertIn("RETURN", rows[39])
        # by path: the three under 1998 first, then KAI00 to KAI27
        self.assertIn("KAI27", rows[37].replace(" ", ""))
        self.assertTrue(rows[38].startswith("┗"))
        screen.send_keys("PageDown")
        rows = screen.wait_for(lambda rows: "KAI28" in rows[7].replace(" ", ""))
        self.assertIn("KAI36", rows[15].replace(" ", ""))
        self.assertIn(" 2/2", rows[1])
        screen.send_keys("Escape")
        self.assertEqual(screen.settled(), before)
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)


    def test_a_slow_first_index_counts_from_its_first_folder_and_esc_stops_it(self):
        # 70 folders of 10 documents, every open and read of them 5 ms: some
        # 7 seconds of reading (as on a network share).
        tree = os.path.join(self.folder, "SLOW")
        for f in range(70):
            os.makedirs(os.path.join(tree, "F%02d" % f))
            for i in range(10):
                zam.make_doc(os.path.join(tree, "F%02d" % f, "D%02d.JSW" % i), "遅い文書")
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index, LD_PRELOAD=slow_io_shim(),
                               SLOW_IO_DIR=tree, SLOW_IO_US="5000",
                               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        screen.send_keys("/")
        screen.wait_for(lambda rows: rows[24].startswith("   題名の検索："))
        screen.send_text("遅い")
        screen.wait_for("遅い")
        screen.send_keys("Enter")
        counting = lambda rows: "題名の索引を作っています" in rows[24]
        first = screen.wait_for(counting)[24]
        # The count grows folder by folder (none is read far ahead of the
        # one written), and ESC is seen within a second or so.
        began = time.time()
        screen.wait_for(lambda rows: counting(rows) and rows[24] != first)
        self.assertLess(time.time() - began, 1.5)
        began = time.time()
        screen.send_keys("Escape")
        rows = screen.wait_for(lambda rows: "索引作りを中止しました" in rows[24])
        self.assertLess(time.time() - began, 2.5)
        self.assertLess(int(re.search(r"（(\d+)件まで）", rows[24]).group(1)), 700)
        screen.send_keys("Enter")
        # What was read stays: the titles of the folders read before the stop, or none.
        rows = screen.wait_for(lambda rows: "該当する文書がありません" in rows[24] or "検索 : 遅い" in rows[1])
        screen.send_keys("Escape" if "検索 : 遅い" in rows[1] else "Enter")
        screen.wait_for(lambda rows: "Help" in rows[24])
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)

    def test_the_results_follow_the_window_and_the_mouse_as_the_list_does(self):
        self.make_meetings()
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index)
        self.search(screen, "定例会議")
        screen.settled()
        screen.press("PageDown", "Down")   # the 18th of 40: KAI14
        # 80 x 40: a page of 31 rows; the cursor's row is on the first now.
        screen._tmux("resize-window", "-x", "80", "-y", "40")
        screen.height = 40
        rows = screen.wait_for(lambda rows: "RETURN" in rows[39] and rows[38].startswith("┗"))
        self.assertIn(" 1/2", rows[1])
        self.assertIn("（40件）", rows[1])
        self.assertIn("KAI27", rows[37].replace(" ", ""))
        self.assertIn("A:\\MANY\\KAI14.JSW", rows[3])
        # A click on a row puts the cursor there; a double click goes to it.
        screen.click(30, 9)
        screen.wait_for(lambda rows: "A:\\1998\\KAIGI\\GIJI02.JSW" in rows[3])
        screen.settled()
        screen.send_keys("Escape")
        # The list below was of 25 rows: it is laid out again for 40.
        rows = screen.wait_for(lambda rows: "Help" in rows[39] and rows[38].startswith("┗")
                               and "PATH :A:\\ " in rows[1])
        self.assertNotIn("Help", rows[24])
        self.search(screen, "定例会議", bottom=39)
        screen.settled()
        screen.click(30, 8)
        screen.click(30, 8)
        rows = screen.wait_for(lambda rows: "PATH :A:\\1998\\KAIGI" in rows[1] and "INFO :GIJI01" in rows[3])
        self.assertIn("Help", screen.settled()[39])
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)

    def test_from_the_archive_view_esc_gives_it_back_and_return_leaves_it(self):
        # PACKED.LZH: 20 members, two pages; its third row from the end is the one sought.
        with open(os.path.join(self.folder, "PACKED.LZH"), "wb") as f:
            f.write(b"".join(archkit.level1_member(b"P%02d.JSW" % i, archkit.document("圧縮した文書 %02d" % i))
                             for i in range(18))
                    + archkit.level1_member(b"PLAN.JSW", archkit.document("定例会議の計画"))
                    + archkit.level1_member(b"P18.JSW", archkit.document("圧縮した文書 18")) + b"\0")
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index)
        # The rows: 1998, MEMO.JSW, PACKED.LZH.
        screen.press("Down", "Down", "Enter")
        screen.wait_for(lambda rows: "Melt" in rows[24] and "P00" in rows[3])
        screen.press("PageDown", "Down")
        view = screen.settled()
        self.assertIn("P17.JSW", view[3])
        self.assertIn(" 2/2", view[1])
        view_cells = terminal_grid(screen)

        rows = self.search(screen, "定例会議")
        rows = screen.settled()
        self.assertIn("（4件）", rows[1])
        self.assertIn(" 1/1", rows[1])   # the results' page, not the view's
        self.assertIn("ESC : 検索前に戻る", rows[24])
        screen.send_keys("Escape")
        self.assertEqual(screen.settled(), view)
        self.assertEqual(terminal_grid(screen), view_cells)
        # The view goes on as it was: its keys act there.
        screen.press("Down")
        self.assertIn("PLAN.JSW", screen.settled()[3])

        # RETURN on a document elsewhere: the view is left for its folder.
        self.search(screen, "定例会議")
        screen.settled()
        # By folder: the member (in A:\\) first, then 1998\\KAIGI's.
        screen.press("Down", "Down")
        self.assertIn("A:\\1998\\KAIGI\\GIJI01.JSW", screen.capture()[3])
        screen.send_keys("Enter")
        rows = screen.wait_for(lambda rows: "A:\\1998\\KAIGI" in rows[1] and "GIJI01" in rows[3])
        self.assertIn("Logdsk", screen.settled()[24])
        # ESC here is the directory list's: the quit question, not a way back.
        screen.send_keys("Escape")
        screen.wait_for("終了しますか")
        screen.send_keys("Enter")
        self.assertEqual(screen.wait_exit(), 0)

    def test_from_the_archive_view_return_on_a_member_opens_its_archive_on_it(self):
        with open(os.path.join(self.folder, "PACKED.LZH"), "wb") as f:
            f.write(archkit.level1_member(b"MAP.JSH", archkit.document("本社の地図"))
                    + archkit.level1_member(b"PLAN.JSW", archkit.document("定例会議の計画")) + b"\0")
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index)
        screen.press("Down", "Down", "Enter")
        screen.wait_for(lambda rows: "Melt" in rows[24] and "MAP.JSH" in rows[3])
        self.search(screen, "計画")
        screen.settled()
        screen.send_keys("Enter")
        rows = screen.wait_for(lambda rows: "PLAN.JSW" in rows[3] and "Melt" in rows[24])
        # One ESC leaves the archive (the view was left before it was opened
        # again): the folder, the cursor on the archive.
        screen.send_keys("Escape")
        rows = screen.wait_for(lambda rows: "PACKED.LZH" in rows[3] and "Logdsk" in rows[24])
        self.assertEqual(rows[1].split(":", 1)[1].split()[0], "A:\\")
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)

    def test_a_result_gone_to_from_a_view_the_window_grew_in_is_drawn_whole(self):
        with open(os.path.join(self.folder, "PACKED.LZH"), "wb") as f:
            f.write(archkit.level1_member(b"MAP.JSH", archkit.document("本社の地図")) + b"\0")
        screen = start_zamorax(self, zam.binary(), self.folder, ZAMORAX_INDEX=self.index)
        screen.press("Down", "Down", "Enter")
        screen.wait_for(lambda rows: "Melt" in rows[24] and "MAP.JSH" in rows[3])
        screen._tmux("resize-window", "-x", "80", "-y", "40")
        screen.height = 40
        screen.wait_for(lambda rows: "Melt" in rows[39])
        self.search(screen, "定例会議", bottom=39)
        screen.settled()
        screen.send_keys("Enter")
        rows = screen.wait_for(lambda rows: "PATH :A:\\1998\\KAIGI" in rows[1] and "Help" in rows[39])
        rows = screen.settled()
        # The frame of 40 rows, not the directory's screen of 25 saved below the view.
        self.assertTrue(rows[38].startswith("┗"), "\n".join(rows))
        self.assertTrue(all(row.startswith("┃") for row in rows[5:38]), "\n".join(rows))
        self.assertNotIn("Help", rows[24])
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
