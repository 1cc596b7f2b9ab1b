# SPDX-License-Identifier: GPL-3.0-or-later
"""Archives on a real terminal: ZAMORAX in tmux at 80 x 25, opening an LZH
archive, leaving it, and packing and extracting with the bundled archiver."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import lzh_methods
import needs
import zam
from tmuxterm import start_zamorax

BINARY = zam.binary()
SETTLE = 0.25


def bundled_lha():
    libexec = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(BINARY), "libexec", "zamorax")
    return needs.executable(os.path.join(libexec, "lha"), "the bundled lha")


def literal_member(name, content):
    """A level-1 -lh5- member whose one block codes each byte as itself
    (code-length code: the single value 10, every literal 8 bits long)."""
    bits = []

    def put(n, v):
        bits.extend((v >> i) & 1 for i in range(n - 1, -1, -1))
    put(16, len(content)), put(5, 0), put(5, 10), put(9, 256), put(4, 0), put(4, 0)
    for b in content:
        put(8, b)
    bits += [0] * (-len(bits) % 8)
    data = bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
    rest = (b"-lh5-" + len(data).to_bytes(4, "little") + len(content).to_bytes(4, "little")
            + bytes([0xE3, 0x48, 0x65, 0x24, 0x20, 1, len(name)]) + name + b"\0\0M\0\0")
    return bytes([len(rest), sum(rest) & 0xFF]) + rest + data


def old_document(title, size):
    """A document with repeats that the older methods' encoders match."""
    text = (zam.sjis("議事録の本文です。") + b"minutes of the meeting ") * 40
    data = bytearray(text[:size])
    data[64:124] = zam.sjis(title).ljust(60, b"\0")
    return bytes(data)


OLD_MEMBERS = [("LH1.JSW", b"-lh1-", "LHarcの文書"), ("LZS.JSW", b"-lzs-", "LArcの旧形式"),
               ("LZ5.JSW", b"-lz5-", "LArcの文書"), ("PM1.JSW", b"-pm1-", "PMarc1の文書"),
               ("PM2.JSW", b"-pm2-", "PMarc2の文書"), ("OS9.JSW", None, "OS-9の文書")]


