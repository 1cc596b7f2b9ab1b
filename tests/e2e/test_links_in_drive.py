# SPDX-License-Identifier: GPL-3.0-or-later
"""On a real terminal, every write stays inside its drive: a folder link
that leads out of the drive is not entered; through a link that leads
inside, each writing command writes there; and when that link is turned
to a folder outside after the folder was listed, no command writes
anywhere (each checks where it writes at the moment it writes)."""
import os
import shutil
import sys
import tempfile
import time
import unittest

import zam
from tmuxterm import start_zamorax

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
from archkit import document, level1_member  # noqa: E402

BINARY = zam.binary()

# In the folder: "..", A.JSW, B.JSW, ARC.LZH; the cursor starts on "..".
# (name, keys: tmux key names, or ("text", TEXT)).
COMMANDS = [
    ("edit title", ["Down", "Enter", ("text", "x"), "Enter", "Enter"]),
    ("copy title", ["Down", "c", "Enter", "Down", "Space", "Enter", "Enter"]),
    ("clear titles", ["Down", "d", "Space", "Enter", "Enter"]),
    ("rename", ["Down", "r", "Delete", ("text", "Z"), "Enter", "Enter"]),
    ("pack", ["Down", "p", "Enter", ("text", "EVIL"), "Enter", "Enter"]),
    ("melt", ["Down", "Down", "Down", "Enter", "m", "Enter", "Enter"]),
    ("title list", ["t", "Enter"]),
]


def fill(folder):
    os.makedirs(folder)
    zam.make_doc(os.path.join(folder, "A.JSW"), "甲")
    zam.make_doc(os.path.join(folder, "B.JSW"), "乙")
    with open(os.path.join(folder, "ARC.LZH"), "wb") as f:
        f.write(level1_member(b"M.JSW", document("中身")) + b"\0")


def snapshot(folder):
    out = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = f.read()
    return out


class LinksInDrive(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamlinks")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.drive = os.path.join(self.dir, "drive")
        self.sub = os.path.join(self.drive, "SUB")
        self.outside = os.path.join(self.dir, "outside")
        fill(self.sub)
        fill(self.outside)
        os.symlink("SUB", os.path.join(self.drive, "INDIR"))
        os.symlink("../outside", os.path.join(self.drive, "OUTDIR"))
        self.before = snapshot(self.sub)
        self.assertEqual(self.before, snapshot(self.outside))

    def refill(self):
        for folder in (self.sub, self.outside):
            shutil.rmtree(folder)
            fill(folder)

    def start_in_indir(self):
        t = start_zamorax(self, BINARY, self.drive, prefix=("env", "-u", "TMP"), ZAMORAX_DRIVES="A=" + self.drive)
        t.press("Enter")  # INDIR, the first row
        t.wait_for("PATH :A:\\INDIR")
        t.settled()
        return t

    def run_command(self, t, keys):
        for key in keys:
            if isinstance(key, tuple):
                t.send_text(key[1])
                time.sleep(0.25)
            else:
                t.press(key)
        t.settled(pause=0.5, timeout=20)

    def quit(self, t):
        # Whatever the command left to be read is passed over (a name
        # field asked again is left with ESC).
        for _ in range(5):
            t.send_keys("Escape")
            time.sleep(0.3)
            t.send_keys("q")
            time.sleep(0.4)
            if t.exited() is not None:
                break
        self.assertEqual(t.wait_exit(), 0)

    def test_a_folder_link_out_of_the_drive_is_not_entered(self):
        t = start_zamorax(self, BINARY, self.drive, ZAMORAX_DRIVES="A=" + self.drive)
        t.press("Down", "Enter")  # OUTDIR
        rows = t.wait_for("ディレクトリに移動出来ませんでした : OUTDIR")
        self.assertIn("PATH :A:\\ ", rows[1])
        t.press("Space")
        self.quit(t)
        self.assertEqual(snapshot(self.outside), self.before)

    def test_pack_and_melt_onto_file_links_out_of_the_drive_leave_their_targets(self):
        # The drive's root: B.JSW, M.JSW -> an older document outside,
        # ARC.LZH -> an archive outside, NEW.LZH holding a newer M.JSW.
        zam.make_doc(os.path.join(self.drive, "B.JSW"), "乙")
        with open(os.path.join(self.drive, "NEW.LZH"), "wb") as f:
            f.write(level1_member(b"M.JSW", document("新"), stamp=(2020, 1, 2, 3, 4, 5)) + b"\0")
        zam.make_doc(os.path.join(self.outside, "M.JSW"), "古")
        os.utime(os.path.join(self.outside, "M.JSW"), (946684800, 946684800))
        os.symlink("../outside/M.JSW", os.path.join(self.drive, "M.JSW"))
        os.symlink("../outside/ARC.LZH", os.path.join(self.drive, "ARC.LZH"))
        before = snapshot(self.outside)
        cases = [("pack", ["Down", "Down", "Down", "p", "Enter", ("text", "ARC"), "Enter", "Enter"]),
                 ("melt", ["Down", "Down", "Down", "Down", "Down", "Down", "Enter", "m", "Enter", "Enter"])]
        for name, keys in cases:
            with self.subTest(name):
                t = start_zamorax(self, BINARY, self.drive, ZAMORAX_DRIVES="A=" + self.drive)
                self.run_command(t, keys)
                self.quit(t)
                self.assertEqual(snapshot(self.outside), before, name + ": written outside the drive")
                if name == "pack":
                    # The archive packed is a file of the drive now, in place of the link.
                    self.assertFalse(os.path.islink(os.path.join(self.drive, "ARC.LZH")))

    def test_through_a_link_inside_each_command_writes_there(self):
        for name, keys in COMMANDS:
            with self.subTest(name):
                self.refill()
                t = self.start_in_indir()
                self.run_command(t, keys)
                self.quit(t)
                self.assertNotEqual(snapshot(self.sub), self.before, name + ": nothing written")
                self.assertEqual(snapshot(self.outside), self.before, name)

    def test_a_link_turned_outside_after_listing_is_written_by_no_command(self):
        indir = os.path.join(self.drive, "INDIR")
        for name, keys in COMMANDS:
            with self.subTest(name):
                self.refill()
                os.unlink(indir)
                os.symlink("SUB", indir)
                t = self.start_in_indir()
                os.unlink(indir)
                os.symlink("../outside", indir)
                self.run_command(t, keys)
                self.quit(t)
                self.assertEqual(snapshot(self.outside), self.before, name + ": written outside the drive")
                self.assertEqual(snapshot(self.sub), self.before, name)


if __name__ == "__main__":
    unittest.main()
