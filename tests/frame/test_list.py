# SPDX-License-Identifier: GPL-3.0-or-later
"""The main screen: the frame, the information line, paging at the page
edges, the key table, leaving the program and reloading after a command."""
import os
import shutil
import subprocess
import tempfile
import unittest

import needs
import zam
from framekit import FolderCase, NOP, names, title, cursor_line, info, indicator, shown
from zamkit import write_program

LIBEXEC_LHA = os.path.join(os.environ.get("ZAMORAX_LIBEXEC", ""), "lha")


def nops(keys):
    """Keys that change nothing, each followed by a step without a key."""
    return [k for key in keys for k in (key, NOP)]


def numbered(case, count, start=0):
    """count documents N000.JSW... in case.dir (with ".." that is count + 1 rows)."""
    for i in range(start, start + count):
        case.doc(f"N{i:03d}.JSW", f"題{i}")


class Frame(FolderCase):
    def test_frame_texts_and_info_line(self):
        self.doc("REPORT.JSW", "報告書", size=2048)
        zam.set_mtime(self.path("REPORT.JSW"), 1993, 4, 8, 13, 5)
        self.subdir("SUB")
        zam.set_mtime(self.path("SUB"), 2001, 1, 1, 0, 30)
        r = self.run_keys(["DOWN", "DOWN", "q"])
        self.assertExit(r, 0)
        s = r.screens[0]
        self.assertEqual(s.text(25, 0, 14), "ZAMORAX  V1.70")
        self.assertEqual(s.attr(25, 0), 0xC1)
        self.assertEqual(s.text(61, 0, 14), "98-03-05 09:07")
        self.assertEqual((s.cell(0, 0), s.cell(78, 0), s.cell(0, 23), s.cell(78, 23)), ("┏", "┓", "┗", "┛"))
        self.assertEqual(s.attr(0, 0), 0xA1)
        self.assertEqual((s.cell(14, 4), s.cell(14, 23), s.cell(0, 2), s.cell(78, 4)), ("┳", "┻", "┠", "┫"))
        self.assertEqual(s.text(3, 1, 6), "PATH :")
        self.assertEqual(s.text(3, 3, 6), "INFO :")
        self.assertEqual(s.text(2, 5, 12), "ﾛ FileName ﾛ")
        self.assertEqual(s.text(17, 5, 60), "ﾛ" * 24 + " T I T L E " + "ﾛ" * 25)
        self.assertEqual(s.attr(17, 5), 0xC1)
        self.assertTrue(s.text(9, 1, 56).startswith("A:\\"))
        self.assertEqual(s.attr(9, 1), 0xE1)
        self.assertEqual(info(s), "..              -------  " + info(s)[25:])
        self.assertEqual(s.text(64, 3, 12), "ディレクトリ")
        sub = r.screens[1]
        self.assertEqual(info(sub), "SUB             -------  01-01-01   00:30 AM")
        doc = r.screens[2]
        self.assertEqual(info(doc), "REPORT.JSW         2048  93-04-08   01:05 PM")
        self.assertEqual(doc.text(64, 3, 12), "　一太郎文書")
        self.assertEqual(cursor_line(doc), 2)
        self.assertEqual(doc.attr(17, 9), 0xE5)

    def test_kind_labels(self):
        self.doc("A.JSH", "図")
        self.doc("B.JAC", "表")
        open(self.path("C.LZH"), "wb").close()
        r = self.run_keys(["DOWN", "DOWN", "DOWN", "q"])
        labels = [s.text(64, 3, 12) for s in r.screens[1:4]]
        self.assertEqual(labels, ["　　花子図形", "三四郎シート", "圧縮ファイル"])

    def test_deep_path_stays_on_its_row(self):
        # About 69 characters in DOS form ("A:\\TMP\\ZAMFRA~1" and six parts),
        # its parent about 60.
        deep = os.path.join(self.dir, *["LONGPART"] * 6)
        deepest = os.path.join(deep, *["LONGPART"] * 4)
        os.makedirs(deepest)
        r = self.run_keys(["q"], cwd=deepest)
        self.assertExit(r, 0)
        s = r.screens[0]
        self.assertEqual(s.cell(78, 1), "┃")
        self.assertEqual(s.row(2)[:2], "┠─")
        self.assertEqual(s.text(65, 1, 11), " 1/1  Page ")
        # The path stops before the page indicator, one blank between them.
        self.assertNotEqual(s.cell(63, 1), " ")
        self.assertEqual(s.cell(64, 1), " ")
        r = self.run_keys(["RETURN", "q"], cwd=deep)   # up to a shorter path
        self.assertExit(r, 0)
        start, up = r.screens[0], r.screens[1]
        self.assertTrue(info(up).startswith("LONGPART "), "one level up, on the folder left")
        for screen in (start, up):
            self.assertEqual(screen.text(64, 1, 12), "  1/1  Page ")