class ArchiveOnTerminal(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zame2e")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def start(self):
        return start_zamorax(self, BINARY, self.dir)

    def settled(self, t):
        return t.settled(SETTLE)

    def press(self, t, *keys):
        for key in keys:
            before = t.capture_escaped()
            t.send_keys(key)
            t.wait_for(lambda rows: t.capture_escaped() != before)
            time.sleep(SETTLE)

    def assertListed(self, row, name, title):
        """A list line: the name column, then the title (the ruled line between
        the two columns is drawn two terminal columns wide)."""
        cells = row.split("┃")
        self.assertGreaterEqual(len(cells), 3, row)
        self.assertEqual((cells[1].strip(), cells[2].strip()), (name.strip(), title), row)

    def assertNoQuestion(self, rows, question):
        """The confirmation box of Pack or Melt is not on the screen."""
        screen = "\n".join(rows)
        for text in (question, "よろしいですか", "圧縮ファイル名"):
            self.assertNotIn(text, screen)

    def quit(self, t):
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def run_archiver(self, t, marks, name=None):
        """P (name given: the archive name typed) or M, the selection keys, Yes."""
        self.press(t, "p" if name else "m")
        t.wait_for("圧縮するファイルを指定してください" if name else "解凍するファイルを指定してください")
        self.press(t, *marks, "Enter")
        if name:
            t.wait_for("【圧縮ファイル名】")
            t.send_text(name)
            t.wait_for(lambda rows: name in rows[12])
            self.press(t, "Enter")
        t.wait_for("指定ファイルを圧縮します" if name else "指定ファイルを解凍します")
        t.send_keys("Enter")

    def box_says(self, t, extract, said, unnamed=None):
        """The box of the archiver's messages once it is done: its heading,
        each line of said, and no line about the file unnamed. Its rows."""
        rows = t.wait_for("何かキーを押してください", timeout=20)
        box = "\n".join(rows)
        self.assertIn("解凍ツールのメッセージ" if extract else "圧縮ツールのメッセージ", box)
        for line in said:
            self.assertIn(line, box)
        if unnamed is not None:
            self.assertNotIn(unnamed + ":", box)
        return rows

    def open_row(self, t, name):
        """Down until the info line names name, then RETURN."""
        for _ in range(20):
            if name in t.capture()[3]:
                break
            self.press(t, "Down")
        self.press(t, "Enter")

    def pack(self, t, marks, name):
        """Pack; until the archive is listed."""
        self.run_archiver(t, marks, name)
        t.wait_for(name.upper().ljust(8) + ".LZH", timeout=20)

    def melt_rows(self, t, count, last_row, last_title):
        """M with the first count rows marked, Yes; until the view is back
        with last_title on screen row last_row."""
        self.press(t, "m")
        t.wait_for("解凍するファイルを指定してください")
        self.press(t, *["Space", "Down"] * (count - 1), "Space", "Enter")
        t.wait_for("指定ファイルを解凍します")
        t.send_keys("Enter")
        time.sleep(1)
        t.wait_for(lambda rows: "Melt" in rows[24] and last_title in rows[last_row], timeout=20)
        self.settled(t)

    def jlha(self, archive, files):
        jlha = needs.tool("jlha")
        stage = tempfile.mkdtemp(prefix="zamstage")
        self.addCleanup(shutil.rmtree, stage, True)
        for name, title, size in files:
            zam.make_doc(os.path.join(stage, name), title, size=size, fill=b"\x20")
        subprocess.run([jlha, "c1o5", self.path(archive)] + [f[0] for f in files], cwd=stage,
                       check=True, capture_output=True)

    def test_open_an_archive_and_come_back(self):
        zam.make_doc(self.path("MEMO.JSW"), "メモ")
        self.jlha("DOCS.LZH", [("NOTE.TXT", "", 800), ("REPORT.JSW", "四半期報告書", 3000),
                               ("PLAN.JSH", "フロアプラン", 2000)])
        t = self.start()
        before = self.settled(t)
        self.press(t, "Down", "Enter")
        rows = t.wait_for("フロアプラン")
        self.assertListed(rows[7], "REPORT  .JSW", "四半期報告書")
        self.assertListed(rows[8], "PLAN    .JSH", "フロアプラン")
        self.assertEqual(rows[9].replace("┃", "").strip(), "")     # NOTE.TXT is no document
        self.assertIn("Melt", rows[24])
        self.assertNotIn("Copy", rows[24])
        self.press(t, "Escape")
        rows = self.settled(t)
        self.assertIn("DOCS.LZH", rows[3])          # the info line: the cursor is on the archive
        self.assertEqual(rows[7:23], before[7:23])
        self.quit(t)

    # Documents packed by LHarc's, LArc's and PMarc's methods and by LHA for
    # OS-9/68k are listed with their titles and melted with their bytes; a
    # member past stray bytes, which the archiver cannot reach, is not listed,
    # and the view says so.
    def test_every_method_the_archiver_reads_is_listed_and_melted(self):
        bundled_lha()
        os.mkdir(os.path.join(self.dir, "SUB"))
        body = {}
        image = b""
        for i, (name, method, title) in enumerate(OLD_MEMBERS):
            body[name] = old_document(title, 700 + 37 * i)
            image += lzh_methods.os9_level2_member(name.encode(), body[name]) if method is None else lzh_methods.level1_member(name.encode(), method, body[name])
        with open(os.path.join(self.dir, "SUB", "OLD.LZH"), "wb") as f:
            f.write(image + b"\0")
        # A member past stray bytes, which the archiver does not reach.
        with open(os.path.join(self.dir, "SUB", "STRAY.LZH"), "wb") as f:
            f.write(lzh_methods.level1_member(b"NEAR.JSW", b"-lz5-", old_document("届く", 300)) + b"STRAY"
                    + lzh_methods.level1_member(b"LATE.JSW", b"-lh0-", old_document("届かない", 300)) + b"\0")

        t = self.start()
        self.settled(t)
        self.press(t, "Enter")                       # into SUB: .., OLD.LZH
        t.wait_for(lambda rows: "A:\\SUB" in rows[1] and "OLD     .LZH" in "\n".join(rows))
        self.settled(t)
        self.press(t, "Down", "Down", "Enter")      # .., OLD.LZH, STRAY.LZH
        rows = t.wait_for("届く")
        self.assertListed(rows[7], "NEAR    .JSW", "届く")
        self.assertEqual(rows[8].replace("┃", "").strip(), "")        # LATE.JSW is not listed
        # ... and the view says that the list is not the whole archive.
        self.assertIn("圧縮ファイルが壊れているため、一部のファイルを表示出来ません", rows[24])
        self.press(t, "Space")
        t.wait_for(lambda rows: "Melt" in rows[24])
        self.press(t, "Escape")
        self.press(t, "Up", "Enter")
        rows = t.wait_for("OS-9の文書")
        for row, (name, _, title) in zip(rows[7:13], OLD_MEMBERS):
            base, ext = name.split(".")
            self.assertListed(row, base.ljust(8) + "." + ext, title)

        self.melt_rows(t, 6, 12, "OS-9の文書")
        got = {n: open(os.path.join(self.dir, "SUB", n), "rb").read()
               for n in os.listdir(os.path.join(self.dir, "SUB")) if not n.endswith(".LZH")}
        self.assertEqual(got, body)
        self.press(t, "Escape")
        self.quit(t)


    # A document cut short by the archive's end is no row, and more than
    # 512 documents fill the list: either is said on row 24 before the list
    # runs, and the list goes on once the message is answered.
    def test_the_view_says_when_its_list_is_not_the_whole_archive(self):
        def doc(title):
            return bytes(64) + zam.sjis(title).ljust(60, b"\0") + bytes(100)
        with open(self.path("CUT.LZH"), "wb") as f:
            f.write((literal_member(b"WHOLE.JSW", doc("全部ある")) + literal_member(b"CUT.JSW", doc("切れた")))[:-40])
        with open(self.path("MANY.LZH"), "wb") as f:
            f.write(b"".join(lzh_methods.level1_member(b"M%03d.JSW" % i, b"-lh0-", doc("文書%d" % i))
                             for i in range(513)) + b"\0")
        t = self.start()
        self.settled(t)
        for archive, first, said in (("CUT.LZH", ("WHOLE   .JSW", "全部ある"), "圧縮ファイルが壊れているため、一部のファイルを表示出来ません"),
                                     ("MANY.LZH", ("M000    .JSW", "文書0"), "対象ファイルが多いため、513番目以降のファイルを表示出来ません")):
            self.open_row(t, archive)
            rows = t.wait_for(said, timeout=20)
            self.assertIn(said, rows[24])
            self.assertListed(rows[7], *first)
            if archive == "CUT.LZH":
                self.assertEqual(rows[8].replace("┃", "").strip(), "")     # CUT.JSW is no row
            self.press(t, "Space")
            rows = t.wait_for(lambda rows: "Melt" in rows[24])
            self.assertListed(rows[7], *first)
            self.press(t, "Escape")
            t.wait_for(lambda rows: "Pack" in rows[24])
        self.quit(t)

    def test_member_names_with_escape_sequences_never_reach_the_terminal(self):
        shutil.copy(needs.fixture("lzh", "regression", "badterm.lzh"), self.path("BADTERM.LZH"))
        with open(self.path("ESCNAME.LZH"), "wb") as f:
            f.write(literal_member(b"\x1b]2;pwned\x07.JSW", bytes(64) + zam.sjis("題名") + bytes(190)) + b"\0")
        t = self.start()
        title_before = t._tmux("display-message", "-p", "#{pane_title}").stdout.strip()
        self.press(t, "Enter")
        t.wait_for("圧縮ファイル内に対象ファイルが見つかりません")
        self.press(t, "Space")
        self.press(t, "Down")
        self.press(t, "Enter")
        rows = t.wait_for("題名")
        self.assertIn("__2_PW~1.JSW", rows[7])      # shown as a directory shows such a name: an alias
        self.assertNotIn("\x1b]2", t.capture_escaped())
        self.assertNotIn("pwned", t._tmux("display-message", "-p", "#{pane_title}").stdout)
        self.assertEqual(t._tmux("display-message", "-p", "#{pane_title}").stdout.strip(), title_before)
        self.press(t, "Escape")
        self.quit(t)

    def test_a_melt_that_runs_nothing_leaves_no_screen_behind_for_later_programs(self):
        # Melt of a member whose name cannot be given runs no archiver after
        # its "cls"; the viewer's converter, run later, must not bring the
        # program's screen onto the user's normal screen.
        zam.make_doc(self.path("DOC.JSW"), "文書")
        with open(self.path("SP.LZH"), "wb") as f:
            f.write(literal_member(b'Q"A.JSW', bytes(64) + zam.sjis("空白入り") + bytes(190)) + b"\0")
        bin_dir = tempfile.mkdtemp(prefix="zambin")   # outside the listed folder
        self.addCleanup(shutil.rmtree, bin_dir, True)
        conv = os.path.join(bin_dir, "conv")
        with open(conv, "w") as f:
            f.write("#!/bin/sh\necho converted\n")
        os.chmod(conv, 0o755)
        config = tempfile.mkdtemp(prefix="zamcfg")
        self.addCleanup(shutil.rmtree, config, True)
        zam.write_user_settings(config, "VIWTOOL = conv\n")
        t = start_zamorax(self, BINARY, self.dir, PATH=bin_dir + ":/usr/bin:/bin", XDG_CONFIG_HOME=config)
        self.press(t, "Down", "Enter")
        t.wait_for("空白入り")
        self.press(t, "m", "Space", "Enter", "Enter")   # mark it, confirm: nothing acceptable
        t.wait_for('解凍できない名前のため除外しました : Q"A.JSW')
        self.press(t, "Space")                          # the key that ends the notice
        self.press(t, "Escape", "Up", "v")
        t.wait_for("converted")              # the viewer ran the converter
        self.press(t, "Escape")
        self.quit(t)
        normal = t.capture()
        self.assertFalse(any("T I T L E" in r or "ZAMORAX" in r for r in normal), "\n".join(normal))

    def test_pack_three_documents_open_the_archive_and_extract_one_elsewhere(self):
        bundled_lha()
        for name, title in (("A.JSW", "第一章"), ("B.JSW", "第二章"), ("C.JSH", "図面")):
            zam.make_doc(self.path(name), title, size=4000, fill=b"\x20")
        # C.JSH does not compress: it is stored -lh0-, and the view reads its title all the same.
        noise = bytearray(random.Random(5).randbytes(4000))
        noise[64:80] = zam.sjis("図面") + bytes(12)
        with open(self.path("C.JSH"), "wb") as f:
            f.write(noise)
        os.mkdir(self.path("SUB"))
        t = self.start()
        # Rows: SUB, A.JSW, B.JSW, C.JSH.
        self.pack(t, ["Down", "Space"] * 3, "NEW")
        with open(self.path("NEW.LZH"), "rb") as f:
            packed = f.read()
        self.assertEqual([packed[i:i + 5] for i in (packed.find(b"-lh"), packed.rfind(b"-lh"))],
                         [b"-lh5-", b"-lh0-"])
        # Open it: its three documents with their titles.
        self.press(t, "Down", "Down", "Down", "Down")
        self.assertIn("NEW.LZH", t.capture()[3])
        self.press(t, "Enter")
        rows = t.wait_for("図面")
        self.assertListed(rows[7], "A       .JSW", "第一章")
        self.assertListed(rows[8], "B       .JSW", "第二章")
        self.assertListed(rows[9], "C       .JSH", "図面")
        self.press(t, "Escape")
        # The user moves the archive into SUB (as from another terminal) and goes there.
        os.rename(self.path("NEW.LZH"), self.path("SUB", "NEW.LZH"))
        self.press(t, "Home", "Enter")
        t.wait_for(lambda rows: "A:\\SUB" in rows[1] and "NEW     .LZH" in "\n".join(rows))
        self.settled(t)
        self.press(t, "Down", "Enter")
        t.wait_for("第二章")
        self.press(t, "m")
        t.wait_for("解凍するファイルを指定してください")
        self.press(t, "Down", "Enter")
        t.wait_for("指定ファイルを解凍します")
        t.send_keys("Enter")
        time.sleep(1)
        t.wait_for(lambda rows: "Melt" in rows[24] and "第二章" in rows[8], timeout=20)
        self.settled(t)
        self.press(t, "Escape")
        rows = t.wait_for(lambda r: "B       .JSW" in r[8] and "Copy" in r[24])
        self.assertListed(rows[7], "..", "=======================  Ｄirectory  =======================")
        self.assertListed(rows[8], "B       .JSW", "第二章")
        self.assertListed(rows[9], "NEW     .LZH", "===================== Ｃompress Ｆile ======================")
        self.assertEqual(zam.sjis("第二章"), open(self.path("SUB", "B.JSW"), "rb").read()[64:70])
        self.assertFalse(os.path.exists(self.path("SUB", "A.JSW")))
        self.quit(t)

    def test_host_names_of_any_case_length_and_script_come_back_from_pack_and_melt(self):
        bundled_lha()
        docs = [("Long Name Doc.jsw", "長い名前"), ("My Doc.JSW", "空白の名前"), ("report.jsw", "小文字の名前"),
                ("UPPER.JSW", "大文字の名前"), ("議事録１.jsw", "議事録")]
        body = {}
        for i, (name, title) in enumerate(docs):
            zam.make_doc(self.path(name), title, size=3000 + i, fill=b"\x20")
            body[name] = open(self.path(name), "rb").read()
        os.mkdir(self.path("SUB"))
        zam.make_doc(self.path("SUB", "upper.jsw"), "古い版")      # the same DOS name, older
        os.utime(self.path("SUB", "upper.jsw"), (1000000000, 1000000000))
        t = self.start()
        # Rows: SUB, then the five documents.
        # A name typed in lower case makes the file the list shows.
        self.pack(t, ["Down", "Space"] * 5, "new")
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.lower().endswith(".lzh")), ["NEW.LZH"])
        os.rename(self.path("NEW.LZH"), self.path("SUB", "NEW.LZH"))
        self.assertIn("SUB", t.capture()[3])        # the cursor is back on the first row
        self.press(t, "Enter")
        t.wait_for(lambda rows: "A:\\SUB" in rows[1] and "NEW     .LZH" in "\n".join(rows))
        self.settled(t)
        self.press(t, "Down", "Down", "Enter")      # .., NEW.LZH, UPPER.JSW
        rows = t.wait_for("議事録")
        for row, (name, title) in zip(rows[7:12], [("LONGNA~1.JSW", "長い名前"), ("MYDOC~1 .JSW", "空白の名前"),
                                                   ("REPORT  .JSW", "小文字の名前"), ("UPPER   .JSW", "大文字の名前"),
                                                   ("議事録１.JSW", "議事録")]):
            self.assertListed(row, name, title)
        self.melt_rows(t, 5, 11, "議事録")
        got = {n: open(self.path("SUB", n), "rb").read() for n in os.listdir(self.path("SUB")) if n != "NEW.LZH"}
        self.assertEqual(got, {("upper.jsw" if n == "UPPER.JSW" else n): b for n, b in body.items()})
        self.press(t, "Escape")
        self.quit(t)

    def test_a_member_not_extracted_and_a_file_not_added_for_their_times_are_said_in_the_box(self):
        lha = bundled_lha()
        t0 = 1600000000
        for name, title in (("REPORT.JSW", "古い版"), ("MEMO.JSW", "メモ")):
            zam.make_doc(self.path(name), title, size=3000, fill=b"\x20")
            os.utime(self.path(name), (t0, t0))
        subprocess.run([lha, "a", "ARC", "REPORT.JSW", "MEMO.JSW"], cwd=self.dir, check=True, capture_output=True)
        os.remove(self.path("MEMO.JSW"))
        zam.make_doc(self.path("REPORT.JSW"), "新しい版", size=3000, fill=b"\x20")
        os.utime(self.path("REPORT.JSW"), (t0 + 100, t0 + 100))
        newer = open(self.path("REPORT.JSW"), "rb").read()
        t = self.start()
        # Rows: REPORT.JSW, ARC.LZH. Melt of both members: MEMO comes out,
        # REPORT is kept back (the file there is newer), and the box says so.
        self.open_row(t, "ARC.LZH")
        t.wait_for("メモ")
        self.run_archiver(t, ["Space", "Down", "Space"])
        rows = self.box_says(t, True, ["lha: REPORT.JSW: skipped (the existing file is not older)"], "MEMO.JSW")
        self.assertTrue(rows[1].startswith("┃  PATH :A:\\"), rows[1])   # over the program's screen
        self.assertIn("Melt", rows[24])                                # the labels under it, no hint
        self.press(t, "Space")
        rows = t.wait_for(lambda rows: "Melt" in rows[24])
        self.assertNotIn("解凍ツールのメッセージ", "\n".join(rows))
        self.assertEqual(open(self.path("REPORT.JSW"), "rb").read(), newer)
        self.assertEqual(os.stat(self.path("MEMO.JSW")).st_mtime, t0)
        # Pack of both into "arc", typed in lower case: the ARC.LZH the list
        # shows takes the newer REPORT and keeps its own MEMO, and says so.
        self.press(t, "Escape")
        t.wait_for(lambda rows: "Copy" in rows[24] and "MEMO" in "\n".join(rows))
        self.settled(t)
        t.send_keys("Home")
        t.wait_for(lambda rows: "INFO :MEMO" in rows[3])
        self.settled(t)
        self.run_archiver(t, ["Space", "Down", "Space"], "arc")
        rows = self.box_says(t, False, ["lha: MEMO.JSW: skipped (the archive's copy is not older)"], "REPORT.JSW")
        self.assertIn("Copy", rows[24])
        self.assertNotIn("SPACE", rows[24])
        self.press(t, "Space")
        t.wait_for(lambda rows: "Copy" in rows[24] and "ARC     .LZH" in "\n".join(rows))
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.lower().endswith(".lzh")), ["ARC.LZH"])
        got = subprocess.run([lha, "p", "-n2", "ARC", "REPORT.JSW"], cwd=self.dir, check=True, capture_output=True)
        self.assertEqual(got.stdout, newer)
        self.quit(t)

    def test_pack_and_melt_say_each_file_the_archiver_leaves_out_and_do_the_others(self):
        # Run as nobody, so that a file mode 000 cannot be read.
        bundled_lha()
        os.chmod(self.dir, 0o777)
        docs = [("A.JSW", "第一章"), ("B.JSW", "第二章"), ("C.JSW", "第三章"), ("café.jsw", "カフェ"),
                ("unread.jsw", "読めない")]
        for name, title in docs:
            zam.make_doc(self.path(name), title, size=3000, fill=b"\x20")
            os.chmod(self.path(name), 0o666)
        os.chmod(self.path("unread.jsw"), 0)
        t = start_zamorax(self, BINARY, self.dir, HOME=self.dir,
                          prefix=["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"])
        self.assertListed(t.capture()[10], "CAF_~1  .JSW", "カフェ")     # café has no Shift-JIS form
        # Rows: A, B, C, CAF_~1, UNREAD: all five marked.
        self.run_archiver(t, ["Space", "Down"] * 4 + ["Space"], "NEW")
        # What the archiver refused stays in a box on the program's screen until a key.
        rows = t.wait_for("何かキーを押してください", timeout=20)
        box = "\n".join(rows)
        self.assertIn("圧縮ツールのメッセージ", box)
        # café is refused before the archiver runs: no member could give its name back.
        self.assertIn("圧縮できない名前のため除外しました : caf?.jsw", box)
        self.assertIn("lha: unread.jsw: cannot read: Permission denied; not added", box)
        self.assertTrue(rows[1].startswith("┃  PATH :A:\\"), rows[1])   # the program's screen, not the shell's
        # ... over the list as it was before Pack: the name box and the question are gone.
        self.assertNoQuestion(rows, "指定ファイルを圧縮します")
        self.press(t, "Space")
        rows = t.wait_for("エラーで終了しました : lha")
        self.assertNotIn("圧縮ツールのメッセージ", "\n".join(rows))
        self.assertNoQuestion(rows, "指定ファイルを圧縮します")
        self.press(t, "Space")
        # The archive holds the three others, shown with their titles.
        self.open_row(t, "NEW.LZH")
        rows = t.wait_for("第三章")
        for row, (name, title) in zip(rows[7:10], docs):
            self.assertListed(row, name[:-4].ljust(8) + ".JSW", title)
        self.assertEqual(rows[10].replace("┃", "").strip(), "")
        # Melt of the three where a folder holds one name: the two others
        # come out, the third is named in the box.
        for name in ("A.JSW", "B.JSW", "C.JSW"):
            os.rename(self.path(name), self.path(name + ".old"))
        os.mkdir(self.path("B.JSW"))
        self.run_archiver(t, ["Space", "Down", "Space", "Down", "Space"])
        rows = self.box_says(t, True, ["lha: B.JSW: a directory of that name exists; not extracted"], "A.JSW")
        self.assertNoQuestion(rows, "指定ファイルを解凍します")
        self.press(t, "Space")
        rows = t.wait_for("エラーで終了しました : lha")
        self.assertNoQuestion(rows, "指定ファイルを解凍します")
        for name in ("A.JSW", "C.JSW"):
            self.assertEqual(open(self.path(name), "rb").read(), open(self.path(name + ".old"), "rb").read())
        self.assertEqual(os.listdir(self.path("B.JSW")), [])
        self.press(t, "Space", "Escape")
        self.quit(t)

    def test_names_differing_only_in_case_and_members_stored_with_full_paths_come_back(self):
        bundled_lha()
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
        from archkit import document, level1_member
        zam.make_doc(self.path("A.JSW"), "大文字", size=3000, fill=b"\x20")
        zam.make_doc(self.path("a.jsw"), "小文字", size=3001, fill=b"\x20")
        body = {n: open(self.path(n), "rb").read() for n in ("A.JSW", "a.jsw")}
        os.mkdir(self.path("SUB"))
        # A member stored as \DOCS\F.JSW, as full-path archives of Windows archivers hold it.
        with open(self.path("SUB", "FULL.LZH"), "wb") as f:
            f.write(level1_member(b"\\DOCS\\F.JSW", document("全パス", 300)) + b"\0")
        t = self.start()
        rows = t.capture()
        # Rows: SUB, then the two documents, as a directory names them: one an alias.
        self.assertListed(rows[8], "A       .JSW", "大文字")
        self.assertListed(rows[9], "A~1     .JSW", "小文字")
        self.pack(t, ["Down", "Space", "Down", "Space"], "CASE")
        self.assertEqual(t.capture()[24].strip()[:4], "Copy")     # no box: nothing was refused
        os.rename(self.path("CASE.LZH"), self.path("SUB", "CASE.LZH"))
        self.press(t, "Enter")      # the cursor is back on SUB
        t.wait_for(lambda rows: "A:\\SUB" in rows[1] and "FULL    .LZH" in "\n".join(rows))
        self.settled(t)
        self.press(t, "Down", "Enter")      # .., CASE.LZH, FULL.LZH
        rows = t.wait_for("小文字")
        self.assertListed(rows[7], "A       .JSW", "大文字")
        self.assertListed(rows[8], "A~1     .JSW", "小文字")
        self.run_archiver(t, ["Space", "Down", "Space"])
        t.wait_for(lambda rows: "Melt" in rows[24] and "小文字" in rows[8], timeout=20)
        self.settled(t)
        self.assertEqual({n: open(self.path("SUB", n), "rb").read() for n in ("A.JSW", "a.jsw")}, body)
        self.press(t, "Escape")
        t.wait_for(lambda rows: "Copy" in rows[24])
        self.settled(t)
        self.open_row(t, "FULL.LZH")
        rows = t.wait_for("全パス")
        self.assertListed(rows[7], "F       .JSW", "全パス")
        self.run_archiver(t, ["Space"])
        t.wait_for(lambda rows: "Melt" in rows[24] and "全パス" in rows[7], timeout=20)
        self.settled(t)
        self.assertEqual(open(self.path("SUB", "F.JSW"), "rb").read(), document("全パス", 300))
        self.assertFalse(os.path.exists(self.path("SUB", "DOCS")))
        self.press(t, "Escape")
        self.quit(t)


if __name__ == "__main__":
    unittest.main()
