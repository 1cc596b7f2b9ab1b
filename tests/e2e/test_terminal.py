# SPDX-License-Identifier: GPL-3.0-or-later
"""ZAMORAX at home in a terminal: keys that arrive together, upper-case
letters, terminals that cannot run it, and the fatal signals."""
import os
import shutil
import signal
import tempfile
import unittest

import zam
from tmuxterm import Terminal, start_zamorax

BINARY = zam.binary()

# A stand-in fcitx5-remote keeping its state in $S; it also says things on
# stderr and on /dev/tty, which must never reach the screen.
FAKE_FCITX = ('#!/bin/sh\necho HELPERNOISE >&2\n(echo TTYNOISE > /dev/tty) 2>/dev/null\n'
              'case "$1" in -o) echo 2 > "$S";; -c) echo 1 > "$S";; '
              '*) read s < "$S"; echo "$s";; esac\n')


class TerminalHome(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamterm")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for i in range(1, 21):
            zam.make_doc(os.path.join(self.dir, f"D{i:02d}.JSW"), f"題名{i}")

    def test_keys_arriving_together_are_all_acted_on(self):
        t = start_zamorax(self, BINARY, self.dir)
        # Ten Down keys in one write, as a slow link or a paste delivers them.
        t._tmux("send-keys", *["Down"] * 10)
        t.wait_for(lambda rows: "INFO :D11.JSW" in rows[3])
        t._tmux("send-keys", *["Down"] * 3, "Up")
        rows = t.wait_for(lambda rows: "INFO :D13.JSW" in rows[3])
        self.assertIn("1/2  Page", rows[1])

    def test_escape_is_escape_however_it_arrives(self):
        t = start_zamorax(self, BINARY, self.dir)
        # s and then ESC and two Down keys in one write: ESC closes the sort
        # box (it is no ALT+Down) and the cursor goes two rows down.
        t._tmux("send-keys", "s", "Escape", "Down", "Down")
        rows = t.wait_for(lambda rows: "INFO :D03.JSW" in rows[3])
        self.assertNotIn("ソート条件は？", "\n".join(rows))
        # Three ESCs in one write are three: the question to end the
        # program, answered No, asked again.
        t._tmux("send-keys", "Escape", "Escape", "Escape")
        t.wait_for("終了しますか？")
        t.send_keys("Escape")
        t.wait_for(lambda rows: "終了しますか？" not in "\n".join(rows))
        # A burst of 60,000 ESC bytes (a stuck key over a slow link) asks and
        # answers the question 30,000 times; the program is still there.
        burst = os.path.join(self.dir, "burst")
        with open(burst, "wb") as f:
            f.write(b"\x1b" * 60000)
        t._tmux("load-buffer", burst)
        t._tmux("paste-buffer")
        t._tmux("send-keys", "Down")
        rows = t.wait_for(lambda rows: "INFO :D04.JSW" in rows[3], timeout=60)
        self.assertIsNone(t.exited())
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_upper_case_letters_act_as_their_commands(self):
        t = start_zamorax(self, BINARY, self.dir)
        t.send_keys("H")
        t.wait_for("【ヘルプメニュー】")
        t.send_keys("Space")
        t.wait_for("頁数／ファイル数切り替え")
        t.send_keys("Space")
        t.wait_for(lambda rows: "【ヘルプメニュー】" not in "".join(rows))
        t.send_keys("F")  # page indicator to file count
        t.wait_for(lambda rows: "Page" not in rows[1])
        t.send_keys("Q")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_terminal_that_cannot_place_the_cursor_is_refused(self):
        t = Terminal([BINARY], cwd=self.dir, env={"TERM": "dumb", "ZAMORAX_DRIVES": "A=" + self.dir})
        self.addCleanup(t.close)
        self.assertNotEqual(t.wait_exit(), 0)
        self.assertIn("cannot place the cursor", t.text().replace("\n", ""))
        self.assertFalse(t.cursor()[2])

    def test_fatal_signals_give_back_the_terminal_and_the_input_method(self):
        bindir = os.path.join(self.dir, "bin")
        os.makedirs(bindir)
        remote = os.path.join(bindir, "fcitx5-remote")
        with open(remote, "w") as f:
            f.write(FAKE_FCITX)
        os.chmod(remote, 0o755)
        state = os.path.join(self.dir, "fcitx-state")
        # After the program: the terminal's modes, as the shell will find them.
        argv = ["sh", "-c", f'{BINARY}; s=$?; stty -a | tr " " "\\n" | grep -x -e -icanon -e icanon '
                            '-e -echo -e echo | tr "\\n" " "; echo; exit $s']
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV, signal.SIGABRT,
                    signal.SIGBUS, signal.SIGFPE):
            with self.subTest(signal=sig.name):
                with open(state, "w") as f:
                    f.write("2\n")
                env = {"ZAMORAX_DRIVES": "A=" + self.dir, "ZAMORAX_FEP": "fcitx5", "S": state,
                       "PATH": bindir + ":/usr/bin:/bin"}
                t = Terminal(argv, cwd=self.dir, env=env)
                self.addCleanup(t.close)
                rows = t.wait_for("題名1")
                self.assertFalse(any("NOISE" in r for r in rows), "\n".join(rows))
                with open(state) as f:
                    self.assertEqual(f.read(), "1\n")
                os.kill(t.pid_of("zamorax"), sig)
                self.assertEqual(t.wait_exit(), 128 + sig)
                self.assertFalse(t.cursor()[2], "still on the alternate screen")
                text = t.text()
                self.assertIn("icanon echo", text)
                self.assertNotIn("NOISE", text)
                with open(state) as f:
                    self.assertEqual(f.read(), "2\n", "the input method keeps the program's state")
                t.close()


if __name__ == "__main__":
    unittest.main()
