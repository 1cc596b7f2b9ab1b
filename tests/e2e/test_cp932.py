# SPDX-License-Identifier: GPL-3.0-or-later
"""Japanese text exactly as users write it, on a real terminal (tmux): every
row of code page 932 drawn in the list and the edit field, typed into a
title and stored; names in the Linux spelling of the characters with two
Unicode spellings listed, packed and melted back onto their own files."""
import os
import subprocess
import time
import unicodedata
import unittest

import needs
import zam
from tmuxterm import start_zamorax
from zamkit import FolderCase, shown

BINARY = zam.binary()
SETTLE = 0.25

# The first and last character of each row of code page 932, and both codes
# of doubled characters: (Shift-JIS bytes, the characters shown).
# Ambiguous-width characters get their second cell filled: a space, or the
# line a ruled line goes on with (╂─).
ROWS = [
    ("JIS.JSW", b"\x81\x40\x84\xbe\x88\x9f\xea\xa4", "　╂─亜熙"),   # JIS X 0208: 8140h 84BEh 889Fh EAA4h
    ("NEC.JSW", b"\x87\x40\x87\x9c", "① ∪"),                         # NEC row 13: 8740h 879Ch
    ("SEL.JSW", b"\xed\x40\xee\xfc", "纊＂"),                         # NEC-selected IBM: ED40h EEFCh
    ("IBM.JSW", b"\xfa\x40\xfc\x4b", "ⅰ 黑"),                         # IBM: FA40h FC4Bh
    ("TWO.JSW", b"\xfb\xfc\xee\xe0\xfa\xb1\xed\x95", "髙髙﨑﨑"),       # both codes of 髙 and 﨑
]


