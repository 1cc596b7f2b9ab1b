# SPDX-License-Identifier: GPL-3.0-or-later
"""The title search of the full screen ("/"), on the scripted console: the
results in the list's frame (the path line saying it is a search, a row a
document, the information line its DOS path), ESC back to the list as it
was, RETURN to the document's folder with the cursor on it or into its
archive on the member, paging and F as in the list; a folder the index
does not hold is indexed first and ESC stops that; a file gone since it was
indexed is dropped with a word; a title written by the program is in the
index at once."""
import os
import sys
import unittest

import zam
from zamkit import FolderCase, LIST_TOP, cursor_line, indicator, info, listed_names

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
import archkit  # noqa: E402

QUERY_ROW = 24


class SearchCase(FolderCase):
    prefix = "zamsearch"

    def setUp(self):
        super().setUp()
        self.db = os.path.join(self.dir, ".state", "index.db")
        self.doc("GIJI01.JSW", "第1回　定例会議　議事録")
        self.doc("YOSAN.JAC", "来年度予算案")
        self.subdir("OLD")
        for i in range(20):
            self.doc("N%02d.JSW" % i, "古い文書 %02d" % i, folder=self.path("OLD"))
        self.doc("N17.JSW", "古い定例会議の記録", folder=self.path("OLD"))
        members = [archkit.level1_member(b"MAP.JSH", archkit.document("本社の地図"), method=b"-lh0-"),
                   archkit.level1_member(b"PLAN.JSW", archkit.document("定例会議の計画"), method=b"-lh0-")]
        with open(self.path("OLD", "PACKED.LZH"), "wb") as f:
            f.write(b"".join(members) + b"\0")

    def run_search(self, keys, **kw):
        env = {"ZAMORAX_INDEX": self.db}
        env.update(kw.pop("env", {}))
        return self.run_keys(keys, drives="A=" + self.dir, env=env, **kw)

    def index(self):
        r = zam.subprocess.run([zam.binary(), "--index", self.dir], capture_output=True,
                               env=dict(os.environ, ZAMORAX_INDEX=self.db))
        self.assertEqual(r.returncode, 0, r.stderr)

    def from_results(self, r, query):
        """The screens from the first that shows the results of query on
        (each a key taken there); the screen at the end of the run is left out."""
        for i, screen in enumerate(r.screens):
            if f"検索 : {query}" in screen.row(1):
                return r.screens[i:-1]
        raise AssertionError("no results screen:\n" + "\n\n".join(s.dump() for s in r.screens))

    def rows(self, screen):
        """(name, title) of the rows on a page."""
        out = []
        for r in range(LIST_TOP, LIST_TOP + 16):
            name = screen.text(2, r, 12).replace(" ", "")
            if not name:
                break
            out.append((name, screen.text(17, r, 60).rstrip()))
        return out