class Paging(FolderCase):
    """Forty rows: ".." and N000-N038, pages of 16."""

    def setUp(self):
        super().setUp()
        numbered(self, 39)

    def where(self, keys):
        r = self.run_keys(keys + ["q"])
        self.assertExit(r, 0)
        s = r.screens[-2]
        return names(s)[0], cursor_line(s), indicator(s)

    def test_edges(self):
        cases = [
            ("start", [], ("..", 0, " 1/3  Page ")),
            ("ROLL UP on the first page", ["DOWN"] * 9 + ["ROLLUP"], ("..", 0, " 1/3  Page ")),
            ("LEFT on the first page", ["DOWN"] * 9 + ["LEFT"], ("..", 0, " 1/3  Page ")),
            ("ROLL DOWN", ["DOWN"] * 3 + ["ROLLDOWN"], (shown("N015.JSW"), 0, " 2/3  Page ")),
            ("RIGHT", ["RIGHT"], (shown("N015.JSW"), 0, " 2/3  Page ")),
            ("ROLL DOWN on the last page", ["ROLLDOWN", "ROLLDOWN"] + ["ROLLDOWN"], (shown("N031.JSW"), 7, " 3/3  Page ")),
            ("ROLL UP from page 3", ["ROLLDOWN", "ROLLDOWN", "DOWN", "ROLLUP"], (shown("N015.JSW"), 0, " 2/3  Page ")),
            ("DOWN past line 15", ["DOWN"] * 16, (shown("N015.JSW"), 0, " 2/3  Page ")),
            ("UP above line 0", ["DOWN"] * 16 + ["UP"], ("..", 15, " 1/3  Page ")),
            ("UP on row 0", ["UP", NOP], ("..", 0, " 1/3  Page ")),
            ("DOWN on the last row", ["ROLLDOWN"] * 3 + ["DOWN", NOP], (shown("N031.JSW"), 7, " 3/3  Page ")),
            ("HOME", ["ROLLDOWN", "ROLLDOWN", "DOWN", "HOME"], ("..", 0, " 1/3  Page ")),
            ("keys with KANA, GRPH, SHIFT do nothing",
             nops(["K-DOWN", "K-ROLLDOWN", "G-DOWN", "S-DOWN", "C-DOWN", "K-RETURN", "K-ESC"]),
             ("..", 0, " 1/3  Page ")),
        ]
        for what, keys, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.where(keys), expected)

    def test_f_switches_the_indicator_at_once(self):
        r = self.run_keys(["f", "ROLLDOWN", "f", "q"])
        self.assertExit(r, 0)
        self.assertEqual([indicator(s) for s in r.screens[:4]],
                         [" 1/3  Page ", "   40 Files", "   40 Files", " 2/3  Page "])

    def test_cursor_line_is_the_only_reverse_line(self):
        r = self.run_keys(["DOWN", "DOWN", "DOWN", "UP", "q"])
        self.assertEqual([cursor_line(s) for s in r.screens[:5]], [0, 1, 2, 3, 2])
        s = r.screens[4]
        self.assertEqual(s.attr(2, 9), 0xE5)
        self.assertEqual(s.attr(2, 10), 0xE1)


