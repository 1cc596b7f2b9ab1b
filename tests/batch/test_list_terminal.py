# SPDX-License-Identifier: GPL-3.0-or-later
"""--list in a real terminal (tmux), as a user types it after looking at
the same folder on the full screen: the same titles in the same order, a
broken link said on the terminal, exit status 1; with -r, the members of an
archive and the one damaged after its first member, read one at a time
and many at once."""
import os
import shutil
import sys
import tempfile
import unittest

import needs
import zam
from tmuxterm import Terminal, start_zamorax

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
import archkit  # noqa: E402

TITLES = {"Long Name Document.jsw": "長い名前の文書", "LONGA.JSW": "短い名前", "apple.jsw": "小文字",
          "MixEd.Jsw": "大小混在", "ｶﾅ.JSW": "半角カナ", "齟齬.jsw": "第二水準", "報告書.jsw": "報告書"}


@needs.for_class(lambda: needs.tool("tmux"))
class ListInTerminal(unittest.TestCase):
    def test_the_listing_follows_the_screen_and_says_a_broken_link(self):
        folder = tempfile.mkdtemp(prefix="zamlistterm")
        self.addCleanup(shutil.rmtree, folder, True)
        for name, title in TITLES.items():
            zam.make_doc(os.path.join(folder, name), title)
        os.symlink("gone.jsw", os.path.join(folder, "lost.jsw"))

        screen = start_zamorax(self, zam.binary(), folder)
        # A list row is "┃NAME┃ TITLE ┃".
        shown = [r.split("┃")[2].strip() for r in screen.capture()[7:7 + len(TITLES)]]
        self.assertEqual(sorted(shown), sorted(TITLES.values()))
        screen.send_keys("q")
        self.assertEqual(screen.wait_exit(), 0)

        shell = Terminal([zam.binary(), "--list", "."], cwd=folder, width=120)
        self.addCleanup(shell.close)
        self.assertEqual(shell.wait_exit(), 1)
        rows = [r for r in shell.capture() if r.strip()]
        self.assertEqual(rows[0], "zamorax: ./lost.jsw: a symbolic link that leads nowhere: No such file or directory")
        listed = [r.split("ichitaro", 1)[1].split()[0] for r in rows[1:-1]]
        self.assertEqual(listed, shown)
        self.assertEqual(rows[-1], "[exit 1]")

    def test_archives_and_a_damaged_one_from_the_shell(self):
        folder = tempfile.mkdtemp(prefix="zamlistterm")
        self.addCleanup(shutil.rmtree, folder, True)
        members = [archkit.level1_member(name, archkit.document(title), method=b"-lh0-")
                   for name, title in ((b"A.JSW", "前の文書"), (b"B.JSW", "後の文書"))]
        with open(os.path.join(folder, "GOOD.LZH"), "wb") as f:
            f.write(members[0] + members[1] + b"\0")
        with open(os.path.join(folder, "HURT.LZH"), "wb") as f:
            f.write(members[0] + members[1][:15])
        for jobs in ([], ["-j", "1"]):
            with self.subTest(jobs=jobs):
                shell = Terminal([zam.binary(), "--list", "-r"] + jobs + ["."], cwd=folder, width=120)
                self.addCleanup(shell.close)
                self.assertEqual(shell.wait_exit(), 1)
                rows = [r.split() for r in shell.capture() if r.strip()]
                self.assertEqual(rows, [["./GOOD.LZH", "A.JSW", "ichitaro", "前の文書", "256", rows[0][-1]],
                                        ["./GOOD.LZH", "B.JSW", "ichitaro", "後の文書", "256", rows[1][-1]],
                                        ["./HURT.LZH", "A.JSW", "ichitaro", "前の文書", "256", rows[2][-1]],
                                        "zamorax: ./HURT.LZH: the archive is damaged after the members listed (header cut short)".split(),
                                        ["[exit", "1]"]])


if __name__ == "__main__":
    unittest.main()