class Results(SearchCase):
    def test_results_come_up_in_the_lists_frame_and_esc_gives_the_list_back(self):
        self.index()
        r = self.run_search(["/", "text:定例会議", "RETURN", "DOWN", "ESC", "q"])
        self.assertExit(r)
        before = r.screens[0]
        self.assertIsNotNone(r.screen_with("題名の検索： 定例会議"))
        shown, moved, after = self.from_results(r, "定例会議")
        self.assertEqual(shown.text(9, 1, 30).rstrip(), "検索 : 定例会議  （3件）")
        # By folder path, then name, then archive order.
        self.assertEqual(self.rows(shown), [("GIJI01.JSW", "第1回　定例会議　議事録"),
                                            ("N17.JSW", "古い定例会議の記録"),
                                            ("PLAN.JSW", "定例会議の計画")])
        self.assertEqual(info(shown).rstrip(), "A:\\GIJI01.JSW")
        self.assertEqual(cursor_line(shown), 0)
        self.assertIn("ESC : 検索前に戻る", shown.row(QUERY_ROW))
        self.assertEqual(info(moved).rstrip(), "A:\\OLD\\N17.JSW")
        self.assertEqual(cursor_line(moved), 1)
        self.assertTrue(after.same_as(before), after.dump())

    def test_the_pages_of_many_results_and_f_as_in_the_list(self):
        self.index()
        r = self.run_search(["/", "text:古い", "RETURN", "ROLLDOWN", "F", "ESC", "q"])
        first, second, files, _ = self.from_results(r, "古い")
        self.assertEqual(indicator(first), " 1/2  Page ")
        self.assertEqual(len(self.rows(first)), 16)
        self.assertEqual(indicator(second), " 2/2  Page ")
        self.assertEqual([name for name, _ in self.rows(second)], ["N16.JSW", "N17.JSW", "N18.JSW", "N19.JSW"])
        self.assertEqual(indicator(files), "   20 Files")

    def test_t_lists_the_results_by_folder_and_says_where_until_the_next_key(self):
        self.index()
        r = self.run_search(["/", "text:定例会議", "RETURN", "t", "RETURN", "DOWN", "ESC", "q"],
                            env={"TMP": None, "TMPDIR": None})
        self.assertExit(r)
        _, question, noted, moved = self.from_results(r, "定例会議")[:4]
        self.assertIn("リストファイルを出力します", question)
        self.assertEqual(noted.row(QUERY_ROW).strip(), "リストファイルを出力しました : A:\\ZAMLST.$$$")
        # The next key takes the note away and acts.
        self.assertIn("ESC : 検索前に戻る", moved.row(QUERY_ROW))
        self.assertEqual(info(moved).rstrip(), "A:\\OLD\\N17.JSW")

        def section(folder, name, title):
            return (b"\r\n===== " + zam.sjis("Ｖolume : なし     Ｄirectory : ") + folder.encode()
                    + b" =====\r\n\r\n" + name + zam.sjis(title) + b"\r\n")
        with open(self.path("ZAMLST.$$$"), "rb") as f:
            self.assertEqual(f.read(), section("A:\\", b"GIJI01  .JSW  ", "第1回　定例会議　議事録")
                             + section("A:\\OLD", b"N17     .JSW  ", "古い定例会議の記録")
                             + section("A:\\OLD\\PACKED.LZH", b"PLAN    .JSW  ", "定例会議の計画"))

    def test_nothing_found_is_said_and_the_list_goes_on(self):
        self.index()
        r = self.run_search(["/", "text:存在しない題名", "RETURN", "RETURN", "q"])
        self.assertExit(r)
        said, after = r.screens[-3], r.screens[-2]
        self.assertIn("該当する文書がありません", said.row(QUERY_ROW))
        self.assertTrue(after.same_as(r.screens[0]), after.dump())


class GoingTo(SearchCase):
    def test_return_goes_to_the_folder_with_the_cursor_on_the_document(self):
        self.index()
        r = self.run_search(["/", "text:定例会議", "RETURN", "DOWN", "RETURN", "q"])
        self.assertExit(r)
        there = r.screens[-2]
        self.assertEqual(there.text(9, 1, 20).rstrip(), "A:\\OLD")
        # N17.JSW is the 19th row (.., then N00 ...): on the second page.
        self.assertEqual(indicator(there), " 2/2  Page ")
        self.assertEqual(listed_names(there)[cursor_line(there)], "N17.JSW")
        self.assertTrue(info(there).startswith("N17.JSW"))

    def test_return_on_a_member_opens_its_archive_on_the_member(self):
        self.index()
        r = self.run_search(["/", "text:定例会議の計画", "RETURN", "RETURN", "ESC", "q"])
        self.assertExit(r)
        inside, back = r.screens[-3], r.screens[-2]
        self.assertEqual(listed_names(inside), ["MAP.JSH", "PLAN.JSW"])
        self.assertEqual(cursor_line(inside), 1)
        self.assertIn("Melt", inside.row(QUERY_ROW))
        # ESC leaves the archive for its folder, the cursor on the archive.
        self.assertEqual(back.text(9, 1, 20).rstrip(), "A:\\OLD")
        self.assertTrue(info(back).startswith("PACKED.LZH"))

    def test_return_on_a_member_finds_it_by_its_stored_folder(self):
        # Both members show as OK.JSW in the view: the second is the one found.
        members = [archkit.level1_member(b"ONE\\OK.JSW", archkit.document("一つ目の覚書"), method=b"-lh0-"),
                   archkit.level1_member(b"TWO\\OK.JSW", archkit.document("二つ目の覚書"), method=b"-lh0-")]
        with open(self.path("TWIN.LZH"), "wb") as f:
            f.write(b"".join(members) + b"\0")
        self.index()
        r = self.run_search(["/", "text:二つ目", "RETURN", "RETURN", "ESC", "q"])
        self.assertExit(r)
        shown, inside = self.from_results(r, "二つ目")[0], r.screens[-3]
        self.assertEqual(self.rows(shown), [("OK.JSW", "二つ目の覚書")])
        self.assertEqual(listed_names(inside), ["OK.JSW", "OK.JSW"])
        self.assertEqual(cursor_line(inside), 1)

    def test_a_file_gone_since_it_was_indexed_is_dropped_with_a_word(self):
        self.index()
        os.remove(self.path("OLD", "N17.JSW"))
        r = self.run_search(["/", "text:定例会議", "RETURN", "RETURN", "ESC", "q"])
        self.assertExit(r)
        said = r.screen_with("見つからなくなった文書 1 件を除きました")
        self.assertIsNotNone(said, "\n\n".join(s.dump() for s in r.screens))
        shown = self.from_results(r, "定例会議")[0]
        self.assertEqual([name for name, _ in self.rows(shown)], ["GIJI01.JSW", "PLAN.JSW"])


