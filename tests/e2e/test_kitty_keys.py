# SPDX-License-Identifier: GPL-3.0-or-later
"""On a terminal of the kitty keyboard protocol (every key an escape code,
with its event type): the label line shows the SHIFT set while SHIFT is
held, and keys sent that way act as typed. tmux does not answer the
protocol's query, so ZAMORAX_KITTY=1 says the terminal speaks it."""
import os
import shutil
import tempfile
import unittest

import needs
import zam
from tmuxterm import start_zamorax

SHIFT_DOWN, SHIFT_UP = b"\x1b[57441;2u", b"\x1b[57441;1:3u"


@needs.for_class(lambda: needs.tool("tmux"))
class KittyKeysOnTerminal(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamkitty")
        self.addCleanup(shutil.rmtree, self.dir, True)
        zam.make_doc(os.path.join(self.dir, "A.JSW"), "題名")

    def test_shift_held_shows_its_labels_and_keys_act(self):
        t = start_zamorax(self, zam.binary(), self.dir, ZAMORAX_KITTY="1")
        steps = [(SHIFT_DOWN, lambda row: "Titlst" in row and "Copy" not in row),
                 (SHIFT_UP, lambda row: " Copy " in row and "Titlst" not in row),
                 (b"\x1b[57447;2u", lambda row: "Titlst" in row),            # the right SHIFT
                 (b"\x1b[57447;1:3u", lambda row: " Copy " in row)]
        for data, shown in steps:
            t.send_bytes(data)
            t.wait_for(lambda rows: shown(rows[24]))
        t.send_bytes(b"\x1b[104u\x1b[104;1:3u")   # h pressed and let go: the help, once
        t.wait_for("【ヘルプメニュー】")
        t.send_bytes(b"\x1b[32u")
        t.wait_for("頁数／ファイル数切り替え")
        t.send_bytes(b"\x1b[32u")
        t.wait_for(lambda rows: "【ヘルプメニュー】" not in "".join(rows))
        t.send_bytes(b"\x1b[113u")                 # q
        self.assertEqual(t.wait_exit(), 0)

    def test_the_protocol_is_pushed_only_when_spoken_and_popped_at_the_end(self):
        # What the program writes to the terminal, as tmux passes it to a pipe.
        for env, pushed in (("1", True), ("0", False)):
            with self.subTest(ZAMORAX_KITTY=env):
                out = os.path.join(self.dir, "out" + env)
                t = start_zamorax(self, zam.binary(), self.dir, ZAMORAX_KITTY=env)
                t._tmux("pipe-pane", "-o", "cat >> " + out)
                t.send_keys("x")          # the shell: the terminal is handed over
                t.wait_for(lambda rows: "INFO" not in "".join(rows))
                t.send_text("exit\n")
                t.wait_for(lambda rows: "INFO :" in rows[3])
                t.send_keys("q")
                self.assertEqual(t.wait_exit(), 0)
                t.close()
                with open(out, "rb") as f:
                    written = f.read()
                self.assertEqual(b"\x1b[>27u" in written, pushed)       # back from the shell
                self.assertEqual(written.count(b"\x1b[<u"), 2 if pushed else 0)   # around it, at the end


if __name__ == "__main__":
    unittest.main()
