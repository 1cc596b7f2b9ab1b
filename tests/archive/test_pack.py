# SPDX-License-Identifier: GPL-3.0-or-later
"""Pack (directory list) and Melt (archive view) through the real binary,
with a stand-in archiver that records the arguments it is given."""
import os
import unittest

from archkit import ArchiveCase, NAME_COL, LIST_TOP, document, level1_member, listed_names
from zamkit import write_program

PACK_HINT = "圧縮するファイルを指定してください"
NAME_NOTE = "注意：拡張子はＬＺＨ固定です"
WHITE = 0xE1


class PackTest(ArchiveCase):

    def setUp(self):
        super().setUp()
        self.recorder()

    def docs(self, n):
        names = ["F%d.JSW" % i for i in range(1, n + 1)]
        for name in names:
            with open(self.path(name), "wb") as f:
                f.write(document("題 " + name, 300))
        return names

    def pack(self, marks, name_keys):
        """P, the selection keys, the name keys, RETURN to the question; then q."""
        if os.path.exists(self.log):
            os.remove(self.log)
        return self.run_keys(["p"] + marks + name_keys + ["RETURN", "q"])

    def test_nothing_marked_packs_the_row_under_the_cursor(self):
        self.docs(3)
        res = self.pack(["DOWN", "RETURN"], ["text:NEW", "RETURN"])
        self.assertExit(res)
        self.assertEqual(self.recorded(), [["u", "-m", "NEW", "F2.JSW"]])
        self.assertIn(PACK_HINT, res.screens[1].row(24))
        self.assertIn(NAME_NOTE, res.screens[3].row(24))

    def test_five_names_go_to_one_command_and_six_to_two(self):
        for count, runs in ((5, [["u", "-m", "NEW", "F1.JSW", "F2.JSW", "F3.JSW", "F4.JSW", "F5.JSW"]]),
                            (6, [["u", "-m", "NEW", "F1.JSW", "F2.JSW", "F3.JSW", "F4.JSW", "F5.JSW"],
                                 ["u", "-m", "NEW", "F6.JSW"]])):
            with self.subTest(count=count):
                for f in os.listdir(self.dir):
                    if f.endswith(".JSW"):
                        os.remove(self.path(f))
                self.docs(count)
                res = self.pack(["SPACE", "DOWN"] * count + ["RETURN"], ["text:NEW", "RETURN"])
                self.assertExit(res)
                self.assertEqual(self.recorded(), runs)

    def test_names_that_cannot_stand_in_a_command_run_nothing(self):
        self.docs(2)
        for keys in (["text:A|B", "RETURN"], ["text:X Y", "RETURN"], ["RETURN"], ["text:NEW", "ESC"]):
            with self.subTest(keys=keys):
                res = self.pack(["RETURN"], keys)
                self.assertEqual(self.recorded(), [])
                # Marks cleared, screen restored: the list lines are plain again.
                after = res.screens[-2]
                self.assertEqual(listed_names(after), ["F1.JSW", "F2.JSW"])
                self.assertEqual(after.attr(NAME_COL, LIST_TOP + 1), WHITE)

    def test_a_typed_name_is_given_as_dos_stores_it(self):
        # Upper case, the full-width letters too, as rename stores a name:
        # the archive made is the one the list then shows.
        self.docs(1)
        for typed, given in (("new", "NEW"), ("ｍｅｍｏ", "ＭＥＭＯ"), ("議事ab", "議事AB")):
            with self.subTest(typed=typed):
                res = self.pack(["RETURN"], ["text:" + typed, "RETURN"])
                self.assertExit(res)
                self.assertEqual(self.recorded(), [["u", "-m", given, "F1.JSW"]])

    def test_pack_does_nothing_in_the_archive_view(self):
        self.docs(1)
        self.write_archive("DOCS.LZH", [level1_member(b"A.JSW", document("甲"))])
        res = self.run_keys(["DOWN", "RETURN", "p", "RETURN", "text:NEW", "RETURN", "RETURN", "ESC", "q"])
        self.assertExit(res)
        self.assertEqual(self.recorded(), [])
        self.assertNotIn(PACK_HINT, res.screens[3].row(24))

    def members_archive(self, names):
        self.write_archive("DOCS.LZH", [level1_member(n, document("題")) for n in names])

    def test_melt_extracts_the_marked_members_and_the_directory_shows_them(self):
        self.members_archive([b"A.JSW", b"B.JSW", b"C.JSW"])
        res = self.run_keys(["RETURN", "m", "SPACE", "DOWN", "DOWN", "SPACE", "RETURN", "RETURN", "ESC", "q"])
        self.assertExit(res)
        self.assertEqual(self.recorded(), [["e", "-m", "DOCS.LZH", "A.JSW", "C.JSW"]])
        self.assertEqual(listed_names(res.screens[8]), ["A.JSW", "B.JSW", "C.JSW"])   # still the view
        self.assertEqual(listed_names(res.screens[9]), ["A.JSW", "C.JSW", "DOCS.LZH"])

    def test_melt_names_each_member_by_its_stored_path_and_says_what_it_leaves_out(self):
        self.members_archive([b"A B.JSW", b"-X.JSW", b"low.jsw", b"ONE\\OK.JSW", b"TWO\\OK.JSW", b'Q"T.JSW'])
        res = self.run_keys(["RETURN", "m"] + ["SPACE", "DOWN"] * 6 + ["RETURN", "RETURN", "SPACE", "ESC", "q"])
        self.assertExit(res)
        # Rows as a directory shows such names: upper case, an alias for what is no 8.3 name.
        self.assertEqual(listed_names(res.screens[1]), ["AB~1.JSW", "-X.JSW", "LOW.JSW", "OK.JSW", "OK.JSW", "Q_T~1.JSW"])
        # A name that starts with "-" goes as a path in the current folder, never as a switch.
        self.assertEqual(self.recorded(), [["e", "-m", "DOCS.LZH", "A B.JSW", ".\\-X.JSW", "low.jsw", "ONE/OK.JSW",
                                            "TWO/OK.JSW"]])
        # The member left out (a double quote cannot stand on the line) is
        # named on the archiver's screen, kept until a key.
        waiting = [s for s in res.screens if s.find("何かキーを押してください")]
        self.assertEqual(len(waiting), 1)
        self.assertTrue(waiting[0].find('解凍できない名前のため除外しました : Q"T.JSW'))
        # The box stands over the view as it was before Melt, not over its question.
        self.assertIsNone(waiting[0].find("指定ファイルを解凍します"), waiting[0].dump())

    def test_melt_passes_a_name_with_a_second_byte_5ch_unchanged(self):
        self.members_archive(["表.JSW".encode("cp932")])   # 95h 5Ch
        res = self.run_keys(["RETURN", "m", "RETURN", "RETURN", "ESC", "q"])
        self.assertExit(res)
        self.assertEqual(self.recorded(), [["e", "-m", "DOCS.LZH", "表.JSW"]])

    def test_no_to_the_question_runs_nothing_and_clears_the_marks(self):
        self.members_archive([b"A.JSW", b"B.JSW"])
        res = self.run_keys(["RETURN", "m", "SPACE", "RETURN", "RIGHT", "RETURN", "DOWN", "ESC", "q"])
        self.assertExit(res)
        self.assertEqual(self.recorded(), [])
        self.assertEqual(res.screens[6].attr(NAME_COL, LIST_TOP), WHITE | 0x04)


