# SPDX-License-Identifier: GPL-3.0-or-later
"""Directory loading: the three passes, the row limit, the return to the
parent, the empty disk and the fatal ends while loading."""
import os
import subprocess
import sys
import unittest

import framekit
import zam
from framekit import FolderCase, names, title, cursor_line, indicator, shown

DIR_BANNER = "=======================  Ｄirectory  ======================="
ARC_BANNER = "===================== Ｃompress Ｆile ======================"
LIMIT_SAID = "対象ファイルが多いため、1025番目以降のファイルを表示出来ません"


class PassOrder(FolderCase):
    def test_directories_then_documents_then_archives(self):
        for d in ("B", "A", "OLD.JSW", "PACK.LZH"):
            self.subdir(d)
        self.doc("Y.JAC", "ワイ")
        self.doc("X.JSW", "エックス")
        self.doc(".secret.jsw", "隠し")         # hidden on the host: still listed
        for other in ("README.DOC", "FOO.TXT", "NOEXT", "lower.lzh.bak"):
            self.doc(other, "no")
        with open(self.path("Z.LZH"), "wb") as f:
            f.write(b"not opened while loading")
        r = self.run_keys(["q"])
        self.assertExit(r, 0)
        s = r.screens[0]
        rows = names(s)
        # Directories by DOS order with ".."; a directory named like a
        # document is found again among the documents (a directory's row),
        # one named like an archive is listed once, in the directory group.
        self.assertEqual(rows[:5], ["..", "A", "B", "OLD.JSW", "PACK.LZH"])
        self.assertEqual(rows[5:7], ["OLD.JSW", rows[6]])
        self.assertEqual(rows[7:], [shown("X.JSW"), shown("Y.JAC"), shown("Z.LZH")])
        self.assertTrue(rows[6].endswith(".JSW"), rows[6])
        for line in range(6):
            self.assertEqual(title(s, line), DIR_BANNER)
        self.assertEqual(title(s, 6), "隠し")
        self.assertEqual(title(s, 7), "エックス")
        self.assertEqual(title(s, 9), ARC_BANNER)

    def test_a_volume_label_shaped_like_a_document_is_no_row(self):
        # The label "REPORTXXJSW" is found as REPORTXX.JSW by searches with every attribute.
        self.doc("A.JSW", "本物")
        self.doc("B.LZH", "")
        for label in ("REPORTXXJSW", "ARCHIVEXLZH"):
            with self.subTest(label):
                r = self.run_keys(["q"], drives=f"A={self.dir}:{label}")
                self.assertExit(r, 0)
                self.assertEqual(names(r.screens[0]), [shown("A.JSW"), shown("B.LZH")])

    def test_document_end_counts_directories_and_documents_only(self):
        # Sort needs two rows of directories and documents together; ".."
        # counts, archives do not.
        for case, files, opens in (("ARCS", ["A.LZH", "B.LZH"], False), ("ONEDOC", ["A.JSW"], True)):
            with self.subTest(case):
                sub = self.subdir(case)
                for f in files:
                    self.doc(f, "x", folder=sub)
                r = self.run_keys(["s", "ESC", "q"], cwd=sub)
                self.assertEqual(r.screen_with("ソート条件は？") is not None, opens)


class NamesAmongOthers(FolderCase):
    def test_rows_keep_the_names_their_siblings_decide(self):
        # Names decided by their siblings (the exact name wins, aliases in
        # host-name order skip plain names), among hundreds of files that no
        # pass takes, one class of them beside a folder whose name it decides.
        self.doc("REPORT.JSW", "甲")
        self.doc("Report.jsw", "乙")
        self.subdir("report.jsw")
        self.doc("Minutes of June.jsw", "丙")
        self.doc("Minutes of May.jsw", "丁")
        self.doc("minute~1.jsw", "戊")
        self.subdir("Sub.dat")
        for i in range(300):
            for pattern in ("S%04d.DAT", "F%04d.DAT", "other name %d.txt"):
                open(self.path(pattern % i), "wb").close()
        open(self.path("SUB.DAT"), "wb").close()
        open(self.path("Pack.lzh"), "wb").close()
        for env in ({}, {"ZAMORAX_NO_DTYPE": "1"}):
            with self.subTest(env=env):
                r = self.run_keys(["q"], env=env)
                self.assertExit(r, 0)
                s = r.screens[0]
                self.assertEqual(names(s), ["..", "REPORT~2.JSW", "SUB~1.DAT",
                                            shown("MINUTE~1.JSW"), shown("MINUTE~2.JSW"), shown("MINUTE~3.JSW"),
                                            shown("REPORT.JSW"), shown("REPORT~1.JSW"), "REPORT~2.JSW",
                                            shown("PACK.LZH")])
                self.assertEqual([title(s, line) for line in range(3, 8)], ["戊", "丙", "丁", "甲", "乙"])


