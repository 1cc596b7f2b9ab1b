# SPDX-License-Identifier: GPL-3.0-or-later
"""On a real terminal: a hang-up in the middle of a title write leaves no
file behind, a link out of the drive is not written, a folder deeper than a
DOS path holds is not entered, a member named with a comment after a NUL is
listed and melted by its name, a full disk while the bundled archiver
extracts leaves no part of a file and is said, and so is a read fault in an
archive."""
import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

import zam
from tmuxterm import start_zamorax

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
from archkit import document, level1_member  # noqa: E402  (archives written byte by byte)

BINARY = zam.binary()
SETTLE = 0.25


def field(path, length=60):
    with open(path, "rb") as f:
        return f.read()[64:64 + length]


def program_pid(t):
    """The zamorax process: the child of the pane's shell."""
    shell = t._tmux("display-message", "-p", "#{pane_pid}").stdout.strip()
    with open(f"/proc/{shell}/task/{shell}/children") as f:
        return int(f.read().split()[0])


class WritesOnTerminal(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zame2e")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def edit_first(self, t, text):
        t.press("Enter")
        t.send_text(text)
        time.sleep(SETTLE)
        t.press("Enter")

    def test_a_hang_up_while_the_probe_is_held_leaves_nothing_and_the_next_write_works(self):
        doc = zam.make_doc(os.path.join(self.dir, "DOC.JSW"), "old")
        # The probe's close meets "drive not ready": the box waits, the terminal hangs up.
        t = start_zamorax(self, BINARY, self.dir, ZAMORAX_FAULTS="close:ZAMTST.$$$@1=crit2")
        self.edit_first(t, "x")
        t.press("Enter")  # Yes
        t.wait_for("Hit Any Key")
        os.kill(program_pid(t), signal.SIGHUP)
        t.wait_exit()
        self.assertEqual(os.listdir(self.dir), ["DOC.JSW"])
        t = start_zamorax(self, BINARY, self.dir)
        self.edit_first(t, "y")
        t.press("Enter")
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertTrue(field(doc).startswith(b"yold"), field(doc))
        self.assertEqual(os.listdir(self.dir), ["DOC.JSW"])

    def test_a_link_out_of_the_drive_is_read_only_and_a_too_deep_folder_is_refused(self):
        drive = os.path.join(self.dir, "drive")
        deep = os.path.join(drive, *["DDDDDDDD"] * 28)
        os.makedirs(os.path.join(deep, "DDDDDDDD"))
        victim = os.path.join(self.dir, "victim.txt")
        with open(victim, "wb") as f:
            f.write(b"v" * 200)
        os.symlink(os.path.relpath(victim, deep), os.path.join(deep, "LINK.JSW"))
        t = start_zamorax(self, BINARY, deep, ZAMORAX_DRIVES="A=" + drive)
        # Rows: "..", DDDDDDDD, LINK.JSW.
        t.press("Down", "Enter")
        rows = t.wait_for("ディレクトリに移動出来ませんでした : DDDDDDDD")
        self.assertIn("LINK    .JSW", rows[9])
        t.press("Space", "Down", "Enter", "Delete")
        t.send_text("x")
        time.sleep(SETTLE)
        t.press("Enter", "Enter")
        t.wait_for("ファイルがオープン出来ませんでした : LINK.JSW")
        t.press("Space")
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"v" * 200)


    def test_melt_of_an_amiga_member_and_of_one_on_a_full_disk(self):
        with open(os.path.join(self.dir, "AMIGA.LZH"), "wb") as f:
            f.write(level1_member(b"DOC.JSW\0made on an Amiga", document("アミガ"))
                    + level1_member(b"B.JSW", document("second")) + b"\0")
        t = start_zamorax(self, BINARY, self.dir, ZAMORAX_FAULTS="write:B.JSW@1=enospc")
        t.press("Enter")
        rows = t.wait_for("アミガ")
        self.assertIn("DOC     .JSW", rows[7])
        # Melt of both: DOC.JSW comes out; B.JSW meets a full disk.
        t.press("m")
        t.wait_for("解凍するファイルを指定してください")
        t.press("Space", "Down", "Space", "Enter")
        t.wait_for("指定ファイルを解凍します")
        t.send_keys("Enter")
        # What the archiver said stays until a key; then the failure is said on row 24.
        t.wait_for(lambda rows: "B.JSW: cannot write: No space left on device" in "\n".join(rows)
                   and "何かキーを押してください" in "\n".join(rows), timeout=20)
        t.send_keys("Space")
        t.wait_for("エラーで終了しました", timeout=20)
        with open(os.path.join(self.dir, "DOC.JSW"), "rb") as f:
            self.assertEqual(f.read(), document("アミガ"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["AMIGA.LZH", "DOC.JSW"])

    def test_a_read_fault_in_an_archive_is_said_and_the_folder_list_comes_back(self):
        with open(os.path.join(self.dir, "DOCS.LZH"), "wb") as f:
            f.write(level1_member(b"DOC.JSW", document("題")) + b"\0")
        t = start_zamorax(self, BINARY, self.dir, ZAMORAX_FAULTS="read:DOCS.LZH@1=eio")
        t.press("Enter")
        t.wait_for("Hit Any Key")
        t.press("Space")
        rows = t.wait_for("ファイルの読み込みに失敗しました : DOCS.LZH")
        self.assertNotIn("見つかりません", "\n".join(rows))
        t.press("Space")
        t.wait_for(lambda rows: "Pack" in rows[24])
        self.assertIn("DOCS    .LZH", t.capture()[7])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
