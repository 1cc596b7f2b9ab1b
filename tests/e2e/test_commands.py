# SPDX-License-Identifier: GPL-3.0-or-later
"""The file commands on a real terminal: ZAMORAX in tmux at 80 x 25, typed
at as a user would."""
import os
import shutil
import tempfile
import time
import unittest

import zam
from tmuxterm import start_zamorax

BINARY = zam.binary()
SETTLE = 0.25  # seconds for a key's work to end after its first visible change


def field(path, length=60):
    with open(path, "rb") as f:
        return f.read()[64:64 + length]


class CommandsOnTerminal(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zame2e")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def doc(self, name, title):
        return zam.make_doc(os.path.join(self.dir, name), title)

    def start(self, **env):
        return start_zamorax(self, BINARY, self.dir, **env)

    def settled(self, t):
        return t.settled(SETTLE)

    def assertBack(self, t, before):
        """Waits for the screen to be what it was; fails with both screens."""
        try:
            t.wait_for(lambda rows: rows == before)
        except AssertionError as e:
            self.fail(str(e) + "\nexpected:\n" + "\n".join(before))

    def press(self, t, *keys):
        """Each key once the one before has shown its effect and the program
        waits again: it drops keys typed while it works, as the PC-98 one did."""
        for key in keys:
            before = t.capture_escaped()
            t.send_keys(key)
            t.wait_for(lambda rows: t.capture_escaped() != before)
            time.sleep(SETTLE)

    def quit(self, t):
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_copy_a_title_to_two_documents(self):
        self.doc("A.JSW", "会議録")
        self.doc("B.JSW", "old b")
        self.doc("C.JSH", "old c")
        t = self.start()
        t.send_keys("c")
        t.wait_for("コピー元のファイルを指定して下さい")
        t.send_keys("Enter")
        t.wait_for("コピー先のファイルを指定して下さい")
        self.press(t, "Down", "Space", "Down", "Space", "Enter")
        t.wait_for("タイトルをコピーします")
        t.send_keys("Enter")
        rows = t.wait_for(lambda rows: all("会議録" in rows[r] for r in (7, 8, 9)))
        self.assertNotIn("old", "\n".join(rows))
        self.assertEqual(field(os.path.join(self.dir, "B.JSW")), zam.sjis("会議録").ljust(60, b"\0"))
        self.assertEqual(field(os.path.join(self.dir, "C.JSH"), 64), zam.sjis("会議録").ljust(64, b"\0"))
        self.quit(t)

    def test_sort_by_title_descending(self):
        for name, title in (("A.JSW", "beta"), ("B.JSW", "gamma"), ("C.JSW", "alpha")):
            self.doc(name, title)
        t = self.start()
        t.send_keys("s")
        t.wait_for("ソート条件は？")
        t.send_keys("t")
        t.wait_for("降　順")
        t.send_keys("d")
        rows = t.wait_for(lambda rows: "gamma" in rows[7] and "beta" in rows[8] and "alpha" in rows[9])
        self.assertIn("B       .JSW", rows[7])
        self.assertIn("C       .JSW", rows[9])
        self.quit(t)

    def test_rename_a_document(self):
        self.doc("REPORT.JSW", "会議録")
        t = self.start()
        t.send_keys("r")
        t.wait_for("【ファイル名の変更】")
        self.press(t, *["DC"] * 6, "m", "e", "m", "o")
        t.send_keys("Enter")
        t.wait_for("変更してもよろしいですか？")
        t.send_keys("Enter")
        rows = t.wait_for("MEMO    .JSW")
        self.assertIn("会議録", rows[7])
        self.assertEqual([n.upper() for n in os.listdir(self.dir)], ["MEMO.JSW"])
        self.quit(t)

    def test_the_line_editor_takes_ctrl_e_and_ctrl_a_as_a_shell_does(self):
        self.doc("A.JSW", "会議録")
        t = self.start()
        self.press(t, "Enter")
        for key, text, shown in (("C-e", "x", "会議録x"), ("C-a", "y", "y会議録x")):
            t.send_keys(key)
            self.settled(t)
            t.send_text(text)
            t.wait_for(shown)
        self.press(t, "Enter", "Enter")
        t.wait_for(lambda rows: "y会議録x" in rows[7])
        self.assertEqual(field(os.path.join(self.dir, "A.JSW")), zam.sjis("y会議録x").ljust(60, b"\0"))
        self.quit(t)

    def test_open_and_close_the_help(self):
        self.doc("A.JSW", "t")
        t = self.start()
        before = self.settled(t)
        t.send_keys("h")
        rows = t.wait_for("【ヘルプメニュー】")
        self.assertIn("[ Next ]", rows[22])
        t.send_keys("Space")
        t.wait_for("タイトルリスト出力")
        t.send_keys("Space")
        self.assertBack(t, before)
        self.quit(t)

    def test_shell_and_back(self):
        self.doc("A.JSW", "t")
        t = self.start(COMSPEC="/bin/sh", PS1="zamshell$ ")
        before = self.settled(t)
        t.send_keys("x")
        rows = t.wait_for("zamshell$")
        # The hint the program writes after its "cls" stands above the prompt.
        self.assertEqual(rows[0].rstrip(), "EXIT で ZAM に戻ります")
        self.assertTrue(rows[1].startswith("zamshell$"), rows[:3])
        t.send_text("exit")
        t.send_keys("Enter")
        self.assertBack(t, before)
        self.quit(t)


if __name__ == "__main__":
    unittest.main()
