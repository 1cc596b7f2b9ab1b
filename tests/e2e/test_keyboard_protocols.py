# SPDX-License-Identifier: GPL-3.0-or-later
"""The unambiguous keyboard protocols on a real terminal: tmux with a
terminal between it and the program that speaks the kitty protocol, or
xterm's modifyOtherKeys (tests/lib/keyterm.py). The program switches the
protocol on at start and off at exit; ALT and a letter is that key with
GRPH, never ESC and the letter; ESC alone is ESC."""
import os
import shutil
import sys
import tempfile
import unittest

import needs
import zam
from tmuxterm import Terminal

BINARY = zam.binary()
KEYTERM = os.path.join(os.path.dirname(__file__), "..", "lib", "keyterm.py")
MARK = "あ"


@needs.for_class(lambda: needs.tool("tmux"))
class KeyboardProtocols(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamkeys")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = tempfile.mkdtemp(prefix="zamkeyshome")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.doc = zam.make_doc(os.path.join(self.dir, "A.JSW"), "題名")
        with open(self.doc, "rb") as f:
            self.original = f.read()
        self.log = os.path.join(self.home, "switches")

    def switches(self):
        with open(self.log) as f:
            return f.read().split()

    def check(self, mode, on, off):
        env = {"ZAMORAX_DRIVES": "A=" + self.dir, "ZAMORAX_CLOCK": "1998-03-05 09:07:00",
               "ZAMORAX_FEP": "builtin", "ZAMORAX_FEP_ENGINE": "anthy", "HOME": self.home}
        t = Terminal([sys.executable, KEYTERM, mode, self.log, BINARY], cwd=self.dir, env=env)
        self.addCleanup(t.close)
        t.wait_for(lambda rows: "Help" in rows[24] and "題名" in rows[7])
        self.assertEqual(self.switches(), [on])
        t.send_keys("Enter")
        t.wait_for("【編集タイトル】")
        t.send_text("kaigiroku")
        t.send_keys("Space")
        t.wait_for(lambda rows: rows[24].startswith(MARK + " 会議録"))
        # ALT and x (ESC and x in one write from tmux, sent on as ALT+x):
        # no key of the converter, so the conversion is committed first and
        # the key goes to the editor, which types its character (ESC and x
        # would have gone back to the reading and typed x on it).
        t.send_keys("M-x")
        rows = t.wait_for(lambda rows: "│ 会議録x題名" in "\n".join(rows))
        self.assertTrue(rows[24].startswith(MARK + "   Copy"), rows[24])
        # ESC alone leaves the edit without writing.
        t.send_keys("Escape")
        t.wait_for(lambda rows: "【編集タイトル】" not in "\n".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.switches(), [on, off])
        with open(self.doc, "rb") as f:
            self.assertEqual(f.read(), self.original)

    def test_the_kitty_keyboard_protocol(self):
        self.check("kitty", ">27u", "<u")   # every key with its event type and text

    def test_xterms_modify_other_keys(self):
        self.check("xterm", ">4;2m", ">4m")


if __name__ == "__main__":
    unittest.main()
