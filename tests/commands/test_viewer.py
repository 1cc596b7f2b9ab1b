# SPDX-License-Identifier: GPL-3.0-or-later
"""The document viewer: the converter's output in a box at the bottom."""
import os
import unittest

from cmdtest import FolderTest, at_quit, listed_names, write_program

TITLE = "文書ファイルの表示"
LINES = ["A\tB", "x" * 100, "y" * 73 + "会zz", "", "fifth"] + ["line%d" % i for i in range(6, 30)]
ROWS = ["SUB", "A.CTL", "B.JBW", "C.JSH", "D.JAC", "E.JAH", "OLD.JAW", "REPORT.JSW", "Z.LZH"]


class ViewerTest(FolderTest):

    def setUp(self):
        super().setUp()
        self.bin = self.subdir("bin")
        self.log = self.path("log")
        out = self.path("converted.txt")
        with open(out, "w", encoding="cp932", newline="\r\n") as f:
            f.write("\n".join(LINES) + "\n")
        body = 'printf "%s|%s|%s\\n" "$(basename "$0")" "$*" "$(pwd)" >> "' + self.log + '"\ncat "' + out + '"\n'
        write_program(os.path.join(self.bin, "conv"), body)
        self.work = self.subdir("work")
        for name in ROWS[1:-1]:
            self.doc(os.path.join(self.work, name), "t")
        with open(os.path.join(self.work, "Z.LZH"), "wb"):
            pass
        self.subdir("work", "SUB")

    def view(self, keys, settings=None):
        if settings is not None:
            self.user_settings(settings + "\n")
        env = {"PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
        res = self.run_keys(keys, cwd=self.work, drives="A=" + self.work, env=env)
        self.assertEnds(res)
        self.assertEqual(listed_names(res.screens[0]), ROWS)
        return res

    def logged(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.rstrip("\n").split("|") for line in f]

    def shown(self, screen, first, count):
        return [screen.text(2, r, 76).rstrip() for r in range(first, first + count)]

    def assertFrame(self, screen, top):
        self.assertEqual(screen.find(TITLE), (31, top))
        for col, row in ((0, top), (79, top), (0, 23), (79, 23), (0, 22)):
            self.assertEqual(screen.attr(col, row), 0xC1, (col, row))

    # The default converter (jstxt -p) is the bundled one, found before PATH
    # (tests/batch/test_batch.py, tests/e2e/test_view_text.py); a converter
    # of the user's gives the lines here.
    def test_the_first_lines_of_the_converter(self):
        res = self.view(["DOWN"] * 7 + ["v", "SPACE", "q"], settings="VIWTOOL = conv -p")
        self.assertEqual(self.logged(), [["conv", "-p REPORT.JSW", self.work]])
        box = res.screens[8]
        self.assertFrame(box, 11)
        lines = self.shown(box, 12, 10)
        self.assertEqual(lines[0], "A       B")
        self.assertEqual(lines[1], "x" * 74)
        self.assertEqual(lines[2], "y" * 73)          # 会 starts at byte 73: cut before it
        self.assertEqual(lines[3], "")
        self.assertEqual(lines[4:], ["fifth", "line6", "line7", "line8", "line9", "line10"])
        self.assertEqual(box.text(1, 22, 78).strip(), "")
        self.assertEqual(box.attr(2, 12), 0xE1)
        self.assertTrue(res.screens[9].same_as(res.screens[7]), res.screens[9].dump())

    def test_viwtool_and_viwline_settings(self):
        # VIWLINE n puts the frame's top edge on row 21 - n; outside 1..21 it is clamped.
        cases = [("5", 16, 5), ("21", 0, 21), ("30", 0, 21), ("0", 20, 1), ("-4", 20, 1)]
        for viwline, top, count in cases:
            with self.subTest(VIWLINE=viwline):
                os.path.exists(self.log) and os.unlink(self.log)
                res = self.view(["DOWN"] * 6 + ["v", "SPACE", "q"],
                                settings="VIWTOOL = conv -q\nVIWLINE = " + viwline)
                self.assertEqual(self.logged(), [["conv", "-q OLD.JAW", self.work]])
                box = res.screens[7]
                self.assertFrame(box, top)
                lines = self.shown(box, top + 1, count)
                self.assertEqual(lines[0], "A       B")
                self.assertEqual(len(lines), count)
                if count == 21:
                    self.assertEqual(lines[-1], "line21")

    def test_other_rows_view_nothing(self):
        keys = []
        for i in (0, 1, 2, 3, 4, 5, 8):
            keys += ["HOME"] + ["DOWN"] * i + ["v"]
        res = self.view(keys + ["q"])
        self.assertEqual(self.logged(), [])
        for s in res.screens[1:-1]:
            self.assertIsNone(s.find(TITLE))
        self.assertIn("Z.LZH", at_quit(res).text(9, 3, 44))   # every key was taken

    def test_a_converter_that_cannot_run_or_fails_is_said_on_row_24(self):
        # What a failing converter printed is shown first, the message after
        # the key that closes the box; without a line there is no box.
        write_program(os.path.join(self.bin, "badconv"), 'echo half\nexit 2\n')
        write_program(os.path.join(self.bin, "mute"), 'exit 2\n')
        cases = [("nosuchtool -p", None, "コマンドを実行できません : nosuchtool"),
                 ("mute", None, "コマンドがエラーで終了しました : mute"),
                 ("badconv", "half", "コマンドがエラーで終了しました : badconv")]
        for tool, printed, message in cases:
            with self.subTest(tool=tool):
                keys = ["DOWN"] * 7 + ["v"] + (["SPACE"] if printed else []) + ["SPACE", "q"]
                res = self.view(keys, settings="VIWTOOL = " + tool)
                if printed:
                    self.assertFrame(res.screens[8], 11)
                    self.assertEqual(self.shown(res.screens[8], 12, 2), [printed, ""])
                said = res.screens[-3]
                self.assertIsNone(said.find(TITLE), "no box")
                self.assertEqual(said.row(24).strip(), message)
                self.assertTrue(res.screens[-2].same_as(res.screens[7]))

    def test_a_converter_named_by_an_absolute_host_path(self):
        # The folder of the converter lies on no drive: the path is the host's.
        conv = os.path.join(self.bin, "conv")
        res = self.view(["DOWN"] * 7 + ["v", "SPACE", "q"], settings="VIWTOOL = " + conv + " -p")
        self.assertEqual(self.logged(), [["conv", "-p REPORT.JSW", self.work]])
        self.assertFrame(res.screens[8], 11)
        self.assertEqual(self.shown(res.screens[8], 12, 1), ["A       B"])
        missing = self.view(["DOWN"] * 7 + ["v", "SPACE", "q"], settings="VIWTOOL = " + conv + "x -p")
        self.assertEqual(missing.screens[8].row(24).strip(), "コマンドを実行できません : " + conv + "x")

    def test_a_settings_file_in_utf8_names_a_converter_in_its_linux_spelling(self):
        # ZAM.CFG as a Linux editor writes it: UTF-8, 〜 as U+301C (the program's
        # name too). A line Shift-JIS cannot hold is left out and said.
        text = self.path("text.txt")
        with open(text, "wb") as f:
            f.write("本文～です\n".encode("cp932"))
        write_program(os.path.join(self.bin, "変換\u301c"), 'printf "%s|%s|%s\\n" "$(basename "$0")" "$*" "$(pwd)" >> "'
                      + self.log + '"\ncat "' + text + '"\n')
        res = self.view(["DOWN"] * 7 + ["v", "SPACE", "q"],
                        settings="VIWTOOL = 変換\u301c -p\nVIWLINE = 5 ; \U0001F600")
        self.assertEqual(self.logged(), [["変換\u301c", "-p REPORT.JSW", self.work]])
        box = res.screens[8]
        self.assertFrame(box, 11)   # VIWLINE stays 10
        self.assertEqual(self.shown(box, 12, 1), ["本文～です"])
        self.assertIn("ZAM.CFG: a line Shift-JIS cannot hold is left out", res.stderr)

    def test_a_document_name_beginning_with_a_dash_is_no_switch(self):
        self.doc(os.path.join(self.work, "-P.JSW"), "t")
        self.user_settings("VIWTOOL = conv -p\n")
        env = {"PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
        res = self.run_keys(["DOWN", "v", "SPACE", "q"], cwd=self.work, drives="A=" + self.work, env=env)
        self.assertEnds(res)
        self.assertEqual(listed_names(res.screens[1])[1], "-P.JSW")
        self.assertEqual(self.logged(), [["conv", "-p " + os.path.join(self.work, "-P.JSW"), self.work]])


if __name__ == "__main__":
    unittest.main()