def columns(text):
    """Terminal columns of text (East Asian wide and full-width characters take two)."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


@needs.for_class(lambda: needs.tool("tmux"))
class Cp932OnTerminal(FolderCase):
    prefix = "zamcp932"

    def open_row(self, t, name):
        """Down until the info line names name, then RETURN."""
        for _ in range(20):
            if name in t.capture()[3]:
                break
            t.press("Down", settle=SETTLE)
        t.press("Enter", settle=SETTLE)

    def row_of(self, rows, name):
        """The screen row that lists name (NAME.EXT), or whose title holds it."""
        for i, r in enumerate(rows[7:23], 7):
            if shown(name) in r:
                return i
        self.fail(name + " is not listed:\n" + "\n".join(rows))

    def cells(self, row):
        """The name and title columns of a list line."""
        parts = row.split("┃")
        self.assertGreaterEqual(len(parts), 3, row)
        return parts[1].strip(" "), parts[2].strip(" ")

    def test_every_row_is_drawn_and_what_is_typed_is_stored(self):
        for name, title, _ in ROWS:
            zam.make_doc(self.path(name), title)
        zam.make_doc(self.path("NAME.JSW"), "髙橋様")
        t = start_zamorax(self, BINARY, self.dir)
        rows = t.settled(SETTLE)
        frame = None
        for name, _, text in ROWS + [("NAME.JSW", None, "髙橋様")]:
            row = rows[self.row_of(rows, name)]
            self.assertEqual(self.cells(row), (shown(name), text), row)
            # Every line keeps its width: the right frame stands in one column.
            end = columns(row[:row.rstrip().rfind("┃")])
            frame = end if frame is None else frame
            self.assertEqual(end, frame, row)
        # The edit field shows the title; a pasted 﨑 and 〜 (U+301C, as Linux
        # input methods write it) are stored in Shift-JIS: FAB1h and 8160h.
        self.open_row(t, "NAME.JSW")
        rows = t.wait_for("【編集タイトル】")
        self.assertIn("髙橋様", rows[11])
        x = t.cursor()[0]
        t.send_keys("Right", "Right", "Right")   # past the three characters
        t.wait_for(lambda rows: t.cursor()[0] == x + 6)
        t.send_text("﨑\u301c")
        t.wait_for(lambda rows: "髙橋様﨑～" in rows[11])
        t.press("Enter", settle=SETTLE)
        t.wait_for("変更してもよろしいですか？")
        t.send_keys("Enter")
        t.wait_for(lambda rows: "【編集タイトル】" not in "".join(rows))
        with open(self.path("NAME.JSW"), "rb") as f:
            self.assertEqual(f.read()[64:76], zam.sjis("髙橋様") + b"\xfa\xb1\x81\x60" + b"\0\0")
        rows = t.settled(SETTLE)
        self.assertEqual(self.cells(rows[self.row_of(rows, "NAME.JSW")])[1], "髙橋様﨑～")
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        listed = subprocess.run([BINARY, "--list", "NAME.JSW", "TWO.JSW"], cwd=self.dir, capture_output=True,
                                text=True)
        self.assertEqual([line.split("\t")[3] for line in listed.stdout.splitlines()], ["髙橋様﨑～", "髙髙﨑﨑"])

    def test_linux_spellings_are_listed_packed_and_melted_back_onto_their_files(self):
        wave, minus = "\u301c1.JSW", "\u22121.JSW"   # 〜 and − as Linux writes them
        for name, title in ((wave, "波ダッシュ"), (minus, "マイナス")):
            zam.make_doc(self.path(name), title, size=900)
        t = start_zamorax(self, BINARY, self.dir)
        rows = t.settled(SETTLE)
        # Their own DOS names (8160h, 817Ch), no aliases.
        self.assertEqual(self.cells(rows[self.row_of(rows, "波ダッシュ")]), ("～1     .JSW", "波ダッシュ"))
        self.assertEqual(self.cells(rows[self.row_of(rows, "マイナス")]), ("－1     .JSW", "マイナス"))
        t.press("p", settle=SETTLE)
        t.wait_for("圧縮するファイルを指定してください")
        t.press("Space", "Down", "Space", "Enter", settle=SETTLE)
        t.wait_for("【圧縮ファイル名】")
        t.send_text("X")
        t.press("Enter", settle=SETTLE)
        t.wait_for("指定ファイルを圧縮します")
        t.send_keys("Enter")
        t.wait_for("X       .LZH", timeout=20)
        with open(self.path("X.LZH"), "rb") as f:
            archive = f.read()
        self.assertIn(b"\x81\x601.JSW", archive)
        self.assertIn(b"\x81\x7c1.JSW", archive)
        # The files change and grow older; melted, the members land on them.
        for name in (wave, minus):
            zam.make_doc(self.path(name), "古い", size=100)
            os.utime(self.path(name), (0, 0))
        rows = t.settled(SETTLE)
        self.open_row(t, "X.LZH")
        rows = t.wait_for("波ダッシュ")
        self.assertEqual(self.cells(rows[self.row_of(rows, "波ダッシュ")])[0], "～1     .JSW")
        t.press("m", settle=SETTLE)
        t.wait_for("解凍するファイルを指定してください")
        t.press("Space", "Down", "Space", "Enter", settle=SETTLE)
        t.wait_for("指定ファイルを解凍します")
        t.send_keys("Enter")
        time.sleep(1)
        t.wait_for(lambda rows: "Melt" in rows[24] and "波ダッシュ" in rows[7], timeout=20)
        t.settled(SETTLE)
        t.press("Escape", settle=SETTLE)
        t.wait_for(lambda rows: "Pack" in rows[24])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted([wave, minus, "X.LZH"]))
        for name, title in ((wave, "波ダッシュ"), (minus, "マイナス")):
            with open(self.path(name), "rb") as f:
                data = f.read()
            self.assertEqual((len(data), data[64:64 + len(zam.sjis(title))]), (900, zam.sjis(title)))

    def test_a_pasted_character_shift_jis_cannot_hold_is_named_and_the_rest_stored(self):
        zam.make_doc(self.path("A.JSW"), "")
        t = start_zamorax(self, BINARY, self.dir)
        labels = t.capture()[24]
        t.send_keys("Enter")
        t.wait_for("【編集タイトル】")
        t._tmux("set-buffer", "会議😀資料")
        t._tmux("paste-buffer", "-p")   # bracketed, as the program asked for
        rows = t.wait_for("シフトJISにない文字は入力出来ません : U+1F600")
        self.assertIn("会議資料", rows[11])
        x = t.cursor()[:2]
        t.send_keys("Left")   # the next key: the labels again, the key acts
        t.wait_for(lambda rows: rows[24] == labels and t.cursor()[:2] == (x[0] - 2, x[1]))
        t.press("Enter", settle=SETTLE)
        t.wait_for("変更してもよろしいですか？")
        t.send_keys("Enter")
        t.wait_for(lambda rows: "【編集タイトル】" not in "".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        with open(self.path("A.JSW"), "rb") as f:
            self.assertEqual(f.read()[64:74], zam.sjis("会議資料") + b"\0\0")


if __name__ == "__main__":
    unittest.main()
