# SPDX-License-Identifier: GPL-3.0-or-later
"""The mouse on a real terminal (xterm's SGR reports, as tmux passes them
on): rows, a double click, the wheel, the labels of row 24, the dialogs; and
reporting switched off where the program gives the terminal back."""
import os
import shutil
import signal
import tempfile
import time
import unittest

import needs
import zam
from tmuxterm import start_zamorax

BINARY = zam.binary()
WHEEL_UP, WHEEL_DOWN, SHIFT = 64, 65, 4


@needs.for_class(lambda: needs.tool("tmux"))
class MouseOnTerminal(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zammouse")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.makedirs(os.path.join(self.dir, "SUB"))
        for i in range(1, 21):
            zam.make_doc(os.path.join(self.dir, f"D{i:02d}.JSW"), f"題名{i}")

    def start(self, **env):
        return start_zamorax(self, BINARY, self.dir, **env)

    def info(self, t, name):
        return t.wait_for(lambda rows: "INFO :" + name in rows[3])

    def test_rows_the_wheel_and_a_double_click(self):
        t = self.start()
        self.assertTrue(t.mouse_reported())
        steps = [
            (lambda: t.click(30, 10), "D03.JSW"),                      # row 10: the fourth line
            (lambda: (time.sleep(0.5), t.click(30, 10)), "D03.JSW"),     # again, later: nothing
            (lambda: t.click(2, 7), "SUB"),
            (lambda: t.click(30, 5), "SUB"),                            # the frame's heading: nothing
            (lambda: t.click(5, 10, WHEEL_DOWN, release=False), "D01.JSW"),
            (lambda: t.click(5, 10, WHEEL_DOWN, release=False), "D02.JSW"),
            (lambda: t.click(5, 10, WHEEL_UP, release=False), "D01.JSW"),
            (lambda: t.click(5, 10, WHEEL_DOWN | SHIFT, release=False), "D16.JSW"),   # the next page
            (lambda: t.click(5, 10, WHEEL_UP | SHIFT, release=False), "SUB"),
        ]
        for act, name in steps:
            act()
            self.info(t, name)
            t.settled()
        self.assertIn("1/2  Page", t.capture()[1])
        t.click(2, 7)
        t.click(2, 7)   # the second click of a double click: RETURN on SUB
        t.wait_for(lambda rows: "PATH :A:\\SUB" in rows[1])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertFalse(t.mouse_reported(), "reporting is off after the end")

    def test_on_24_rows_a_click_finds_the_row_shown_there(self):
        # The ruled line under the path is the row left out: terminal row 9
        # shows plane row 10, the fourth list line; the labels stand on row 23.
        t = start_zamorax(self, BINARY, self.dir, height=24)
        t.click(30, 9)
        t.wait_for(lambda rows: "INFO :D03.JSW" in rows[2])
        t.settled()
        t.click(72, 23)
        t.wait_for("【ヘルプメニュー】")

    def test_labels_and_dialogs_answer_clicks(self):
        t = self.start()
        t.click(72, 24)            # " Help " on row 24
        t.wait_for("【ヘルプメニュー】")
        t.click(40, 12)
        t.wait_for("頁数／ファイル数切り替え")
        t.click(40, 12)
        t.wait_for(lambda rows: "【ヘルプメニュー】" not in "".join(rows))
        t.click(19, 24)            # " Sort "
        t.wait_for("ソート条件は？")
        t.click(44, 13)            # the title, bottom right
        t.wait_for("降　順")
        t.click(38, 14)            # descending
        t.wait_for(lambda rows: "D09     .JSW" in rows[8] and "D08     .JSW" in rows[9])   # 題名9 first
        t.send_keys("l")           # the drive prompt takes letters: a click is passed over
        t.wait_for("< A: -")
        t.click(10, 20)
        t.send_keys("Escape")
        rows = t.wait_for(lambda rows: "< A: -" not in "".join(rows))
        self.assertNotIn("ドライブ指定が不正です", "".join(rows))
        t.send_keys("Escape")
        t.wait_for("終了しますか？")
        t.click(10, 20)            # outside the box: nothing
        t.click(51, 12)            # " N o "
        t.wait_for(lambda rows: "終了しますか？" not in "".join(rows))
        t.send_keys("Escape")
        t.wait_for("終了しますか？")
        t.click(45, 12)            # " Yes "
        self.assertEqual(t.wait_exit(), 0)

    def test_reporting_is_off_around_the_shell_and_after_a_fatal_signal(self):
        t = self.start(COMSPEC="/bin/sh", SHELL="/bin/sh")
        t.send_keys("x")
        t.wait_for(lambda rows: not t.mouse_reported(), timeout=5)
        t.send_text("exit\n")
        t.wait_for(lambda rows: "INFO :" in rows[3])
        t.wait_for(lambda rows: t.mouse_reported(), timeout=5)
        os.kill(t.pid_of("zamorax"), signal.SIGTERM)
        t.wait_exit()
        self.assertFalse(t.mouse_reported())

    def test_zamorax_mouse_0_or_a_settings_line_leaves_the_mouse_to_the_terminal(self):
        config = tempfile.mkdtemp(prefix="zammousecfg")
        self.addCleanup(shutil.rmtree, config, True)
        zam.write_user_settings(config, "MOUSE = 0\n")
        for env in ({"ZAMORAX_MOUSE": "0"}, {"XDG_CONFIG_HOME": config}):
            with self.subTest(env=env):
                t = self.start(**env)
                self.assertFalse(t.mouse_reported())
                t.click(30, 10)
                time.sleep(0.3)
                self.assertIn("INFO :SUB", t.settled()[3])
                t.send_keys("q")
                self.assertEqual(t.wait_exit(), 0)
                t.close()


if __name__ == "__main__":
    unittest.main()
