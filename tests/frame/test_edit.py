# SPDX-License-Identifier: GPL-3.0-or-later
"""The line editor's rules and the edit-title command, through RETURN on a
document: what reaches the title field of the file, and what the screen
shows meanwhile."""
import datetime
import os
import unittest

from framekit import FolderCase, NOP, paced, names, title, info

KAN = "漢"   # two bytes each
JI = "字"
FIELD = 11   # the edit field's row
QUESTION = "変更してもよろしいですか？"


def sj(text):
    return text.encode("cp932") if isinstance(text, str) else text


def question_shown(result):
    return any(QUESTION in s.row(24) for s in result.screens)


def shown_on_row_24(result, text):
    return any(s.row(24).strip() == text for s in result.screens)


def last_edit_screen(result):
    """The last screen with the editor's cursor on the field."""
    return [s for s in result.screens if s.cursor[0] and s.cursor[2] == FIELD][-1]


class DocCase(FolderCase):
    """One document T.JSW (or another name) alone on drive A, so the cursor
    starts on it."""

    name = "T.JSW"

    def make(self, title_bytes=b"", size=256, name=None):
        name = name or self.name
        path = self.path(name)
        data = bytearray(size)
        t = sj(title_bytes)
        data[64:64 + len(t)] = t
        with open(path, "wb") as f:
            f.write(bytes(data[:size]) if size >= 64 + len(t) else bytes(data))
        return path

    def run_doc(self, keys, **kw):
        """Runs the keys (each followed by a step without a key)."""
        kw.setdefault("drives", f"A={self.dir}")
        return self.run_keys(paced(keys), **kw)

    def field(self, name=None, length=60):
        with open(self.path(name or self.name), "rb") as f:
            return f.read()[64:64 + length]

    def written_title(self, name=None, length=60):
        return self.field(name, length).split(b"\0")[0]


