# SPDX-License-Identifier: GPL-3.0-or-later
"""On a real terminal: which ZAM.CFG is used when several could be (the
user's own before one along PATH), and where the title list goes (TMP, else
TMPDIR) with the bottom row saying so."""
import os
import shutil
import tempfile
import unittest

import needs
import zam
from tmuxterm import start_zamorax

LIST = "ZAMLST.$$$"


@needs.for_class(lambda: needs.tool("tmux"))
class PlacesOnTerminal(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zamplaces")
        self.addCleanup(shutil.rmtree, self.root, True)
        for name in ("docs", "bin", "config", "etc", "tmp"):
            os.makedirs(os.path.join(self.root, name))
        self.docs = os.path.join(self.root, "docs")
        zam.make_doc(os.path.join(self.docs, "REPORT.JSW"), "報告")
        self.env = {"PATH": os.path.join(self.root, "bin") + ":/usr/bin:/bin",
                    "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
                    "XDG_STATE_HOME": os.path.join(self.root, "state"),
                    "ZAMORAX_ETC": os.path.join(self.root, "etc"), "TMP": "", "TMPDIR": ""}

    def start(self, **env):
        return start_zamorax(self, zam.binary(), self.root, **{**self.env, **env})

    def cfg(self, folder, text):
        with open(os.path.join(self.root, folder, "ZAM.CFG"), "w") as f:
            f.write(text)

    def test_the_users_settings_come_before_those_along_path(self):
        # FPMODE 1 shows the row count where the page number stands; each
        # case adds a file in a place that comes before the ones so far.
        os.makedirs(os.path.join(self.root, "config", "zamorax"))
        cases = [("etc", "Page"), ("bin", "Files"), ("config/zamorax", "Page"), ("", "Files")]
        for folder, shown in cases:
            with self.subTest(folder=folder):
                self.cfg(folder, "FPMODE = %d\n" % (shown == "Files"))
                t = self.start()
                self.assertIn(shown, t.capture()[1])
                t.send_keys("q")
                self.assertEqual(t.wait_exit(), 0)
                t.close()

    def test_the_title_list_goes_to_tmpdir_and_the_bottom_row_says_so(self):
        t = self.start(TMPDIR=os.path.join(self.root, "tmp"))
        first = t.capture()[3]
        t.send_keys("t")
        t.wait_for("よろしいですか？")
        t.send_keys("Enter")
        rows = t.wait_for("リストファイルを出力しました")
        self.assertEqual(rows[24].strip(), "リストファイルを出力しました : A:\\TMP\\" + LIST)
        self.assertTrue(os.path.exists(os.path.join(self.root, "tmp", LIST)))
        self.assertFalse(os.path.exists(os.path.join(self.root, LIST)))
        t.send_keys("Down")
        rows = t.wait_for(lambda rows: "Help" in rows[24])
        self.assertNotEqual(rows[3], first, "the key that took the note away acted")


if __name__ == "__main__":
    unittest.main()