class Ending(FolderCase):
    def setUp(self):
        super().setUp()
        numbered(self, 20)

    def test_q_ends_without_a_question(self):
        r = self.run_keys(["q"])
        self.assertExit(r, 0)
        self.assertEqual(len(r.screens), 2)
        self.assertEqual(r.last.row(0).strip(), "", "the screen is cleared at the end")
        self.assertTrue(r.last.cursor[0], "the cursor is shown again")

    def test_esc_question(self):
        r = self.run_keys(["DOWN", "DOWN", "ESC", "RETURN"])
        self.assertExit(r, 0)
        ask = r.screens[3]
        self.assertEqual(ask.text(25, 12, 14), "終了しますか？")
        self.assertEqual((ask.cell(20, 11), ask.attr(20, 11)), ("╭", 0x41))
        self.assertEqual(ask.text(44, 12, 11), " Yes   N o ")
        self.assertEqual(ask.attr(44, 12), 0xE5)

    def test_no_and_esc_restore_the_screen_exactly(self):
        for answer in (["RIGHT", "RETURN"], ["ESC"]):
            with self.subTest(answer=answer):
                r = self.run_keys(["DOWN", "DOWN", "ESC"] + answer + ["DOWN", "q"])
                self.assertExit(r, 0)
                before = r.screens[2]
                after = r.screens[2 + 1 + len(answer)]
                self.assertTrue(before.same_as(after), after.dump())
                self.assertEqual(cursor_line(r.screens[-2]), 3, "the list goes on")


class KeyTable(FolderCase):
    """Every command key reaches its command (seen by the command's first screen)."""

    def setUp(self):
        super().setUp()
        self.doc("A.JSW", "一")
        self.doc("B.JSW", "二")

    def test_directory_list_keys(self):
        cases = [
            (["c"], "コピー元のファイルを指定して下さい"), (["F1"], "コピー元のファイルを指定して下さい"),
            (["d"], "クリアするデータファイルを指定して下さい"), (["F2"], "クリアするデータファイルを指定して下さい"),
            (["s"], "ソート条件は？"), (["F3"], "ソート条件は？"),
            (["DOWN", "r"], "【ファイル名の変更】"), (["DOWN", "F4"], "【ファイル名の変更】"),
            (["l"], "変更ドライブを入力してください"), (["F6"], "変更ドライブを入力してください"),
            (["p"], "圧縮するファイルを指定してください"), (["F7"], "圧縮するファイルを指定してください"),
            (["h"], "【ヘルプメニュー】"), (["HELP"], "【ヘルプメニュー】"), (["F10"], "【ヘルプメニュー】"),
            (["t"], "リストファイルを出力します"), (["S-F1"], "リストファイルを出力します"),
            (["DOWN", "RETURN"], "【編集タイトル】"),
        ]
        for keys, text in cases:
            with self.subTest(keys=keys):
                r = self.run_keys(keys + ["ESC"])
                shown_after = r.screens[len(keys)]
                self.assertIn(text, shown_after, shown_after.dump())

    def test_a_sort_that_succeeds_returns_to_the_first_page(self):
        numbered(self, 20, start=2)
        r = self.run_keys(["ROLLDOWN", "DOWN", "s", "n", "d", "q"])   # by name, descending
        self.assertExit(r, 0)
        s = r.screens[-2]
        self.assertEqual((indicator(s), cursor_line(s)), (" 1/2  Page ", 0))
        self.assertEqual(names(s)[:3], ["..", shown("N021.JSW"), shown("N020.JSW")])
        self.assertTrue(info(s).startswith(".. "))

    def test_rename_refuses_directories(self):
        r = self.run_keys(["r", "q"])  # the cursor is on ".."
        self.assertExit(r, 0)
        self.assertNotIn("【ファイル名の変更】", r.screens[1])

    def test_other_keys_do_nothing(self):
        keys = nops(["S-F2", "S-F5", "C-F1", "G-q", "K-q", "TAB", "SPACE", "z", "INS", "DEL", "XFER", "NFER"])
        r = self.run_keys(keys + ["q"])
        self.assertExit(r, 0)
        first = r.screens[0]
        for s in r.screens[1:len(keys) + 1]:
            self.assertEqual(names(s), names(first))
            self.assertEqual(cursor_line(s), 0)
            self.assertEqual(s.row(24), first.row(24))