class EditorRules(DocCase):
    def edit(self, start, keys, asks):
        """Edits a title of `start` with `keys` and RETURN, answers Yes when
        the question is expected; (title in the file, cursor offset at RETURN)."""
        self.make(start)
        script = ["RETURN"] + keys + ["RETURN"] + (["RETURN"] if asks else []) + ["q"]
        r = self.run_doc(script)
        self.assertExit(r, 0)
        self.assertEqual(question_shown(r), asks)
        return self.written_title(), last_edit_screen(r).cursor[1] - 2

    def check(self, cases):
        for what, start, keys, asks, expected, cursor in cases:
            with self.subTest(what):
                got, at = self.edit(start, keys, asks)
                self.assertEqual(got, sj(expected))
                if cursor is not None:
                    self.assertEqual(at, cursor)

    def test_moving_typing_and_deleting_whole_characters(self):
        kj = KAN + JI + "a"
        self.check([
            # what, start, keys, asks, title afterwards, cursor byte offset
            ("typing inserts at the start", "ab", ["text:xy"], True, "xyab", 2),
            ("right over a kanji", kj, ["RIGHT"], False, kj, 2),
            ("left from the end", kj, ["ROLLDOWN", "LEFT"], False, kj, 4),
            ("two lefts", kj, ["ROLLDOWN", "LEFT", "LEFT"], False, kj, 2),
            ("left at the start", kj, ["LEFT", NOP], False, kj, 0),
            ("typed between kanji", kj, ["RIGHT", "text:x"], True, KAN + "x" + JI + "a", 3),
            ("CTRL+L to the end", kj, ["C-l"], False, kj, 5),
            ("CTRL+K to the start", kj, ["C-l", "C-k"], False, kj, 0),
            ("CTRL+E to the end, as in a shell", kj, ["C-e"], False, kj, 5),
            ("CTRL+A to the start, as in a shell", kj, ["C-e", "C-a"], False, kj, 0),
            ("CTRL+RIGHT, CTRL+LEFT", kj, ["C-RIGHT", "C-LEFT"], False, kj, 0),
            ("ROLL UP to the start", kj, ["ROLLDOWN", "ROLLUP"], False, kj, 0),
            ("half-width kana are one byte", "aｱｲ", ["ROLLDOWN", "LEFT"], False, "aｱｲ", 2),
            ("DEL takes a kanji whole", kj, ["DEL"], True, JI + "a", 0),
            ("BS takes a kanji whole", kj, ["ROLLDOWN", "BS", "BS"], True, KAN, 2),
            ("BS at the start", "ab", ["BS", NOP], False, "ab", 0),
            ("DEL on the end", "ab", ["ROLLDOWN", "DEL", NOP], False, "ab", 2),
            ("keys without a character", "ab", ["UP", NOP, "F1", NOP, "TAB", NOP, "HELP", NOP, "XFER", NOP],
             False, "ab", 0),
        ])

    def test_the_field_holds_at_most_its_length(self):
        full = "x" * 60
        self.check([
            ("insert into a full title", full, ["text:y"], False, full, 0),
            ("overwrite into a full title", full, ["INS", "text:y"], False, full, 0),
            ("kanji into a full title", full, ["text:" + KAN], False, full, 0),
            ("kanji with one byte free", "x" * 59, ["text:" + KAN], False, "x" * 59, 0),
            ("letter with one byte free", "x" * 59, ["text:y"], True, "y" + "x" * 59, 1),
            ("kanji with two bytes free", "x" * 58, ["text:" + KAN], True, KAN + "x" * 58, 2),
        ])

    def test_overwrite(self):
        self.check([
            ("single over double", KAN + JI, ["INS", "text:x"], True, "x" + JI, 1),
            ("double over single and double", "a" + KAN + "b", ["INS", "text:" + JI], True, JI + "b", 2),
            ("double over two singles", "ab" + KAN, ["INS", "text:" + JI], True, JI + KAN, 2),
            ("double over double", KAN + "b", ["INS", "text:" + JI], True, JI + "b", 2),
            ("at the end it appends", "ab", ["ROLLDOWN", "INS", "text:" + KAN], True, "ab" + KAN, 4),
            ("over the last single byte", "ab", ["RIGHT", "INS", "text:" + KAN], True, "a" + KAN, 3),
            ("INS twice is insert again", "ab", ["INS", "INS", "text:x"], True, "xab", 1),
        ])

    def test_bytes_freed_behind_the_text_become_nul(self):
        self.make(KAN + JI + "ABCD")
        r = self.run_doc(["RETURN", "DEL", "DEL", "RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        self.assertEqual(self.field(), b"ABCD" + b"\0" * 56)
        self.make(KAN + "AB")
        r = self.run_doc(["RETURN", "INS", "text:x", "RETURN", "RETURN", "q"])
        self.assertEqual(self.field(), b"xAB" + b"\0" * 57)

    def test_ctrl_u_brings_back_newest_first(self):
        start = "a" + KAN + "b" + JI
        self.check([
            ("after DEL the cursor stays", start, ["DEL"] * 3 + ["C-u"] * 3, True, start, 0),
            ("after BS the cursor goes behind", start, ["ROLLDOWN"] + ["BS"] * 3 + ["C-u"] * 3, True, start, 6),
            ("nothing to bring back", "ab", ["C-u", NOP], False, "ab", 0),
        ])
        fifty_one = "".join(chr(ord("0") + i % 40) for i in range(51))
        self.check([
            ("only fifty come back", fifty_one, ["DEL"] * 51 + ["C-u"] * 50 + ["C-u", NOP], True, fifty_one[1:], 0),
        ])

    def test_return_esc_and_their_look_alikes(self):
        self.make("ab")
        for end in ("ESC", "C-RETURN", "K-RETURN"):
            with self.subTest(end):
                r = self.run_doc(["RETURN", "text:zz", end, "q"])
                self.assertExit(r, 0)
                self.assertFalse(question_shown(r))
                self.assertEqual(self.written_title(), b"ab")
                self.assertEqual(title(r.screens[-2], 0), "ab")


class EditTitle(DocCase):
    def test_window_question_and_write(self):
        path = self.make("古い題名", size=512)
        with open(path, "rb") as f:
            before = f.read()
        st = os.stat(path)
        os.utime(path, ns=(st.st_atime_ns, 886_000_000_123_456_789))
        mtime = os.stat(path).st_mtime_ns
        r = self.run_doc(["RETURN", "ROLLDOWN", "BS", "BS", "text:" + "の改訂版", "RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        edit = r.screens[2]  # when the first key in the field is taken
        self.assertEqual(edit.text(2, 10, 16), "【編集タイトル】")
        self.assertEqual(edit.attr(2, 10), 0xA1)
        self.assertEqual((edit.cell(0, 10), edit.cell(79, 12), edit.attr(0, 10)), ("╭", "╯", 0xA1))
        self.assertEqual(edit.text(2, 11, 8), "古い題名")
        self.assertEqual(edit.attr(2, 11), 0xE1)
        self.assertEqual(edit.cursor, (True, 2, 11))
        ask = [s for s in r.screens if QUESTION in s.row(24)][-1]
        self.assertEqual(ask.text(20, 24, 26), QUESTION)
        self.assertEqual(ask.attr(20, 24), 0xC1)
        self.assertEqual(ask.text(50, 24, 11), " Yes   N o ")
        listed = r.screens[-2]
        self.assertEqual(title(listed, 0), "古いの改訂版")
        self.assertEqual(listed.row(24).split(), ["Copy", "Delete", "Sort", "Rename", "eXec",
                                                 "Logdsk", "Pack", "Just", "View", "Help"])
        self.assertFalse(listed.cursor[0], "the cursor is hidden again")
        with open(path, "rb") as f:
            after = f.read()
        new = sj("古いの改訂版")
        self.assertEqual(after[64:124], new + b"\0" * (60 - len(new)))
        self.assertEqual(after[:64] + after[124:], before[:64] + before[124:])
        self.assertEqual(os.stat(path).st_mtime_ns, mtime, "DATE 0 keeps the exact timestamp")

    def test_no_goes_back_to_editing_and_an_unchanged_return_drops_the_change(self):
        self.make("abc")
        r = self.run_doc(["RETURN", "text:X", "RETURN", "RIGHT", "RETURN"])   # No
        self.assertEqual(r.exit_code, 99)
        again = r.last
        self.assertEqual(again.text(2, 11, 4), "Xabc")
        self.assertEqual(again.cursor, (True, 2, 11), "a new pass starts at the start")
        self.assertNotIn(QUESTION, again.row(24))
        self.assertEqual(again.row(24).split()[0], "Copy")
        r = self.run_doc(["RETURN", "text:X", "RETURN", "RIGHT", "RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        self.assertEqual(self.written_title(), b"abc")
        self.assertEqual(title(r.screens[-2], 0), "abc")

    def test_esc_at_the_question_is_no(self):
        self.make("abc")
        r = self.run_doc(["RETURN", "text:X", "RETURN", "ESC", "text:Y", "RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        self.assertEqual(self.written_title(), b"YXabc", "the second pass starts at the start")

    def test_date_1_refreshes_the_file_time_and_the_row(self):
        path = self.make("abc")
        os.utime(path, (886_000_000, 886_000_000))   # 1998
        with open(self.path("ZAM.CFG"), "w") as f:
            f.write("DATE = 1\n")
        r = self.run_doc(["RETURN", "text:X", "RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        now = datetime.datetime.now()
        self.assertGreater(os.stat(path).st_mtime, now.timestamp() - 120)
        self.assertEqual(info(r.screens[-2])[25:33], now.strftime("%y-%m-%d"))

    def test_kinds_and_their_field_lengths(self):
        cases = [("F.JSH", 64), ("F.JAH", 60), ("F.JAC", 60), ("F.CTL", 60), ("F.JBW", 60)]
        for name, length in cases:
            with self.subTest(name):
                for other in os.listdir(self.dir):
                    os.remove(self.path(other))
                self.make(b"", name=name)
                r = self.run_doc(["RETURN", "text:" + "y" * 70, "RETURN", "RETURN", "q"])
                self.assertExit(r, 0)
                self.assertEqual(self.field(name, 64), b"y" * length + b"\0" * (64 - length))

    def test_archive_rows_and_directories_are_not_edited(self):
        os.mkdir(self.path("SUB"))
        open(self.path("A.LZH"), "wb").close()
        self.make("t")
        r = self.run_doc(["RETURN", NOP, "DOWN", "DOWN", "RETURN", NOP, "q"])
        for s in r.screens:
            self.assertNotIn("【編集タイトル】", s)


class Troubles(DocCase):
    """Bad input and failing disks: a clear message, nothing lost."""

    def test_read_only_document(self):
        path = self.make("abc")
        os.chmod(path, 0o444)
        r = self.run_doc(["RETURN", "text:X", "RETURN", "RETURN", "SPACE", "q"])
        self.assertExit(r, 0)
        self.assertTrue(shown_on_row_24(r, "ファイルがオープン出来ませんでした : T.JSW"))
        self.assertEqual(self.written_title(), b"abc")
        self.assertEqual(title(r.screens[-2], 0), "abc")

    def test_write_protected_disk(self):
        self.make("abc")
        probe = "create:ZAMTST.$$$@1=crit0"
        r = self.run_doc(["RETURN", "text:X", "RETURN", "RETURN", "ESC", "q"], faults=probe)
        self.assertExit(r, 0)
        self.assertTrue(any("ディスクが書き込み禁止です" in s for s in r.screens))
        self.assertEqual(self.written_title(), b"abc", "ESC gives up quietly")
        self.assertEqual(r.screens[-2].row(24).split()[0], "Copy")
        self.assertFalse(os.path.exists(self.path("ZAMTST.$$$")))
        r = self.run_doc(["RETURN", "text:X", "RETURN", "RETURN", "SPACE", "q"], faults=probe)
        self.assertExit(r, 0)
        self.assertEqual(self.written_title(), b"Xabc", "another key tries again")
        self.assertFalse(os.path.exists(self.path("ZAMTST.$$$")))

    def test_short_write(self):
        self.make("abc")
        r = self.run_doc(["RETURN", "text:X", "RETURN", "RETURN", "SPACE", "q"], faults="write:T.JSW@1=short")
        self.assertExit(r, 0)
        self.assertTrue(shown_on_row_24(r, "ファイルへの書き込みに失敗しました : T.JSW"))
        self.assertEqual(title(r.screens[-2], 0), "abc")

    def test_title_that_is_not_valid_shift_jis(self):
        bad = b"\x1b[2J\x07ok\xff\x81"
        self.make(bad)
        r = self.run_doc(["RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        s = r.screens[0]
        self.assertEqual(s.cell(78, 7), "┃", "the row stays in its place")
        self.assertIn("ok", title(s, 0))
        self.assertEqual(self.written_title(), bad, "an unchanged title is not written")
        r = self.run_doc(["RETURN", "text:!", "RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        self.assertEqual(self.written_title(), b"!" + bad)

    def test_no_memory_to_remember_a_deleted_character(self):
        self.make("abc")
        # Loading took three blocks (row, name, title); DEL asks for the fourth.
        r = self.run_doc(["RETURN", "DEL", "SPACE"], faults="alloc@4")
        self.assertExit(r, 1)
        self.assertTrue(shown_on_row_24(r, "メモリ不足で削除データの記憶が出来ません"))
        self.assertEqual(self.written_title(), b"abc")

    def test_document_shorter_than_64_bytes(self):
        path = self.make(b"", size=10)
        with open(path, "wb") as f:
            f.write(b"0123456789")
        r = self.run_doc(["RETURN", "text:new", "RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        self.assertEqual(title(r.screens[0], 0), "")
        with open(path, "rb") as f:
            data = f.read()
        self.assertEqual(data[:10], b"0123456789")
        self.assertEqual(data[64:124], b"new" + b"\0" * 57)

    def test_name_with_characters_dos_forbids(self):
        path = self.make("old", name="a+b.jsw")
        r = self.run_doc(["RETURN", "text:N", "RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        self.assertTrue(names(r.screens[0])[0].endswith(".JSW"))
        with open(path, "rb") as f:
            self.assertEqual(f.read()[64:68], b"Nold")


if __name__ == "__main__":
    unittest.main()


REFUSED = "シフトJISにない文字は入力出来ません : U+1F600 U+D55C"


class RefusedCharacters(DocCase):
    """Characters Shift-JIS cannot hold, typed where text is taken: named on
    row 24 until the next key, then row 24, the text and the cursor are as
    they were and the next key acts; on the list they do nothing."""

    def said(self, result):
        """The screens before, during and after the note."""
        at = [i for i, s in enumerate(result.screens) if REFUSED in s.row(24)]
        self.assertTrue(at, "\n".join(s.row(24) for s in result.screens))
        self.assertEqual(at, list(range(at[0], at[-1] + 1)))
        return result.screens[at[0] - 1], result.screens[at[0]], result.screens[at[-1] + 1]

    def check_said(self, result):
        before, during, after = self.said(result)
        col = during.find(REFUSED)[0]
        self.assertEqual(during.attr(col, 24), 0x45)
        self.assertEqual(during.cursor, before.cursor)
        self.assertEqual((after.codes[24], after.attrs[24]), (before.codes[24], before.attrs[24]))
        return before, after

    def test_where_text_is_taken(self):
        cases = [
            # (what, keys, the title written); the key after the note leaves row 24 as it is
            ("title", ["RETURN", "RIGHT", "ime:😀한", "x", "RETURN", "RETURN", "q"], "会x議"),
            ("title, pasted", ["RETURN", "ime:y😀한z", "LEFT", "RETURN", "RETURN", "q"], "yz会議"),
            ("search query on row 24", ["/", "会", "ime:😀한", "LEFT", "ESC", "q"], "会議"),
            ("drive prompt", ["l", "ime:😀한", "ESC", "q"], "会議"),
        ]
        for what, keys, written in cases:
            with self.subTest(what):
                self.make("会議")
                r = self.run_doc(keys)
                self.assertExit(r, 0)
                before, after = self.check_said(r)
                self.assertEqual(self.written_title(), sj(written))
                if what == "search query on row 24":
                    self.assertIn("会", before.row(24))

    def test_outside_an_edit_they_do_nothing(self):
        # A message waiting for a key stays: they are no key.
        r = self.run_doc(["ime:😀한", "RETURN", "q", "RETURN"])
        self.assertExit(r, 0)
        empty = "対象ファイルがありません。何かキーを押してください"
        self.assertEqual([empty in s.row(24) for s in r.screens[:4]], [True] * 3 + [False])
        # The list stays as it was.
        self.make("会議")
        r = self.run_doc(["😀", "q"])
        self.assertExit(r, 0)
        self.assertFalse(any(REFUSED in s.row(24) for s in r.screens))
        self.assertTrue(r.screens[-2].same_as(r.screens[0]))
