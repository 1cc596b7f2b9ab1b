# SPDX-License-Identifier: GPL-3.0-or-later
"""The title list: one section appended to ZAMLST.$$$ per confirmed run,
byte for byte, and where it went said on row 24 until the next key."""
import os
import unittest

import zam
from cmdtest import FolderTest, at_quit

LIST = "ZAMLST.$$$"
CANNOT_OPEN = "リストファイルがオープンできません"
WRITTEN = "リストファイルを出力しました : "
NO_TMP = {"TMP": None, "TMPDIR": None}   # and /tmp lies on no drive
LINES = (b"A       .CTL  T\r\n"
         b"E       .JSW  \r\n"
         b"REPORT  .JSW  " + zam.sjis("会議録") + b"\r\n")


def section(path, label=None, lines=LINES):
    volume = zam.sjis("なし") if label is None else label.encode()
    return (b"\r\n===== " + zam.sjis("Ｖ") + b"olume : " + volume + b"     "
            + zam.sjis("Ｄ") + b"irectory : " + path.encode() + b" =====\r\n\r\n" + lines)


class TitleListTest(FolderTest):

    def setUp(self):
        super().setUp()
        self.doc("REPORT.JSW", "会議録")
        self.doc("A.CTL", "T")
        self.doc("E.JSW", "")
        self.subdir("SUB")
        with open(self.path("Z.LZH"), "wb"):
            pass

    def list_file(self, *parts):
        p = self.path(*parts, LIST)
        if not os.path.exists(p):
            return None
        with open(p, "rb") as f:
            return f.read()

    def test_two_runs_append_two_sections_in_the_current_directory(self):
        res = self.run_keys(["t", "RETURN", "t", "RETURN", "HOME", "q"], env=NO_TMP)
        self.assertEnds(res)
        question = res.screens[1]
        self.assertIn("リストファイルを出力します", question)
        self.assertIn("よろしいですか？", question)
        self.assertEqual(self.list_file(), section("A:\\") * 2)
        for said in (res.screens[2], res.screens[4]):
            self.assertEqual(said.row(24).strip(), WRITTEN + "A:\\ZAMLST.$$$")
            self.assertIsNone(said.find("よろしいですか？"), "the question's box is closed")
        self.assertIn(" Copy ", res.screens[3].row(24), "the next key takes the note away and acts")
        self.assertEqual(at_quit(res).text(9, 1, 4), "A:\\ ")
        self.assertTrue(at_quit(res).same_as(res.screens[0]), at_quit(res).dump())

    def test_tmp_names_the_directory(self):
        self.subdir("TEMP")
        self.subdir("ソ")   # its Shift-JIS name ends in 5Ch, which is no separator
        cases = [(self.path("TEMP"), ("TEMP",)), (self.dir, ()), (self.path("ソ"), ("ソ",))]
        for tmp, where in cases:
            with self.subTest(TMP=tmp):
                res = self.run_keys(["t", "RETURN", "q"], env={"TMP": tmp})
                self.assertEnds(res)
                self.assertEqual(self.list_file(*where), section("A:\\"))
                os.unlink(self.path(*where, LIST))
                self.assertFalse(any(n.upper() == LIST for n in os.listdir(self.dir)))

    def test_without_tmp_the_host_tmpdir(self):
        # TMP, else TMPDIR: the first that lies on a drive; the note names it.
        tmpdir = self.subdir("TD")
        cases = [({"TMP": None, "TMPDIR": tmpdir}, ("TD",)),
                 ({"TMP": "/nowhere/on/a/drive", "TMPDIR": tmpdir}, ("TD",)),
                 ({"TMP": self.dir, "TMPDIR": tmpdir}, ())]
        for env, where in cases:
            with self.subTest(env=env):
                res = self.run_keys(["t", "RETURN", "q"], env=env)
                self.assertEnds(res)
                self.assertEqual(self.list_file(*where), section("A:\\"))
                os.unlink(self.path(*where, LIST))
                self.assertEqual(at_quit(res).row(24).strip(),
                                 WRITTEN + "A:\\" + "".join(w + "\\" for w in where) + LIST)

    def test_a_subdirectory_without_tmp(self):
        self.doc(os.path.join("SUB", "IN.JSW"), "inner")
        res = self.run_keys(["RETURN", "t", "RETURN", "q"], env=NO_TMP)
        self.assertEnds(res)
        self.assertEqual(self.list_file("SUB"), section("A:\\SUB", lines=b"IN      .JSW  inner\r\n"))
        self.assertIsNone(self.list_file())

    def test_volume_labels(self):
        for label, shown in (("MYDISK", "MYDISK"), ("LONGLABEL1", "LONGLABE.L1")):
            with self.subTest(label=label):
                res = self.run_keys(["t", "RETURN", "q"], drives="A=%s:%s" % (self.dir, label),
                                    env=NO_TMP)
                self.assertEnds(res)
                self.assertEqual(self.list_file(), section("A:\\", shown))
                os.unlink(self.path(LIST))

    def test_no_writes_nothing(self):
        res = self.run_keys(["t", "RIGHT", "RETURN", "q"], env=NO_TMP)
        self.assertEnds(res)
        self.assertIsNone(self.list_file())
        self.assertTrue(at_quit(res).same_as(res.screens[0]))

    def test_a_list_file_that_cannot_be_opened(self):
        self.subdir("T")
        victim = self.path("victim")
        with open(victim, "wb") as f:
            f.write(b"keep")
        os.symlink(victim, self.path("T", LIST))
        for tmp in (self.path("T"), self.path("MISSING")):
            with self.subTest(TMP=tmp):
                res = self.run_keys(["t", "RETURN", "SPACE", "q"], env={"TMP": tmp})
                self.assertEnds(res)
                shown = res.screens[2]
                self.assertIn(CANNOT_OPEN, shown.row(24))
                self.assertEqual(shown.attr(shown.find(CANNOT_OPEN)[0], 24), 0xE3)
                self.assertFalse(at_quit(res).find(CANNOT_OPEN))
                with open(victim, "rb") as f:
                    self.assertEqual(f.read(), b"keep")
                self.assertIsNone(self.list_file())

    def test_critical_error_while_opening(self):
        tmp = self.subdir("T")
        retried = self.run_keys(["t", "RETURN", "SPACE", "q"], env={"TMP": tmp},
                                faults="open:%s@1=crit2" % LIST)
        self.assertEnds(retried)
        self.assertIn("ドライブの準備が出来ていません", retried.screens[2])
        self.assertEqual(self.list_file("T"), section("A:\\"))
        os.unlink(self.path("T", LIST))
        abandoned = self.run_keys(["t", "RETURN", "ESC", "q"], env={"TMP": tmp},
                                  faults="open:%s@*=crit2" % LIST)
        self.assertEnds(abandoned)
        self.assertIsNone(self.list_file("T"))
        self.assertNotIn(CANNOT_OPEN, at_quit(abandoned).row(24))


if __name__ == "__main__":
    unittest.main()