@needs.for_class(lambda: needs.executable(LIBEXEC_LHA, "the bundled archiver"))
class ArchiveList(FolderCase):
    def setUp(self):
        super().setUp()
        work = self.subdir("PACKWORK")
        self.doc("IN1.JSW", "中の一", folder=work)
        self.doc("IN2.JSW", "中の二", folder=work)
        subprocess.run([LIBEXEC_LHA, "u", "-m", "ARC.LZH", "IN1.JSW", "IN2.JSW"], cwd=work,
                       check=True, stdout=subprocess.DEVNULL)
        shutil.move(os.path.join(work, "ARC.LZH"), self.path("ARC.LZH"))
        shutil.rmtree(work)
        self.doc("OUT.JSW", "外")
        # Rows: "..", OUT.JSW, ARC.LZH.

    def test_q_and_esc_return_to_the_directory_list(self):
        for leave in ("q", "ESC"):
            with self.subTest(leave=leave):
                r = self.run_keys(["DOWN", "DOWN", "RETURN", leave, "q"])
                self.assertExit(r, 0)
                inside = r.screens[3]
                self.assertEqual(names(inside), [shown("IN1.JSW"), shown("IN2.JSW")])
                self.assertEqual(title(inside, 1), "中の二")
                back = r.screens[4]
                self.assertEqual(names(back), ["..", shown("OUT.JSW"), shown("ARC.LZH")])
                self.assertEqual(cursor_line(back), 2)

    def test_keys_inside_the_archive(self):
        cases = [
            (["m"], "ESC", True), (["F9"], "ESC", True),    # extract: the selection prompt
            (["v"], None, False), (["s"], None, False), (["l"], None, False), (["RETURN"], None, False),
            (["r"], None, False), (["c"], None, False),
        ]
        for keys, close, prompts in cases:
            with self.subTest(keys=keys):
                r = self.run_keys(["DOWN", "DOWN", "RETURN"] + keys + ([close] if close else []) + ["q", "q"])
                self.assertExit(r, 0)
                after = r.screens[3 + len(keys)]
                self.assertEqual(names(after)[:2], [shown("IN1.JSW"), shown("IN2.JSW")])
                self.assertEqual("するファイルを指定して" in after.row(24), prompts, after.dump())
                self.assertNotIn("ソート条件は？", after)
                self.assertNotIn("変更ドライブを入力してください", after)
                self.assertNotIn("【編集タイトル】", after)


@needs.for_class(lambda: needs.executable(LIBEXEC_LHA, "the bundled archiver"))
class Reload(FolderCase):
    def test_after_packing_the_list_reloads_on_its_first_row(self):
        numbered(self, 20)
        # Page 2, the document N016 under the cursor, packed alone.
        keys = ["ROLLDOWN", "DOWN", "DOWN", "p", "RETURN", "text:NEW", "RETURN", "RETURN", "q"]
        r = self.run_keys(keys)
        self.assertExit(r, 0)
        self.assertTrue(os.path.exists(self.path("NEW.LZH")))
        s = r.screens[-2]
        self.assertEqual(cursor_line(s), 0)
        self.assertEqual(indicator(s), " 1/2  Page ")
        self.assertEqual(names(s)[0], "..")
        self.assertTrue(info(s).startswith(".. "))

    def test_after_returning_through_parent_the_reload_still_starts_at_the_top(self):
        # ".." + S00-S19 + Z.JSW: S18 is row 19 (page 2, line 3), Z.JSW row 21.
        for i in range(20):
            self.subdir(f"S{i:02d}")
        self.doc("Z.JSW", "z")
        keys = ["ROLLDOWN", "DOWN", "DOWN", "DOWN", "RETURN", "RETURN",   # into S18 and back
                "DOWN", "DOWN", "p", "RETURN", "text:NEW", "RETURN", "RETURN", "q"]
        r = self.run_keys(keys)
        self.assertExit(r, 0)
        back = r.screens[6]
        self.assertEqual((cursor_line(back), indicator(back), names(back)[3]), (3, " 2/2  Page ", "S18"))
        s = r.screens[-2]
        self.assertEqual((cursor_line(s), indicator(s), names(s)[0]), (0, " 1/2  Page ", ".."))
        self.assertTrue(info(s).startswith(".. "))

    def test_reload_that_finds_nothing_asks_the_quit_question(self):
        numbered(self, 1)
        root = self.dir
        # The searches of the reload fail: nothing to list.
        keys = ["p", "RETURN", "text:NEW", "RETURN", "RETURN", "SPACE", "RETURN"]
        # Loading made four "*.*" calls and one "*.LZH" call.
        r = self.run_keys(keys, drives=f"A={root}", faults="find:*.*@5+=fail,find:*.LZH@2+=fail")
        self.assertExit(r, 0)
        self.assertTrue(any("対象ファイルがありません" in s.row(24) for s in r.screens))
        self.assertTrue(any("終了しますか？" in s for s in r.screens))