class ArchiverMessagesTest(ArchiveCase):
    """What the archiver writes on its standard error is shown in a box on
    the program's screen, a page of 16 rows at a time, until a key."""

    def test_messages_are_wrapped_paged_and_kept_until_a_key(self):
        long = "lha: " + "長い名前" * 10 + "é.jsw: \x1b[2Jcannot be read; not added"
        lines = "".join("echo 'short %d' >&2\n" % i for i in range(1, 19))
        write_program(os.path.join(self.bin, "talkarc"),
                      "echo 'progress on standard output'\n"
                      "printf '%s\\n' '" + long + "' >&2\n" + lines + "exit 1\n")
        self.user_settings("PAKTOOL = talkarc u -m\n")
        with open(self.path("F1.JSW"), "wb") as f:
            f.write(document("題", 300))
        res = self.run_keys(["p", "RETURN", "text:NEW", "RETURN", "RETURN", "SPACE", "SPACE", "SPACE", "q"])
        self.assertExit(res)
        first = res.screen_with("何かキーを押すと続きを表示します")
        heading = first.find("圧縮ツールのメッセージ")
        self.assertIsNotNone(heading)
        top = heading[1]
        self.assertEqual(top, 4)             # 16 rows of messages, the box to row 23
        rows = [first.text(2, top + 1 + i, 76).rstrip() for i in range(16)]
        # 10 x 4 double-width characters: the 76 cells end before the 39th.
        self.assertEqual(rows[0], "lha: " + "長い名前" * 8 + "長い名")
        # é has no Shift-JIS form; ESC is dropped.
        self.assertEqual(rows[1], "前長い名前?.jsw: [2Jcannot be read; not added")
        self.assertEqual(rows[2:], ["short %d" % i for i in range(1, 15)])
        self.assertNotIn("progress", first.dump())
        second = [s for s in res.screens if s.find("short 15")][0]
        self.assertEqual(second.find("short 15")[1], 21 - 4)   # four rows: the box fits them
        self.assertIsNotNone(second.find("何かキーを押してください"))
        self.assertIsNotNone(second.find("short 18"))
        after = res.screens.index(second) + 1
        self.assertIsNotNone(res.screens[after].find("コマンドがエラーで終了しました : talkarc"))
        self.assertIsNone(res.screens[after].find("short 18"))
        # Box and message stand over the directory list as it was before
        # Pack, its name box and question gone.
        for screen in (first, second, res.screens[after]):
            for text in ("指定ファイルを圧縮します", "よろしいですか", "圧縮ファイル名"):
                self.assertIsNone(screen.find(text), screen.dump())
        self.assertEqual(listed_names(res.screens[after]), ["F1.JSW"])


if __name__ == "__main__":
    unittest.main()
