# SPDX-License-Identifier: GPL-3.0-or-later
"""The machine alone on a real terminal: machine_demo (tests/platform/demo)
draws into the planes and echoes every key; tmux shows it at 80 x 25."""
import os
import signal
import subprocess
import tempfile
import time
import unicodedata
import unittest

import zam
from tmuxterm import Terminal

BUILD = os.environ.get("ZAMORAX_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
DEMO = os.path.join(BUILD, "tests", "machine_demo")
JOINER = "\u2060"
# What a terminal shows in the right column of a double-width character
# that it draws one column wide: a space, or the ruled line going on.
PADS = {" ", "─", "━", "┄", "┅", "┈", "┉"}


def terminal_columns(row):
    """A captured row as 80 columns; the right column of a wide character is None."""
    cols = []
    for ch in row:
        cols.append(ch)
        if unicodedata.east_asian_width(ch) in "WF":
            cols.append(None)
    return (cols + [" "] * 80)[:80]


class MachineDemo(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="zammachine")
        self.dump = os.path.join(self.tmp.name, "planes")

    def tearDown(self):
        self.tmp.cleanup()

    def start(self, width=80, height=25):
        t = Terminal([DEMO, self.dump], cwd=self.tmp.name, width=width, height=height)
        self.addCleanup(t.close)
        return t

    def planes(self):
        with open(self.dump, encoding="utf-8") as f:
            return zam.parse_screens(f.read())[-1]

    def demo_pid(self, t):
        return t.pid_of("machine_demo")

    def test_terminal_shows_the_planes_cell_for_cell(self):
        t = self.start()
        rows = t.wait_for("end: ESC")
        planes = self.planes()
        for r in range(25):
            term = terminal_columns(rows[r])
            for c in range(80):
                cell = planes.cells[r][c]
                if cell == JOINER:
                    self.assertTrue(term[c] is None or term[c] in PADS,
                                    f"row {r} col {c}: {term[c]!r} in a right half\n{rows[r]}")
                else:
                    self.assertEqual(term[c], cell, f"row {r} col {c}\n{rows[r]}\n{planes.row(r)}")
        self.assertIn("┏━━━", rows[0])
        self.assertIn("A… ｱｲｳ漢字→ ○ ", rows[4])

    def test_keys_reach_the_queue_as_the_pc98_keyboard_gives_them(self):
        t = self.start()
        t.wait_for("end: ESC")
        cases = [
            ("F1", "0062"), ("F10", "006B"), ("S-F1", "0182"), ("S-F10", "018B"),
            ("C-F1", "1092"), ("Up", "003A"), ("Down", "003D"), ("S-Up", "013A"),
            ("C-Left", "103B"), ("C-Right", "103C"), ("PPage", "0036"), ("NPage", "0037"),
            ("IC", "0038"), ("DC", "0039"), ("Home", "003E"), ("End", "003F"),
            ("Enter", "001C"), ("BSpace", "000E"), ("Tab", "000F"), ("C-u", "1016"),
            ("C-Space", "10B5"), ("M-Up", "083A"), ("a", "001D"), ("A", "021D"), ("~", "011A"),
            ("_", "0133"), ("Space", "0034"),
        ]
        for key, code in cases:
            t.send_keys(key)
            t.wait_for(lambda rows, code=code: f"key {code}" in rows[7], timeout=5)
            t.send_keys("z")  # a different key in between, so each code is seen anew
            t.wait_for(lambda rows: "key 0029" in rows[7], timeout=5)

    def test_the_terminal_cursor_stands_where_the_planes_put_it(self):
        t = self.start()
        t.wait_for("end: ESC")
        t.send_keys("c")
        t.wait_for(lambda rows: "key 002B" in rows[7])
        deadline = time.time() + 5
        while t.cursor()[:2] != (40, 9) and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(t.cursor()[:2], (40, 9))
        flags = t._tmux("display-message", "-p", "#{cursor_flag}").stdout.strip()
        self.assertEqual(flags, "1")
        t.send_keys("x")
        t.wait_for(lambda rows: "key 002A" in rows[7])
        self.assertEqual(t._tmux("display-message", "-p", "#{cursor_flag}").stdout.strip(), "0")

    def test_text_and_pastes_arrive_as_one_input_method_entry(self):
        t = self.start()
        t.wait_for("end: ESC")
        t.send_text("漢字ｱ")
        rows = t.wait_for(lambda rows: "key 00FF" in rows[7])
        self.assertIn("bytes 8A BF 8E 9A B1", rows[8])
        self.assertIn("漢字ｱ", rows[9])
        t._tmux("set-buffer", "ab\ncd\r題")
        t._tmux("paste-buffer", "-p")
        rows = t.wait_for(lambda rows: "bytes 61 62 63 64 91 E8" in rows[8])
        self.assertIn("abcd題", rows[9])

    def test_escape_ends_and_gives_the_terminal_back(self):
        t = self.start()
        t.wait_for("end: ESC")
        self.assertTrue(t.cursor()[2])
        t.send_keys("Escape")
        self.assertEqual(t.wait_exit(), 0)
        self.assertFalse(t.cursor()[2], "still on the alternate screen")
        self.assertNotIn("end: ESC", t.text())

    def test_a_small_terminal_asks_to_be_enlarged_and_nothing_is_lost(self):
        t = self.start(width=70, height=20)
        t.wait_for("enlarge")
        t.send_keys("F2")  # typed while too small: still a key
        t._tmux("resize-window", "-x", "80", "-y", "25")
        rows = t.wait_for(lambda rows: "key 0063" in rows[7])
        self.assertIn("end: ESC", rows[5])
        self.assertIn("┏━━━", rows[0])

    def test_termination_restores_the_terminal(self):
        t = self.start()
        t.wait_for("end: ESC")
        os.kill(self.demo_pid(t), signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        self.assertFalse(t.cursor()[2])

    def test_stop_and_continue_give_back_and_repaint(self):
        # Under an interactive shell with job control, as a user runs it.
        t = Terminal(["bash", "--norc", "--noprofile", "-i"], cwd=self.tmp.name,
                     env={"PS1": "$ "})
        self.addCleanup(t.close)
        t.send_text(f"{DEMO} {self.dump}\n")
        t.wait_for("end: ESC")
        os.kill(self.demo_pid(t), signal.SIGTSTP)
        rows = t.wait_for("Stopped")
        self.assertFalse(t.cursor()[2], "the normal screen is not back while stopped")
        self.assertFalse(any("end: ESC" in r for r in rows))
        t.send_text("fg\n")
        t.wait_for("end: ESC")
        self.assertTrue(t.cursor()[2])
        t.send_keys("F3")
        rows = t.wait_for(lambda rows: "key 0064" in rows[7])
        self.assertIn("┏━━━", rows[0])

    def test_without_a_terminal_it_says_so_and_leaves(self):
        p = subprocess.run([DEMO], stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn(b"must be a terminal", p.stderr)
        self.assertEqual(p.stdout, b"")


if __name__ == "__main__":
    unittest.main()