class Indexing(SearchCase):
    # While folders are read, the key after the query is looked at (an ESC
    # would stop the reading): these runs give another key first.
    def test_a_folder_not_indexed_yet_is_indexed_first(self):
        r = self.run_search(["/", "text:地図", "RETURN", "DOWN", "ESC", "q"])
        self.assertExit(r)
        self.assertEqual(self.rows(self.from_results(r, "地図")[0]), [("MAP.JSH", "本社の地図")])
        self.assertTrue(os.path.exists(self.db))
        # A folder made since is indexed at the next search.
        self.subdir("NEW")
        self.doc("MAP2.JSW", "支店の地図", folder=self.path("NEW"))
        r = self.run_search(["/", "text:地図", "RETURN", "DOWN", "ESC", "q"])
        self.assertEqual(self.rows(self.from_results(r, "地図")[0]), [("MAP2.JSW", "支店の地図"),
                                                                    ("MAP.JSH", "本社の地図")])

    def test_esc_stops_the_indexing_and_the_next_search_goes_on_with_it(self):
        for f in range(6):
            self.subdir("F%d" % f)
            self.doc("D.JSW", "文書%d" % f, folder=self.path("F%d" % f))
        # ESC while the count shows; the folder read before it stays indexed.
        r = self.run_search(["/", "text:文書", "RETURN", "ESC", "RETURN", "RETURN", "q"])
        self.assertExit(r)
        counting = r.screen_with("題名の索引を作っています")
        self.assertIsNotNone(counting, "\n\n".join(s.dump() for s in r.screens))
        self.assertIn("ESC : 中止", counting.row(QUERY_ROW))
        self.assertIsNotNone(r.screen_with("索引作りを中止しました（2件まで）"))
        self.assertIsNotNone(r.screen_with("該当する文書がありません"))
        r = self.run_search(["/", "text:文書", "RETURN", "DOWN", "ESC", "q"])
        found = self.from_results(r, "文書")[0]
        self.assertEqual([name for name, _ in self.rows(found)].count("D.JSW"), 6)

    def test_a_title_written_by_the_program_is_in_the_index_at_once(self):
        self.index()
        # The edit of YOSAN.JAC (the third row: .., OLD, GIJI01, YOSAN... in DOS order).
        r = self.run_search(["HOME", "DOWN", "DOWN", "DOWN", "RETURN", "text:再", "RETURN", "RETURN", "q"])
        self.assertExit(r)
        self.assertEqual(zam.subprocess.run([zam.binary(), "--search", "再来年度"], capture_output=True,
                                            env=dict(os.environ, ZAMORAX_INDEX=self.db)).returncode, 0)
        again = zam.subprocess.run([zam.binary(), "--index", self.dir], capture_output=True, text=True,
                                   env=dict(os.environ, ZAMORAX_INDEX=self.db))
        self.assertIn(": 0 read, ", again.stdout)


if __name__ == "__main__":
    unittest.main()