class RowLimit(FolderCase):
    def assertLimitSaid(self, r):
        # Said on row 24 over the first page; the key that ends it does
        # nothing more, and the key labels are back.
        self.assertEqual(r.screens[0].row(24).strip(), LIMIT_SAID)
        self.assertEqual(names(r.screens[1]), names(r.screens[0]))
        self.assertNotIn(LIMIT_SAID, r.screens[1])

    def test_exactly_1024_rows_say_nothing(self):
        for i in range(1023):
            open(self.path(f"S{i:04d}.JSW"), "wb").close()
        r = self.run_keys(["q"])
        self.assertExit(r, 0)
        self.assertNotIn(LIMIT_SAID, r.screens[0])

    def test_later_passes_are_left_out_past_1024_rows(self):
        # 1020 documents + "..": three archives fit, the fourth does not.
        for i in range(1020):
            with open(self.path(f"D{i:04d}.JSW"), "wb") as f:
                f.write(b"\0" * 64 + b"T%04d" % i)
        for a in ("A1.LZH", "A2.LZH", "A3.LZH", "A4.LZH"):
            open(self.path(a), "wb").close()
        r = self.run_keys(["ESC", "f"] + ["ROLLDOWN"] * 64 + ["q"])
        self.assertExit(r, 0)
        self.assertLimitSaid(r)
        s = r.screens[-2]  # when q was taken
        self.assertEqual(indicator(s), " 1024 Files")
        self.assertEqual(names(s), [shown(f"D{i:04d}.JSW") for i in range(1007, 1020)]
                         + [shown("A1.LZH"), shown("A2.LZH"), shown("A3.LZH")])

    def test_documents_are_left_out_before_directories(self):
        for i in range(1030):
            os.mkdir(self.path(f"S{i:04d}"))
        self.doc("LOST.JSW", "never")
        r = self.run_keys(["ESC", "f"] + ["ROLLDOWN"] * 64 + ["q"])
        self.assertExit(r, 0)
        self.assertLimitSaid(r)
        s = r.screens[-2]  # when q was taken
        self.assertEqual(indicator(s), " 1024 Files")
        self.assertEqual(names(s)[-1], "S1022")


class ReturnToParent(FolderCase):
    def test_parent_opens_on_the_page_and_row_of_the_directory_left(self):
        for i in range(1, 21):
            sub = self.subdir(f"S{i:02d}")
            self.doc("IN.JSW", f"中{i}", folder=sub)
        # ".." is row 0, S18 is row 18: page 2, line 2.
        r = self.run_keys(["DOWN"] * 18 + ["RETURN", "RETURN", "q"])
        self.assertExit(r, 0)
        inside = r.screens[-3]
        self.assertIn("S18", inside.text(9, 1, 60))
        self.assertEqual(names(inside), ["..", shown("IN.JSW")])
        back = r.screens[-2]
        self.assertEqual(indicator(back), " 2/2  Page ")
        self.assertEqual(cursor_line(back), 2)
        self.assertEqual(names(back)[2], "S18")
        self.assertTrue(framekit.info(back).startswith("S18 "))


