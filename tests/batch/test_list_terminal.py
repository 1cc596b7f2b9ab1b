"""--list in a real terminal (tmux), as a user types it after looking at
the same folder on the full screen: the same titles in the same order, a
broken link said on the terminal, exit status 1."""
import os
import shutil
import tempfile
import unittest

import needs
import zam
from tmuxterm import Terminal, start_zamorax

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


if __name__ == "__main__":
    unittest.main()
