# SPDX-License-Identifier: GPL-3.0-or-later
"""The archive view through the real binary on the scripted console: which
members are listed and how, the messages, and the way back."""
import os
import shutil
import unittest

from archkit import (ArchiveCase, NOT_FOUND, OPEN_FAILED, LIST_TOP, NAME_COL, cursor_line,
                     document, info_line, level1_member, listed_names, title_on)

READ_FAILED = "ファイルの読み込みに失敗しました : "
DAMAGED = "圧縮ファイルが壊れているため、一部のファイルを表示出来ません"
TOO_MANY = "対象ファイルが多いため、513番目以降のファイルを表示出来ません"
REPORT_STAMP = (1998, 3, 5, 9, 7, 6)
PLAN_STAMP = (2003, 4, 15, 15, 30, 58)


class BrowseTest(ArchiveCase):

    def make_docs_archive(self):
        names = [self.staged("NOTE.TXT", b"a note\n" * 40),
                 self.staged("REPORT.JSW", document("四半期報告書", 2000), REPORT_STAMP),
                 self.staged("PLAN.JSH", document("フロアプラン　第二案", 1500), PLAN_STAMP)]
        return self.jlha("DOCS.LZH", names)

    def test_documents_are_listed_in_archive_order_with_their_header_fields(self):
        self.make_docs_archive()
        res = self.run_keys(["RETURN", "DOWN", "UP", "ESC", "q"])
        self.assertExit(res)
        view, on_plan = res.screens[1], res.screens[2]
        self.assertEqual(listed_names(view), ["REPORT.JSW", "PLAN.JSH"])
        self.assertEqual(title_on(view, "REPORT.JSW"), "四半期報告書")
        self.assertEqual(title_on(view, "PLAN.JSH"), "フロアプラン　第二案")
        self.assertEqual(info_line(view), "REPORT.JSW         2000  98-03-05   09:07 AM           　一太郎文書")
        self.assertEqual(info_line(on_plan), "PLAN.JSH           1500  03-04-15   03:30 PM           　　花子図形")
        self.assertEqual(cursor_line(view), 0)

    def test_a_stored_document_is_listed_with_its_title(self):
        self.staged("PACKED.JSW", document("圧縮", 3000))
        self.staged("STORED.JSW", document("無圧縮", 3000))
        self.jlha("MIX.LZH", ["PACKED.JSW"])
        self.jlha("MIX.LZH", ["STORED.JSW"], options="a1z")
        res = self.run_keys(["RETURN", "ESC", "q"])
        self.assertExit(res)
        self.assertEqual(listed_names(res.screens[1]), ["PACKED.JSW", "STORED.JSW"])
        self.assertEqual(title_on(res.screens[1], "STORED.JSW"), "無圧縮")

    def test_documents_of_every_static_huffman_method_are_listed_with_their_titles(self):
        names = []
        for m in "567":        # jlha writes no -lh4-
            body = bytearray(document("方式%s の文書" % m, 6000))
            body[200:] = (b"repeat %s " % m.encode() * 700)[:len(body) - 200]   # matches from the start on
            names.append(self.staged("LH%s.JSW" % m, bytes(body)))
            self.jlha("ALL.LZH", [names[-1]], options="a1o" + m)
        with open(self.path("ALL.LZH"), "rb") as f:
            data = f.read()
        self.assertEqual([data[i:i + 5] for i in range(len(data)) if data[i:i + 3] == b"-lh" and data[i + 4:i + 5] == b"-"],
                         [b"-lh5-", b"-lh6-", b"-lh7-"])
        res = self.run_keys(["RETURN", "ESC", "q"])
        self.assertExit(res)
        self.assertEqual(listed_names(res.screens[1]), ["LH5.JSW", "LH6.JSW", "LH7.JSW"])
        for m in "567":
            self.assertEqual(title_on(res.screens[1], "LH%s.JSW" % m), "方式%s の文書" % m)

    def test_an_archive_without_documents_says_so_and_the_list_goes_on(self):
        self.jlha("TEXT.LZH", [self.staged("NOTE.TXT", b"a note\n" * 40),
                               self.staged("README", b"read me\n" * 40)])
        res = self.run_keys(["RETURN", "SPACE", "q"])
        self.assertExit(res)
        before, message, after = res.screens[:3]
        self.assertIn(NOT_FOUND, message.row(24))
        self.assertEqual(listed_names(message), [])
        self.assertTrue(after.same_as(before), after.dump())

    def test_a_read_error_in_the_archive_is_said_and_the_list_goes_on(self):
        # Three members of about 3 KB: the stream reads 4 KB at a time, so the
        # second read comes after the first member is listed.
        self.write_archive("DOCS.LZH", [level1_member(b"D%d.JSW" % i, document("題%d" % i, 3000))
                                        for i in range(3)])
        for fault, box in (("read:DOCS.LZH@1=fail", False), ("read:DOCS.LZH@2=fail", False),
                           ("read:DOCS.LZH@2=eio", True)):
            with self.subTest(fault):
                res = self.run_keys(["RETURN", "SPACE", "SPACE", "q"], faults=fault)
                self.assertExit(res)
                before, message, after = res.screens[0], res.screens[1 + box], res.screens[2 + box]
                # A read fault is the critical-error box first, as for a document.
                self.assertEqual(box, "Hit Any Key" in res.screens[1], res.screens[1].dump())
                self.assertIn(READ_FAILED + "DOCS.LZH", message.row(24), message.dump())
                self.assertNotIn(NOT_FOUND, message.row(24))
                self.assertTrue(after.same_as(before), after.dump())

    def test_a_seek_error_in_the_archive_is_said_as_a_read_error(self):
        # Members of about 5 KB, stored: each seek to the next header leaves
        # the stream's 4 KB buffer. The first seek finds the archive's length.
        self.write_archive("DOCS.LZH", [level1_member(b"D%d.JSW" % i, document("題%d" % i, 5000), method=b"-lh0-")
                                        for i in range(3)])
        for fault in ("seek:DOCS.LZH@1=fail", "seek:DOCS.LZH@4=fail"):
            with self.subTest(fault):
                res = self.run_keys(["RETURN", "SPACE", "q"], faults=fault)
                self.assertExit(res)
                before, message, after = res.screens[:3]
                self.assertIn(READ_FAILED + "DOCS.LZH", message.row(24), message.dump())
                self.assertTrue(after.same_as(before), after.dump())

    def test_rows_the_list_does_not_hold_are_said_before_it_runs(self):
        members = [level1_member(b"D%03d.JSW" % i, document("題%d" % i, 300)) for i in range(3)]
        damaged = bytearray(members[1])
        damaged[1] ^= 1
        many = [level1_member(b"M%03d.JSW" % i, document("題", 300)) for i in range(513)]
        cases = [("a member cut short", b"".join(members)[:-40], ["D000.JSW", "D001.JSW"], DAMAGED),
                 ("a damaged header", members[0] + bytes(damaged) + members[2], ["D000.JSW"], DAMAGED),
                 ("the first header damaged", bytes(damaged) + members[2], [], DAMAGED),
                 ("513 documents", b"".join(many) + b"\0", ["M%03d.JSW" % i for i in range(16)], TOO_MANY)]
        for what, image, rows, said in cases:
            with self.subTest(what):
                with open(self.path("DOCS.LZH"), "wb") as f:
                    f.write(image)
                res = self.run_keys(["RETURN", "SPACE"] + (["ESC"] if rows else []) + ["q"])
                self.assertExit(res)
                message, after = res.screens[1], res.screens[2]
                self.assertIn(said, message.row(24), message.dump())
                self.assertEqual(listed_names(message), rows)
                if rows:
                    # The list runs on with its labels once the message is answered.
                    self.assertEqual(listed_names(after), rows)
                    self.assertIn("Melt", after.row(24))
                else:
                    self.assertEqual(listed_names(after), ["DOCS.LZH"])

    def test_an_archive_gone_since_loading_shows_the_open_message(self):
        self.make_docs_archive()
        self.staged("A.JSW", document("題", 600))
        shutil.copy(os.path.join(self.stage, "A.JSW"), self.path())
        # The viewer's converter (V on A.JSW) deletes the archive; nothing reads
        # the folder again (programs that have the terminal make it read again).
        conv = os.path.join(self.bin, "delconv")
        with open(conv, "w") as f:
            f.write("#!/bin/sh\nrm -f '%s'\n" % self.path("DOCS.LZH"))
        os.chmod(conv, 0o755)
        self.user_settings("VIWTOOL = delconv\n")
        res = self.run_keys(["v", "SPACE", "DOWN", "RETURN", "SPACE", "q"])
        self.assertExit(res)   # q in the directory list ends the program
        message, after = res.screens[4], res.screens[5]
        self.assertIn(OPEN_FAILED + "DOCS.LZH", message.row(24))
        self.assertEqual(listed_names(after), ["A.JSW", "DOCS.LZH"])
        self.assertIn("Copy", after.row(24))
        self.assertIn("Pack", after.row(24))

    def test_esc_brings_back_the_directory_with_the_cursor_on_the_archive(self):
        for i in range(3):
            self.staged("D%d.JSW" % i, document("題%d" % i, 600))
            shutil.copy(os.path.join(self.stage, "D%d.JSW" % i), self.path())
        self.make_docs_archive()
        self.jlha("MORE.LZH", ["D0.JSW"])
        res = self.run_keys(["DOWN", "DOWN", "DOWN", "RETURN", "DOWN", "ESC", "q"])
        self.assertExit(res)
        before, view, back = res.screens[3], res.screens[4], res.screens[6]
        self.assertEqual(listed_names(before), ["D0.JSW", "D1.JSW", "D2.JSW", "DOCS.LZH", "MORE.LZH"])
        self.assertEqual(cursor_line(before), 3)
        self.assertEqual(listed_names(view), ["REPORT.JSW", "PLAN.JSH"])
        self.assertTrue(back.same_as(before), back.dump())

    def test_the_archive_labels_show_while_in_the_view(self):
        self.make_docs_archive()
        res = self.run_keys(["RETURN", "DOWN", "ESC", "q"])
        self.assertExit(res)
        view_labels, back_labels = res.screens[1].row(24), res.screens[3].row(24)
        for label in ("eXec", "Melt", "Help"):
            self.assertIn(label, view_labels)
        for label in ("Copy", "Pack", "View"):
            self.assertNotIn(label, view_labels)
            self.assertIn(label, back_labels)

    def test_without_memory_to_save_the_screen_the_directory_is_drawn_again(self):
        self.make_docs_archive()
        self.staged("D0.JSW", document("題", 600))
        shutil.copy(os.path.join(self.stage, "D0.JSW"), self.path())
        res = self.run_keys(["DOWN", "RETURN", "ESC", "q"], faults="memblock@1=fail")
        self.assertExit(res)
        self.assertEqual(listed_names(res.screens[2]), ["REPORT.JSW", "PLAN.JSH"])
        self.assertEqual(listed_names(res.screens[3]), ["D0.JSW", "DOCS.LZH"])

    def test_a_member_name_with_control_bytes_shows_no_control_character(self):
        name = b"\x1b]2;pwn\x07.JSW"
        self.write_archive("BAD.LZH", [level1_member(name, document("危険な名前"))])
        res = self.run_keys(["RETURN", "ESC", "q"])
        self.assertExit(res)
        view = res.screens[1]
        self.assertEqual(title_on(view, listed_names(view)[0]), "危険な名前")
        cells = view.text(NAME_COL, LIST_TOP, 12)
        self.assertFalse(any(ord(c) < 0x20 or ord(c) == 0x7F for c in cells), repr(cells))


if __name__ == "__main__":
    unittest.main()