class EmptyDisk(FolderCase):
    def setUp(self):
        super().setUp()
        self.root = self.subdir("ROOT")
        self.other = self.subdir("OTHER")
        self.doc("ONE.JSW", "別のドライブ", folder=self.other)
        self.drives = f"A={self.root};B={self.other}"

    def test_message_then_quit_question_yes_ends(self):
        r = self.run_keys(["SPACE", "RETURN"], cwd=self.root, drives=self.drives)
        self.assertExit(r, 0)
        msg = r.screens[0]
        self.assertEqual(msg.row(24).strip(), "対象ファイルがありません。何かキーを押してください")
        ask = r.screens[1]
        self.assertIn("終了しますか？", ask.text(25, 12, 20))
        self.assertEqual(ask.attr(20, 11), 0x41)

    def test_no_opens_the_drive_change_and_a_new_drive_is_loaded(self):
        r = self.run_keys(["SPACE", "RIGHT", "RETURN", "b", "q"], cwd=self.root, drives=self.drives)
        self.assertExit(r, 0)
        self.assertTrue(any("変更ドライブを入力してください" in s for s in r.screens))
        self.assertEqual(names(r.screens[-2]), [shown("ONE.JSW")])
        self.assertIn("B:\\", r.screens[-2].text(9, 1, 60))
        self.assertIn("Copy", r.screens[-2].row(24), "the labels are back on the new drive's list")

    def test_no_drive_chosen_asks_again(self):
        r = self.run_keys(["SPACE", "ESC", "ESC", "SPACE", "RETURN"], cwd=self.root, drives=self.drives)
        self.assertExit(r, 0)
        asked = [s for s in r.screens if "終了しますか？" in s]
        messages = [s for s in r.screens if "対象ファイルがありません" in s.row(24)]
        self.assertGreaterEqual(len(messages), 2)
        self.assertGreaterEqual(len(asked), 2)


class FatalWhileLoading(FolderCase):
    """Each failure ends the program with its code after the message and a key."""

    def test_failures_and_their_exit_codes(self):
        docs = self.subdir("DOCS")
        self.doc("REPORT.JSW", "報告", folder=docs)
        self.doc("PLAN.JSW", "計画", folder=docs)
        arcs = self.subdir("ARCS")
        for a in ("ONE.LZH", "TWO.LZH"):
            open(os.path.join(arcs, a), "wb").close()
        sub = self.subdir("SUB", self.subdir("PARENT"))
        cases = [
            # (folder, its drive's root, fault, message, exit code)
            (sub, self.dir, "alloc@1", "メモリ不足でディレクトリ情報が読み込めません", 1),
            (docs, docs, "alloc@1", "メモリ不足でデータが読み込めません", 1),
            (arcs, arcs, "alloc@1", "メモリ不足で圧縮データが読み込めません", 1),
            (arcs, arcs, "alloc@4", "メモリ不足でデータが読み込めません", 1),
            (docs, docs, "open:REPORT.JSW@1=fail", "ファイルがオープン出来ませんでした : REPORT.JSW", 2),
            (docs, docs, "seek@2=fail", "ファイルポインタエラーです : REPORT.JSW", 4),
            (docs, docs, "read@1=fail", "ファイルの読み込みに失敗しました : PLAN.JSW", 5),
        ]
        for folder, drive, fault, message, code in cases:
            with self.subTest(fault=fault, message=message):
                r = self.run_keys(["SPACE"], cwd=folder, drives=f"A={drive}", faults=fault)
                self.assertExit(r, code)
                self.assertEqual(r.screens[0].row(24).strip(), message)
                col = r.screens[0].find(message)[0]
                self.assertEqual(r.screens[0].attr(col, 24), 0xE3)


class StartDirectory(FolderCase):
    def test_critical_error_reading_the_start_directory(self):
        self.doc("A.JSW", "題")
        r = self.run_keys(["ESC"], faults="getcwd@1=crit2")
        self.assertExit(r, 1)
        self.assertIn("ドライブの準備が出来ていません", r.screens[0])
        r = self.run_keys(["SPACE", "q"], faults="getcwd@1=crit2")
        self.assertExit(r, 0)
        self.assertEqual(names(r.screens[-2]), ["..", shown("A.JSW")])