class ReloadOnTheCursorsName(FolderCase):
    """Ctrl+R, and the return of the shell, read the folder again and show
    the page that now holds the name under the cursor, the cursor on it."""

    def setUp(self):
        super().setUp()
        self.tools = tempfile.mkdtemp(prefix="zamtools")
        self.addCleanup(shutil.rmtree, self.tools, True)
        self.stage = os.path.join(self.tools, "stage")

    def fresh_folders(self):
        """The folder as ".." and N000-N019 (N010 is row 11, on page 1; N018
        row 19, on page 2), and A000-A007 set aside for a program to move in."""
        for f in os.listdir(self.dir):
            os.remove(self.path(f))
        numbered(self, 20)
        shutil.rmtree(self.stage, True)
        os.mkdir(self.stage)
        for i in range(8):
            self.doc(f"A{i:03d}.JSW", f"前{i}", folder=self.stage)

    def test_the_page_of_the_name_after_the_folder_changed(self):
        on_n010, on_n018 = ["DOWN"] * 11, ["ROLLDOWN"] + ["DOWN"] * 3
        n = [shown(f"N{i:03d}.JSW") for i in range(20)]
        shell, ctrl_r = ["x"], ["v", "SPACE", "C-R"]   # the viewer's converter changes the folder
        cases = [
            # what, keys to the row, the change, what reloads, (indicator, page, cursor line, name)
            ("eight documents before it", on_n010, 'mv "%s"/* .' % self.stage, shell,
             (" 2/2  Page ", n[7:], 3, "N010.JSW")),
            ("the same by Ctrl+R", on_n010, 'mv "%s"/* .' % self.stage, ctrl_r,
             (" 2/2  Page ", n[7:], 3, "N010.JSW")),
            ("ten documents before it gone", on_n018, "rm N00?.JSW", shell,
             (" 1/1  Page ", [".."] + n[10:], 9, "N018.JSW")),
            ("nothing changed, on page 2", on_n018, "", ["C-R"],
             (" 2/2  Page ", n[15:], 3, "N018.JSW")),
            ("the name itself gone", on_n018, "rm N018.JSW", shell,
             (" 1/2  Page ", [".."] + n[:15], 0, "..")),
        ]
        for what, to_row, change, reload, (page_no, page, line, name) in cases:
            with self.subTest(what):
                self.fresh_folders()
                changer = write_program(os.path.join(self.tools, "change"), change + "\n")
                self.user_settings("VIWTOOL = change\n")
                env = {"PATH": self.tools + ":" + os.environ.get("PATH", "/usr/bin:/bin"), "COMSPEC": changer}
                r = self.run_keys(to_row + reload + ["q"], env=env)
                self.assertExit(r, 0)
                s = r.screens[-2]
                self.assertEqual(indicator(s), page_no, s.dump())
                self.assertEqual(names(s), page)
                self.assertEqual(cursor_line(s), line)
                self.assertEqual(info(s).split()[0], name)


if __name__ == "__main__":
    unittest.main()