class ManyDocuments(FolderCase):
    def test_rows_of_every_kind_of_file_a_document_name_can_be(self):
        # Many documents, of kinds with 60- and 64-byte fields, with a short
        # one, an empty one, a link, a pipe and a read-only one among them:
        # each row under the cursor tells its own size and date.
        exts = ("JSW", "JAW", "JAH", "JBW")
        for i in range(140):
            self.doc(f"D{i:03d}.{exts[i % 4]}", f"題{i}".encode("cp932") + b"Z" * 70, size=128 + i)
            os.utime(self.path(f"D{i:03d}.{exts[i % 4]}"), (1e9 + i * 86400, 1e9 + i * 86400))
        with open(self.path("SHORT.JSW"), "wb") as f:
            f.write(b"\0" * 70)
        open(self.path("EMPTY.JSW"), "wb").close()
        self.doc("EDGE.JSW", b"E" * 60, size=80)  # ends inside the field
        os.symlink("D001.JAW", self.path("LINK.JAW"))
        os.mkfifo(self.path("PIPE.JSW"))
        self.doc("RO.JSW", "読専".encode("cp932"))
        os.chmod(self.path("RO.JSW"), 0o444)
        keys = ["DOWN"] * 150 + ["q"]
        # A: is the folder: its path is no alias that other tests' folders decide.
        r = self.run_keys(keys, drives=f"A={self.dir}")
        self.assertExit(r, 0)
        first = r.screens[0]
        self.assertEqual(names(first)[:2], [shown("D000.JSW"), shown("D001.JAW")])
        self.assertEqual(title(first, 0), "題0" + "Z" * 57)
        self.assertEqual(title(first, 2), "題2" + "Z" * 57)
        # D000 to D139, then EDGE, EMPTY, LINK, RO and SHORT, no pipe; after
        # k DOWNs the row under the cursor tells its own size (D010 138
        # bytes, the link its target's).
        info = [r.screens[k].row(3) for k in (10, 142, 143, 144, 150)]
        self.assertIn(" 138  ", info[0])
        self.assertIn(":LINK.JAW ", info[1])
        self.assertIn(" 129  ", info[1])
        self.assertIn(":RO.JSW ", info[2])
        self.assertIn(":SHORT.JSW ", info[3])
        self.assertEqual(info[4], info[3])

class SameNamesAsTheList(FolderCase):
    def test_the_directory_list_and_list_take_the_same_names(self):
        # Names of each kind in any case, aliases, folders and archives among
        # names of no kind: the documents the screen shows are those --list
        # prints, its archives and folders those --list -r goes into.
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
        from archkit import document, level1_member
        documents = ["A.JSW", "b.jsw", "C.Jaw", "D.JBW", "E.CTL", "F.jsh", "G.JAH", "H.jac", ".hid.jsw",
                     "Long Name.jsw", "y.bak.jsw"]
        others = ["I.TXT", "J.JS", "NOEXT", "dot.", "x.jsw.bak", "P.LZ", "O.LZH.OLD", "JSW", "LZH"]
        archives = ["M.LZH", "n.lzh"]
        folders = ["SUB", "DIR.JSW", "ARCS.LZH"]
        for i, name in enumerate(documents + others):
            self.doc(name, f"題{i}")
        for name in archives:
            with open(self.path(name), "wb") as f:
                f.write(level1_member(b"IN.JSW", document("書" + name, 300)) + b"\0")
        for name in folders:
            self.doc("IN.JSW", "中" + name, folder=self.subdir(name))
        r = self.run_keys(["RIGHT", "q"])
        self.assertExit(r, 0)
        rows = [(n.replace(" ", ""), title(s, i)) for s in r.screens[:2] for i, n in enumerate(names(s))]
        flat = subprocess.run([zam.binary(), "--list", self.dir], capture_output=True, text=True)
        deep = subprocess.run([zam.binary(), "--list", "-r", self.dir], capture_output=True, text=True)
        self.assertEqual((flat.returncode, deep.returncode, flat.stderr, deep.stderr), (0, 0, "", ""))
        lines = [line.split("\t") for line in deep.stdout.splitlines()]

        shown_docs = sorted(t for _, t in rows if t not in (DIR_BANNER, ARC_BANNER))
        listed_docs = sorted(line.split("\t")[3] for line in flat.stdout.splitlines())
        self.assertEqual(shown_docs, listed_docs)
        self.assertEqual(listed_docs, sorted(f"題{i}" for i in range(len(documents))))
        shown_archives = sorted(n for n, t in rows if t == ARC_BANNER)
        self.assertEqual(shown_archives, sorted(os.path.basename(p).upper() for p, member, *_ in lines if member))
        self.assertEqual(shown_archives, ["M.LZH", "N.LZH"])
        below = {os.path.relpath(p, self.dir).split("/")[0] for p, member, *_ in lines if not member and "/" in
                 os.path.relpath(p, self.dir)}
        self.assertEqual(sorted({n for n, t in rows if t == DIR_BANNER} - {".."}), sorted(below))
        self.assertEqual(sorted(below), sorted(folders))


if __name__ == "__main__":
    unittest.main()
